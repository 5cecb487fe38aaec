#!/usr/bin/env python3
"""Loopback tests of the game server double's weekly attempts: the XP a committed attempt earns
(the round by the career rule, the weekly "completed" badges as the pilot's weeks reach their
targets), credited once into the pilot's cloud copy, and the receipt's statistics fields.

Run: weekly_test.py [path to server.py]   (CTest passes it; the default is the source tree's)
"""

import json
import os
import secrets
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import online_test  # noqa: E402  (the double's runner)

ANCHOR = 1767571200
WEEK = 604800
PILOT = "p_" + "ab" * 16


def king(won=True, abandoned=False):
    me = {"distance": 120.5, "occupied": 6.0, "useful_boardings": 2, "defenses": 1, "best_hold": 5.0 if won else 1.0}
    return {"version": 1, "mode": "king", "elapsed_cs": 4237, "finish_reason": "abandoned" if abandoned else "hold",
            "participants": [me, {"distance": 90.0}], "abandoned": abandoned}


def coliseum():
    me = {"distance": 300, "damage": 700.0, "kills": 3, "assists": 2, "health": 40, "survival": 90, "victims": [1, 2, 3]}
    return {"version": 1, "mode": "coliseum", "elapsed_cs": 9000, "finish_reason": "last_survivor",
            "participants": [me] + [{"survival": 10}] * 7, "eliminated": [1, 2, 3], "abandoned": False}


class WeeklyAward(unittest.TestCase):
    def setUp(self):
        self.double = online_test.Double()
        self.user = self.double.login()
        self.double.control({"op": "online_seed", "uid": self.user["uid"],
                             "pilots": [{"id": PILOT, "ledger": {"xp": {"total": 10}}}]})

    def tearDown(self):
        self.double.stop()

    def rpc(self, action, **fields):
        payload = {"action": action, "pilot": PILOT, "catalogue_revision": 2, "local_version": 1,
                   "simulation": "weekly-local-1"}
        payload.update(fields)
        return self.double.rpc(self.user, "qz_online", payload)

    def play(self, week, result):
        self.double.control({"op": "weekly", "now": ANCHOR + week * WEEK + 3600, "anchor": ANCHOR})
        occurrence = self.rpc("weekly_schedule")["occurrence"]
        ticket = self.rpc("weekly_local_admit", request=secrets.token_hex(16), occurrence=occurrence, build="b")
        self.assertEqual(ticket["state"], "ready", ticket)
        return ticket["ticket"], self.rpc("weekly_local_submit", ticket=ticket["ticket"], result_json=json.dumps(result))

    def cloud_ledger(self):
        return self.double.state()["modules"]["online"][self.user["uid"]]["pilots"][PILOT]["ledger"]

    def test_each_committed_attempt_is_credited_once_and_the_weeks_unlock_their_badges(self):
        # (week, result, XP gained, weekly badges it unlocks)
        cases = [
            (1, king(), 125, ["v2.weekly.completed.1"]),  # 20 + 40 + 20 + 15 + 5, and the first week
            (1, king(won=False), 55, []),  # the same week again: no second count
            (2, coliseum(), 115, []),  # actions capped at 30; a second week
            (3, king(abandoned=True), 0, []),  # an abandoned attempt completes no week
            (5, king(), 150, ["v2.weekly.completed.2"]),  # the third week with a completed attempt
        ]
        total = 10
        for week, result, gain, badges in cases:
            with self.subTest(week=week, mode=result["mode"], gain=gain):
                attempt, receipt = self.play(week, result)
                self.assertEqual(receipt["state"], "committed", receipt)
                xp = receipt["progression"]
                total += gain
                self.assertEqual((xp["gain"], xp["total"], xp["new_badges"]), (gain, total, badges))
                self.assertEqual(xp["gain"], sum(xp["detail"].values()))
                # What the statistics read of it: this pilot's round, once by its id, with its facts.
                self.assertEqual((xp["pilot"], xp["receipt"], xp["mode"]), (PILOT, "weekly:" + attempt, result["mode"]))
                self.assertIs(xp["facts"]["abandoned"], result["abandoned"])
                self.assertEqual(self.cloud_ledger()["xp"]["total"], total)
                # A resend answers the first receipt and credits nothing more.
                again = self.rpc("weekly_local_submit", ticket=attempt, result_json=json.dumps(result))
                self.assertEqual(again, receipt)
                self.assertEqual(self.cloud_ledger()["xp"]["total"], total)
        ledger = self.cloud_ledger()
        self.assertEqual(ledger["weekly"]["completed"], 3)
        self.assertEqual(sorted(ledger["unlocked"]), ["v2.weekly.completed.1", "v2.weekly.completed.2"])


if __name__ == "__main__":
    if len(sys.argv) > 1 and sys.argv[1].endswith(".py"):
        online_test.SERVER = sys.argv.pop(1)
    unittest.main(verbosity=2)
