#!/usr/bin/env python3
"""An online match of two phones on networks as phones meet them, in King and in Coliseum: the
double, and the built program as the match's instance that its launcher starts, on a server
host; each phone (a run of the built program) on a host of its own whose link is delayed
120 ms ± 30 ms each way and drops 3 % of its frames each way. Mid-round one phone is cut off for
10 s, then its link heals. The match still ends with its result on both phones, and each pilot
is credited its XP once, on the double's cloud copy and in the phone's local ledger (the checks
of the loopback match tests of each mode); the cut-off phone rejoined its seat.

A phone reaches the double on its developer route (127.0.0.1): forward.py, in the phone's
namespace, carries that port over the phone's link to the server host. The test runs its own
requests to the double from inside the server host. Every program is killed at its limit and the
network, with what runs in it, is removed after the test, failed or not.

Run: online_match_test.py SERVER_PY VELKSTRA_BINARY MODE   (MODE: king or coliseum)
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

MODES = ("king", "coliseum")
MODE = sys.argv.pop(3) if len(sys.argv) > 3 and sys.argv[3] in MODES else None
import king_match_programs_test as king  # noqa: E402  (takes SERVER_PY VELKSTRA_BINARY off the line)
import online_programs_test as modes  # noqa: E402
import netns  # noqa: E402

BINARY = king.BINARY
DELAY_MS, JITTER_MS, LOSS = 120, 30, 0.03
PARTITION_SECONDS = 10.0
FILL = 45
# From the moment the instance and both phones are in the match: the seats' wait and the
# countdown are over, the round is under way.
PARTITION_AFTER = 25.0


class ModePhone(king.Phone):
    """A phone that plays a Coliseum or Fugitif match (the loopback test's script)."""

    def __init__(self, root, name, port, mode):
        super().__init__(root, name, port)
        self.mode = mode

    def write_script(self):
        with open(self.script, "w", encoding="utf-8") as f:
            f.write(modes.script(self.data, self.mode))


class Partition(threading.Thread):
    """Cuts `host` off for PARTITION_SECONDS once the match has its instance and both phones and
    PARTITION_AFTER seconds passed; `window` holds when (monotonic) the cut began and ended."""

    def __init__(self, net, double, host):
        super().__init__(daemon=True)
        self.net, self.double, self.host = net, double, host
        self.window = None
        self.members = online_test.HostileMessages(double)

    def run(self):
        found = online_test.wait_for(self.members.joined, 200)
        if not found:
            return
        self.members.sent.append(("joined at", time.monotonic()))
        time.sleep(PARTITION_AFTER)
        self.net.partition(self.host)
        began = time.monotonic()
        time.sleep(PARTITION_SECONDS)
        self.net.heal(self.host)
        self.window = (began, time.monotonic())
        self.members.sent.append(("healed at", time.monotonic()))


class OnlineMatchOnPhoneNetworks(unittest.TestCase):
    def play(self, mode):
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
            # Both phones in one match however far apart a loaded machine starts them: the match
            # fills once the first search has waited this long, with whoever waits then.
            double.control({"op": "queue", "fill_after": FILL})
            root = tempfile.mkdtemp(prefix="velkstra-netns-%s-" % mode)
            self.addCleanup(shutil.rmtree, root, True)
            phones = [king.Phone(root, name, double.port) if mode == "king" else ModePhone(root, name, double.port, mode)
                      for name in ("a", "b")]
            for phone, host in zip(phones, hosts):
                forward = net.popen(host, [sys.executable, os.path.join(HERE, "forward.py"), str(double.port),
                                           server.address], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
                self.addCleanup(forward.stdout.close)
                self.addCleanup(forward.stdin.close)
                self.assertEqual(forward.stdout.readline().strip(), b"FORWARDING")
                phone.write_script()
                phone.start(prefix=("ip", "netns", "exec", host.ns))
            partition = Partition(net, double, hosts[0])
            partition.start()
            codes = [phone.wait() for phone in phones]
            partition.join(5)
            self.assertIsNotNone(partition.window, "the phone was cut off mid-round (%s)\n%s" % (
                partition.members.sent or "match not joined in time", phones[0].output[-3000:]))
            if mode == "king":
                king.expect_credited_match(self, double, phones, codes)
            else:
                for phone, code in zip(phones, codes):
                    # A failed action ends the program with 4; its limit, with 124.
                    self.assertEqual(code, 0, phone.output[-4000:])
                modes.expect_credited_match(self, double, mode, [phone.data for phone in phones])
            # The cut-off phone's session judged the silence and rejoined its seat.
            self.assertGreaterEqual(phones[0].output.count("link: joined the match as a client"), 2,
                                    phones[0].output[-4000:])

    @unittest.skipIf(MODE not in (None, "king"), "another mode asked for")
    def test_a_king_match_ends_with_its_result_through_delay_loss_and_a_partition(self):
        self.play("king")

    @unittest.skipIf(MODE not in (None, "coliseum"), "another mode asked for")
    def test_a_coliseum_match_ends_with_its_result_through_delay_loss_and_a_partition(self):
        self.play("coliseum")


if __name__ == "__main__":
    netns.main()
