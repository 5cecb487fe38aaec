#!/usr/bin/env python3
"""Loopback tests of the game server double's social half: two accounts befriend each other on
"qz_pilot_social", form a group on "qz_party" and play its launch through to the group queue, and
a block on "qz_safety" ends the friendship on both sides. The graph survives a restart on the same
SQLite file. Every exchange is bounded in time.

Run: social_test.py [path to server.py]   (CTest passes it; the default is the source tree's)
"""

import hashlib
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import online_test  # noqa: E402  (the double's runner and the build tag)

BUILD = online_test.BUILD


def pilot_of(seed):
    return "p_" + hashlib.sha256(seed.encode()).hexdigest()[:32]


def code_of(pilot):
    return "QZ-" + hashlib.sha256(pilot.encode()).hexdigest()[:20].upper()


class Social(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.db = os.path.join(self.folder.name, "double.sqlite")
        self.double = online_test.Double("--db", self.db)
        self.a, self.b = self.double.login(), self.double.login()
        self.pa, self.pb = pilot_of("a"), pilot_of("b")
        self.double.control({"op": "online_seed", "uid": self.a["uid"], "pilots": [{"id": self.pa, "name": "Alice"}]})
        self.double.control({"op": "online_seed", "uid": self.b["uid"], "pilots": [{"id": self.pb, "name": "Bruno"}]})

    def tearDown(self):
        self.double.stop()
        self.folder.cleanup()

    def social(self, user, pilot, action, **extra):
        return self.double.rpc(user, "qz_pilot_social", dict(extra, action=action, pilot=pilot))

    def party(self, user, pilot, action, **extra):
        payload = dict(extra, action=action, pilot=pilot, build=BUILD, flow=2, social_version=1, features=[])
        return self.double.rpc(user, "qz_party", payload)

    def befriend(self):
        found = self.social(self.a, self.pa, "lookup", code=code_of(self.pb))
        self.assertEqual(found["target"]["pilot"], self.pb)
        self.assertEqual(self.social(self.a, self.pa, "request", target=self.pb)["outgoing"][0]["pilot"], self.pb)
        view = self.social(self.b, self.pb, "view")
        self.assertEqual([r["pilot"] for r in view["incoming"]], [self.pa])
        self.assertEqual([r["pilot"] for r in self.social(self.b, self.pb, "accept", target=self.pa)["friends"]], [self.pa])

    def test_two_accounts_befriend_compare_and_a_block_ends_it_on_both(self):
        self.befriend()
        view = self.social(self.a, self.pa, "view")
        self.assertEqual((view["version"], view["graph"], view["code"]), (1, "pilot-v1", code_of(self.pa)))
        self.assertEqual([r["name"] for r in view["friends"]], ["Bruno"])
        compared = self.social(self.a, self.pa, "compare", target=self.pb)
        self.assertEqual((compared["statistics"]["pilot_id"], compared["own_statistics"]["pilot_id"]), (self.pb, self.pa))
        found = self.social(self.a, self.pa, "search", query="br")
        self.assertEqual([(r["pilot"], r["relation"]) for r in found["results"]], [(self.pb, "accepted")])
        # An account block (the safety screen) ends the friendship on both sides.
        self.assertTrue(self.double.rpc(self.a, "qz_safety", {"action": "block", "target": self.b["uid"], "reason": ""})["ok"])
        self.assertEqual(self.social(self.a, self.pa, "view")["friends"], [])
        self.assertEqual(self.social(self.b, self.pb, "view")["friends"], [])
        blocks = self.double.rpc(self.a, "qz_safety", {"action": "blocks"})
        self.assertEqual([p["uid"] for p in blocks["blocked"]], [self.b["uid"]])

    def test_refusals_of_the_graph(self):
        cases = [
            (self.b, self.pa, "view", {}, "not_found"),  # another account's pilot
            (self.a, self.pa, "request", {"target": self.pa}, "self"),
            (self.a, self.pa, "request", {"target": pilot_of("nobody")}, "not_found"),
            (self.a, self.pa, "compare", {"target": self.pb}, "friend_required"),
            (self.a, self.pa, "lookup", {"code": code_of(self.pa)}, "self"),
            (self.a, self.pa, "search", {"query": "b"}, "invalid_query"),
        ]
        for user, pilot, action, extra, reason in cases:
            with self.subTest(action=action, reason=reason):
                answer = self.social(user, pilot, action, **extra)
                self.assertEqual((answer["ok"], answer.get("reason")), (False, reason))
        self.social(self.b, self.pb, "block", target=self.pa)
        self.assertEqual(self.social(self.a, self.pa, "request", target=self.pb)["reason"], "blocked")
        self.assertEqual(self.social(self.a, self.pa, "search", query="Bru")["results"], [])

    def test_a_group_gathers_acknowledges_and_reaches_the_group_queue(self):
        self.befriend()
        created = self.party(self.a, self.pa, "create", profile={"name": "Alice"})
        group = created["party"]
        self.assertEqual((group["phase"], group["leader"], len(group["members"])), ("idle", self.a["uid"], 1))
        self.assertTrue(self.party(self.a, self.pa, "invite", target=self.pb)["ok"])
        invited = self.party(self.b, self.pb, "view")
        self.assertEqual(invited["invitations"][0]["party"], group["id"])
        self.assertEqual(invited["friends"][0]["group"]["phase"], "idle")
        joined = self.party(self.b, self.pb, "accept", party=group["id"], profile={"name": "Bruno"})
        self.assertEqual(len(joined["party"]["members"]), 2)
        self.assertEqual(self.party(self.b, self.pb, "search", mode="king")["reason"], "organizer_required")
        preparing = self.party(self.a, self.pa, "search", mode="king", options={})["party"]
        self.assertEqual(preparing["phase"], "preparing")
        launch_id = preparing["launch_id"]
        self.assertEqual(self.party(self.a, self.pa, "launch_ack", launch_id="l_old", profile={})["reason"], "stale_request")
        self.party(self.a, self.pa, "launch_ack", launch_id=launch_id, profile={"name": "Alice"})
        queued = self.party(self.b, self.pb, "launch_ack", launch_id=launch_id, profile={"name": "Bruno"})["party"]
        self.assertEqual(queued["phase"], "queued")
        launch = queued["launch"]
        self.assertEqual((launch["pilot"], launch["party"], launch["generation"]), (self.pb, group["id"], 1))
        polled = self.double.rpc(self.b, "qz_party", {"action": "poll", "request": launch["request"], "party": group["id"],
                                                    "pilot": self.pb, "social_version": 1, "build": BUILD})
        self.assertIn(polled["state"], ("waiting", "assigned"))
        self.assertEqual(self.party(self.a, self.pa, "cancel")["party"]["phase"], "idle")
        left = self.party(self.b, self.pb, "leave")
        self.assertNotIn("party", left)
        self.assertEqual(self.party(self.b, self.pb, "leave")["reason"], "group_unavailable")

    def test_a_block_takes_the_one_who_blocks_out_of_the_shared_group(self):
        blocks = [
            ("account block", lambda: self.double.rpc(self.b, "qz_safety", {"action": "block", "target": self.a["uid"],
                                                                           "reason": ""})),
            ("pilot block", lambda: self.social(self.b, self.pb, "block", target=self.pa)),
        ]
        for name, block in blocks:
            with self.subTest(name):
                self.double.rpc(self.b, "qz_safety", {"action": "unblock", "target": self.a["uid"], "reason": ""})
                self.social(self.b, self.pb, "unblock", target=self.pa)
                for user, pilot in ((self.a, self.pa), (self.b, self.pb)):
                    self.party(user, pilot, "leave")
                self.befriend()
                group = self.party(self.a, self.pa, "create", profile={"name": "Alice"})["party"]
                self.party(self.a, self.pa, "invite", target=self.pb)
                self.party(self.b, self.pb, "accept", party=group["id"], profile={"name": "Bruno"})
                self.party(self.a, self.pa, "search", mode="king", options={})
                self.assertTrue(block()["ok"] is not False)
                # B is out; A, the leader, is alone in a group whose launch was called off.
                self.assertNotIn("party", self.party(self.b, self.pb, "view"))
                alone = self.party(self.a, self.pa, "view")["party"]
                self.assertEqual([m["pilot"] for m in alone["members"]], [self.pa])
                self.assertEqual(alone["phase"], "idle")

    def test_the_graph_survives_a_restart_on_its_file(self):
        self.befriend()
        self.double.stop()
        self.double = online_test.Double("--db", self.db)
        self.assertEqual([r["pilot"] for r in self.social(self.a, self.pa, "view")["friends"]], [self.pb])

    def test_safety_rules_reports_and_recent_players(self):
        self.double.control({"op": "safety_rules", "accepted": False})
        status = self.double.rpc(self.a, "qz_safety", {"action": "status"})
        self.assertFalse(status["accepted"])
        self.assertTrue(self.double.rpc(self.a, "qz_safety", {"action": "accept_rules", "version": status["rules_version"]})["accepted"])
        self.assertEqual(self.double.rpc(self.a, "qz_safety", {"action": "report", "target": self.b["uid"], "reason": "spam"})["reason"],
                         "invalid_reason")
        self.assertTrue(self.double.rpc(self.a, "qz_safety", {"action": "report", "target": self.b["uid"], "reason": "name"})["ok"])
        self.double.control({"op": "safety_recent", "uid": self.a["uid"],
                             "players": [{"uid": self.b["uid"], "name": "Bruno", "match": "m-1"}]})
        self.assertEqual(self.double.rpc(self.a, "qz_safety", {"action": "recent"})["players"][0]["match"], "m-1")


if __name__ == "__main__":
    if len(sys.argv) > 1 and sys.argv[1].endswith("server.py"):
        online_test.SERVER = sys.argv.pop(1)
    unittest.main()
