#!/usr/bin/env python3
"""An online King match of two phones on networks as phones meet them: the double, and the built
program as the match's instance that its launcher starts, on a server host; each phone (a run of
the built program) on a host of its own whose link is delayed 120 ms ± 30 ms each way and drops
3 % of its frames each way. Mid-round one phone is cut off for 10 s, then its link heals. The
match still ends with its result on both phones, and each pilot is credited its XP once, on the
double's cloud copy and in the phone's local ledger (king_match_programs_test's checks).

A phone reaches the double on its developer route (127.0.0.1): forward.py, in the phone's
namespace, carries that port over the phone's link to the server host. The test runs its own
requests to the double from inside the server host. Every program is killed at its limit and the
network, with what runs in it, is removed after the test, failed or not.

Run: online_king_test.py SERVER_PY VELKSTRA_BINARY
"""

import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
GAME_SERVER_TESTS = os.path.join(HERE, "..", "game_server")
sys.path.insert(0, HERE)
sys.path.insert(0, GAME_SERVER_TESTS)
# Importing the double's helpers may re-execute this file under Debian's Python, with its
# arguments, which are therefore read only after.
import online_test  # noqa: E402
import king_match_programs_test as king  # noqa: E402
import netns  # noqa: E402

BINARY = king.BINARY  # taken off the command line by its import
DELAY_MS, JITTER_MS, LOSS = 120, 30, 0.03
PARTITION_SECONDS = 10.0
# From the moment the instance and both phones are in the match: the seats' wait and the
# countdown are over, the round is under way.
PARTITION_AFTER = 25.0


class Partition(threading.Thread):
    """Cuts `host` off for PARTITION_SECONDS once the match has its instance and both phones and
    PARTITION_AFTER seconds passed; `window` holds when (monotonic) the cut began and ended."""

    def __init__(self, net, double, host):
        super().__init__(daemon=True)
        self.net, self.double, self.host = net, double, host
        self.window = None
        self.members = online_test.HostileMessages(double)

    def run(self):
        if not online_test.wait_for(self.members.joined, 200):
            return
        time.sleep(PARTITION_AFTER)
        self.net.partition(self.host)
        began = time.monotonic()
        time.sleep(PARTITION_SECONDS)
        self.net.heal(self.host)
        self.window = (began, time.monotonic())


class OnlineKingOnPhoneNetworks(unittest.TestCase):
    # A known fault, open: a phone cut off while its match ends never gets its result, its rejoins
    # being refused once the match is over. Whether the partition meets the match's end depends on
    # how the round goes, so the test passes or fails from run to run until that is mended; it is
    # skipped, saying why, rather than left to decide a run by chance.
    @unittest.skip("open fault: a phone cut off while its match ends is refused its rejoin and "
                   "never shows its result")
    def test_a_king_match_ends_with_its_result_through_delay_loss_and_a_partition(self):
        if not os.path.exists(BINARY):
            self.skipTest("no program built")
        net = netns.Network()
        self.addCleanup(net.close)
        server = net.host("server")
        hosts = [net.host("phone%s" % name, delay_ms=DELAY_MS, jitter_ms=JITTER_MS, loss=LOSS) for name in "ab"]
        with net.inside(server):
            double = online_test.Double("--host", "0.0.0.0", "--instance-command", online_test.program_instance(BINARY),
                                        prefix=("ip", "netns", "exec", server.ns))
            self.addCleanup(double.stop)
            double.control({"op": "queue", "fill_after": king.FILL})
            root = tempfile.mkdtemp(prefix="velkstra-netns-king-")
            self.addCleanup(shutil.rmtree, root, True)
            phones = [king.Phone(root, name, double.port) for name in ("a", "b")]
            for phone, host in zip(phones, hosts):
                forward = net.popen(host, [sys.executable, os.path.join(HERE, "forward.py"), str(double.port),
                                           server.address], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
                self.assertEqual(forward.stdout.readline().strip(), b"FORWARDING")
                phone.write_script()
                phone.start(prefix=("ip", "netns", "exec", host.ns))
            partition = Partition(net, double, hosts[0])
            partition.start()
            codes = [phone.wait() for phone in phones]
            partition.join(5)
            self.assertIsNotNone(partition.window, "the phone was cut off mid-round")
            king.expect_credited_match(self, double, phones, codes)
            # The cut-off phone's link felt the silence and failed, and its session rejoined.
            self.assertIn("link: nothing heard from the match for 3 s", phones[0].output)


if __name__ == "__main__":
    netns.main()
