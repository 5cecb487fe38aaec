#!/usr/bin/env python3
"""The double's launcher with the built program as its instance: one process per assigned match,
started with its own worker identity, its first prefixed report collected, then ended by
SIGTERM. The instance joins the double's relay on loopback (its worker identity, the route the
launcher fills in) and nobody else does, so the match is abandoned.

Run: launcher_program_test.py SERVER_PY VELKSTRA_BINARY
"""

import os
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
# The double's test helpers; importing them may re-execute this file under Debian's Python, with
# its arguments, which are therefore read only after.
import online_test  # noqa: E402

BINARY = online_test.program_arguments()


class LauncherWithTheProgram(unittest.TestCase):
    def test_an_instance_nobody_joins_reports_abandoned_once_and_is_ended(self):
        if not os.path.exists(BINARY):
            self.skipTest("no program built")
        double = online_test.Double("--instance-command", online_test.program_instance(BINARY))
        self.addCleanup(double.stop)
        double.control({"op": "queue", "fill_after": 0})
        user = double.login()
        assigned = double.rpc(user, "qz_online", online_test.enqueue(options={"participants": 2}))
        self.assertEqual(assigned["state"], "assigned")
        match = assigned["match_id"]
        started = time.monotonic()
        record = online_test.wait_for(lambda: (lambda r: r if r["instance"] and r["instance"]["exit"] is not None else None)(
            double.state()["modules"]["matches"][match]), 60)
        self.assertIsNotNone(record, "the instance reported and was ended")
        elapsed = time.monotonic() - started
        instance = record["instance"]
        self.assertEqual(instance["report"], {"abandoned": True})
        self.assertEqual(record["state"], "abandoned")
        self.assertEqual(instance["exit"], 0, "SIGTERM ends it cleanly")
        self.assertGreater(elapsed, 19, "abandoned about 20 s after the worker joined, not at once")
        self.assertLess(elapsed, 40)


if __name__ == "__main__":
    import unittest as _u
    _u.main(verbosity=2)
