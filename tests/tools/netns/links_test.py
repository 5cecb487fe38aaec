#!/usr/bin/env python3
"""The namespace hosts deliver the network the other namespace tests claim to run on: a delayed
host's round trip crosses its hub twice (each way its delay, with its jitter), its loss drops
that share of datagrams each way, a broadcast reaches every host on the bridge, and a partition
cuts the host off until it is healed. A fault here would make the program tests pass on a
network kinder than the one they name. Each exchange is bounded; the network is removed after.

Run: links_test.py
"""

import json
import os
import statistics
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import netns  # noqa: E402

PROBE = [sys.executable, os.path.join(HERE, "probe.py")]
PORT = 40123


class Links(unittest.TestCase):
    def setUp(self):
        self.net = netns.Network()
        self.addCleanup(self.net.close)

    def echo(self, host, seconds=30):
        self.net.popen(host, PROBE + ["echo", str(PORT), str(seconds)])
        time.sleep(1.0)

    def ping(self, host, address, count):
        out = self.net.exec(host, *PROBE, "ping", address, str(PORT), str(count)).stdout
        return json.loads(out)

    def test_delay_jitter_and_loss_of_a_host_link(self):
        cases = [
            # (delay ms, jitter ms, loss each way, datagrams)
            (120, 30, 0.03, 400),
            (40, 15, 0.0, 150),
        ]
        server = self.net.host("server")
        self.echo(server)
        for n, (delay, jitter, loss, count) in enumerate(cases):
            with self.subTest(delay=delay, jitter=jitter, loss=loss):
                phone = self.net.host("p%d" % n, delay_ms=delay, jitter_ms=jitter, loss=loss)
                got = self.ping(phone, server.address, count)
                rtts = got["rtt_ms"]
                self.assertGreater(len(rtts), count // 2, got["lost"])
                # Two crossings of the hub, each delay ± jitter; the machine adds a little.
                median = statistics.median(rtts)
                self.assertGreater(median, 2 * delay - jitter, rtts[:20])
                self.assertLess(median, 2 * delay + jitter + 40, rtts[:20])
                self.assertGreater(min(rtts), 2 * (delay - jitter) - 5)
                self.assertGreater(max(rtts) - min(rtts), jitter, "the jitter is applied")
                # A datagram and its answer each cross the lossy filter once in and once out.
                expected = 1 - (1 - loss) ** 2
                share = got["lost"] / count
                self.assertLess(abs(share - expected), 0.03 + expected / 2, got["lost"])

    def test_a_broadcast_reaches_every_host_and_a_partition_cuts_one_off(self):
        guests = [self.net.host("g%d" % n, delay_ms=40, jitter_ms=15) for n in range(2)]
        host = self.net.host("host")
        for guest in guests:
            self.echo(guest)
        # Each guest answers the host's broadcast, the network's and the limited one.
        for address in (netns.PREFIX + "255", "255.255.255.255"):
            self.assertEqual(self.ping(host, address, 5)["from"], sorted(g.address for g in guests), address)
        self.net.partition(guests[0])
        self.assertEqual(self.ping(host, guests[0].address, 10)["lost"], 10, "cut off")
        self.assertEqual(self.ping(host, guests[1].address, 10)["lost"], 0, "the other guest still answers")
        self.net.heal(guests[0])
        self.assertEqual(self.ping(host, guests[0].address, 10)["lost"], 0, "healed")


if __name__ == "__main__":
    netns.main()
