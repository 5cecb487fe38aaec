#!/usr/bin/env python3
"""Loopback tests of the game server double's online half: the matchmaking queue's answers, the
realtime relay between two clients and a worker, refused realtime messages, a restart on the
same SQLite file, and the launcher with a stand-in instance. Every exchange is bounded in time.

Run: online_test.py [path to server.py]   (CTest passes it; the default is the source tree's)
"""

import os
import sys

DEBIAN_PYTHON = "/usr/bin/python3"
try:
    import websockets
    import websockets.exceptions  # noqa: F401  (not loaded by the package itself)
except ImportError:  # the realtime client is Debian's package, seen by Debian's interpreter
    if os.path.exists(DEBIAN_PYTHON) and os.path.realpath(sys.executable) != os.path.realpath(DEBIAN_PYTHON):
        os.execv(DEBIAN_PYTHON, [DEBIAN_PYTHON] + sys.argv)
    raise

import asyncio
import base64
import json
import re
import secrets
import select
import shlex
import signal
import subprocess
import tempfile
import threading
import time
import unittest
import urllib.error
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
SERVER = os.path.join(HERE, "..", "..", "..", "tools", "game_server", "server.py")
STAND_IN = os.path.join(HERE, "stand_in_instance.py")
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "tools", "game_server"))
import launcher  # noqa: E402  (the ceiling rule, read by its test)
KEY = "7a" * 32
BUILD = "qz-modes-v11-g1-coliseum"
RULES = {"king": "king-online-v4-forest-glacier-draft", "coliseum": "coliseum-90s-v7-balance83-r2",
         "fugitif": "qz-fugitif-v8-impact"}
FEATURES = ["coliseum_promontoire_v1", "bot_difficulty_v1", "selene_relief_v3", "coliseum_dune_v1", "public_match_v1"]
IO_LIMIT = 5.0  # no single exchange may take longer
TICKET = re.compile(r"[A-Za-z0-9._-]{1,128}")


class Double:
    """One run of the double on a free loopback port."""

    def __init__(self, *args, prefix=()):
        # `prefix` runs it elsewhere (a network namespace's `ip netns exec NS`).
        self.proc = subprocess.Popen([*prefix, sys.executable, SERVER, "--port", "0", "--stdin-lifeline",
                                      "--server-key", KEY, *args], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        ready, _, _ = select.select([self.proc.stdout], [], [], 10)
        line = self.proc.stdout.readline().decode() if ready else ""
        if not line.startswith("LISTENING "):
            self.stop()
            raise RuntimeError("the double did not start: " + line)
        self.port = int(line.split()[1])

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.proc.stdin.close()
        self.proc.stdout.close()

    def http(self, method, path, body=None, token=None, basic=False):
        headers = {"Content-Type": "application/json"}
        if basic:
            headers["Authorization"] = "Basic " + base64.b64encode((KEY + ":").encode()).decode()
        elif token:
            headers["Authorization"] = "Bearer " + token
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(f"http://127.0.0.1:{self.port}{path}", data=data, method=method,
                                         headers=headers)
        try:
            with urllib.request.urlopen(request, timeout=IO_LIMIT) as reply:
                return reply.status, json.loads(reply.read() or b"null")
        except urllib.error.HTTPError as error:
            return error.code, json.loads(error.read() or b"null")

    def login(self, device=None):
        status, body = self.http("POST", "/v2/account/authenticate/device?create=true",
                                 {"id": device or "device-" + secrets.token_hex(12)}, basic=True)
        assert status == 200, body
        claims = json.loads(base64.urlsafe_b64decode(body["token"].split(".")[1] + "=="))
        return {"token": body["token"], "uid": claims["uid"]}

    def rpc(self, user, name, payload):
        status, body = self.http("POST", "/v2/rpc/" + name, json.dumps(payload), token=user["token"])
        assert status == 200, body
        return json.loads(body["payload"])

    def control(self, body):
        status, answer = self.http("POST", "/__control", body)
        assert status == 200, answer
        return answer

    def state(self):
        return self.http("GET", "/__state")[1]


def enqueue(mode="king", **fields):
    payload = {"action": "enqueue", "request": secrets.token_hex(16), "build": BUILD, "region": "eu", "mode": mode,
               "profile": {"name": "Zoé", "vehicle": 3}, "rules": RULES.get(mode, ""), "pilot": "p_" + secrets.token_hex(4),
               "features": FEATURES, "remote_config_version": 1, "app_version": 1}
    payload.update(fields)
    return payload


class Peer:
    """A realtime client of the double: requests by `cid`, match data decoded as frames."""

    def __init__(self, ws):
        self.ws, self.inbox, self.cid = ws, [], 0

    @classmethod
    async def open(cls, double, user):
        return cls(await websockets.connect(f"ws://127.0.0.1:{double.port}/ws?token={user['token']}&format=json"))

    async def receive(self, wanted, limit=IO_LIMIT):
        """The first envelope, kept or newly read, for which `wanted` holds (None after `limit`)."""
        for envelope in self.inbox:
            if wanted(envelope):
                self.inbox.remove(envelope)
                return envelope
        deadline = time.monotonic() + limit
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            try:
                envelope = json.loads(await asyncio.wait_for(self.ws.recv(), left))
            except asyncio.TimeoutError:
                return None
            if wanted(envelope):
                return envelope
            self.inbox.append(envelope)

    async def request(self, key, body):
        self.cid += 1
        cid = str(self.cid)
        await self.ws.send(json.dumps({"cid": cid, key: body}))
        return await self.receive(lambda e: e.get("cid") == cid)

    async def join(self, match_id, **metadata):
        return await self.request("match_join", {"match_id": match_id, "metadata": metadata})

    async def send(self, match_id, frame, op="28"):
        data = base64.b64encode(json.dumps(frame).encode()).decode()
        await self.ws.send(json.dumps({"match_data_send": {"match_id": match_id, "op_code": op, "data": data}}))

    async def frame(self, kind=None, limit=IO_LIMIT):
        """The next match data frame (of payload type `kind` when given), decoded; None after `limit`."""
        def wanted(envelope):
            if "match_data" not in envelope:
                return False
            return kind is None or json.loads(base64.b64decode(envelope["match_data"]["data"]))["payload"].get("type") == kind
        envelope = await self.receive(wanted, limit)
        if envelope is None:
            return None
        frame = json.loads(base64.b64decode(envelope["match_data"]["data"]))
        frame["_presence"] = envelope["match_data"].get("presence")
        return frame

    async def close(self):
        await self.ws.close()


def largest_input(match_id, seq=1):
    """A phone's input envelope as large as the double takes (about 63.5 KB), its numbers written
    1E15: serialised again they would take 18 characters each instead of 4."""
    head = '{"to": "server", "payload": {"type": "input", "seq": %d, "gas": true, "brake": false, ' \
           '"steering": 0, "pad": [' % seq
    count = (48900 - len(head)) // 5 - 2
    text = head + ",".join(["1E15"] * count) + "]}}"
    return json.dumps({"match_data_send": {"match_id": match_id, "op_code": "28",
                                           "data": base64.b64encode(text.encode()).decode()}}), text


class HostileMessages(threading.Thread):
    """Once the instance and `clients` phones have joined and `after` seconds passed (soon, so
    that even a short duel still has its instance), the largest input a phone's seat can send (largest_input), a frame that is not
    JSON from the same seat, and to the instance an envelope over what its link reads. Each must
    cost that message only: the match goes on to its result. `sent` holds (what, control answer)."""

    def __init__(self, double, clients=2, after=3.0, limit=240.0):
        super().__init__(daemon=True)
        self.double, self.clients, self.after, self.limit = double, clients, after, limit
        self.sent = []

    def joined(self):
        matches = self.double.control({"op": "relay_members"})["matches"]
        for match_id, members in matches.items():
            roles = [m["role"] for m in members]
            if "worker" in roles and roles.count("client") >= self.clients:
                return match_id, members
        return None

    def run(self):
        found = wait_for(self.joined, self.limit)
        if not found:
            return
        time.sleep(self.after)
        match_id, members = found
        phone = next(m["user_id"] for m in members if m["role"] == "client")
        worker = next(m["user_id"] for m in members if m["role"] == "worker")
        envelope, _ = largest_input(match_id, seq=900000)
        garbage = json.dumps({"match_data_send": {"match_id": match_id, "op_code": "28",
                                                  "data": base64.b64encode(b'{"payload": {"type": "input"').decode()}})
        huge = '{"from": "%s", "payload": {"type": "input", "pad": "%s"}}' % (phone, "x" * 120000)
        for what, body in (
                ("largest input", {"op": "relay_send", "match_id": match_id, "uid": phone, "text": envelope}),
                ("malformed frame", {"op": "relay_send", "match_id": match_id, "uid": phone, "text": garbage}),
                ("envelope over the instance's limit",
                 {"op": "relay_emit", "match_id": match_id, "uid": worker,
                  "data": base64.b64encode(huge.encode()).decode()})):
            self.sent.append((what, self.double.control(body)))

    def check(self, test):
        """The three went out, the input was forwarded (no answer), the malformed frame refused."""
        self.join(self.limit)
        answers = dict(self.sent)
        test.assertEqual(list(answers), ["largest input", "malformed frame", "envelope over the instance's limit"],
                         "the match was joined and the messages sent")
        test.assertEqual(answers["largest input"], {"ok": True, "answer": None}, "forwarded as it is")
        test.assertEqual(answers["malformed frame"]["answer"]["error"]["code"], 3)
        test.assertTrue(answers["envelope over the instance's limit"]["ok"], "the instance was still in the match")


def run(scenario, limit=30):
    asyncio.run(asyncio.wait_for(scenario, limit))


def wait_for(check, limit=10.0):
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        value = check()
        if value:
            return value
        time.sleep(0.05)
    return check()


class DoubleCase(unittest.TestCase):
    args = ()

    def setUp(self):
        self.double = Double(*self.args)
        self.addCleanup(self.double.stop)

    def assert_has(self, reply, expected):
        for key, value in expected.items():
            self.assertEqual(reply.get(key), value, f"{key} of {reply}")


class QueueExchanges(DoubleCase):
    def test_each_request_gets_the_reply_of_the_policy(self):
        d = self.double
        later = {"fill_after": 600}
        cases = [
            # (name, queue policy, request, expected fields of the reply)
            ("malformed request id", later, enqueue(request="not-hex"), {"ok": False, "reason": "invalid_request"}),
            ("no pilot", later, enqueue(pilot=""), {"ok": False, "reason": "invalid_request"}),
            ("older build", later, enqueue(build="qz-modes-v3"), {"state": "update_required", "reason": "build_update_required"}),
            ("older rules", later, enqueue(rules="king-online-v3-canyon"), {"state": "update_required"}),
            ("closed mode", {"closed": ["fugitif"]}, enqueue("fugitif"), {"state": "mode_unavailable", "mode": "fugitif"}),
            ("unknown mode", later, enqueue("ramp"), {"state": "mode_unavailable"}),
            ("arena needing a feature", later, enqueue("coliseum", features=[], options={"track": "promontoire"}),
             {"state": "update_required", "reason": "arena_update_required"}),
            ("before the fill time", later, enqueue(), {"state": "waiting", "message": "Recherche de pilotes de niveau proche…"}),
            ("weekly, mode not weekly", later, enqueue(action="weekly_enqueue", occurrence="2027-w01"), {"state": "weekly_expired"}),
            ("weekly", {"fill_after": 0, "weekly_modes": ["king"]}, enqueue(action="weekly_enqueue", occurrence="2027-w01"),
             {"state": "assigned", "weekly": {"occurrence": "2027-w01", "catalogue_revision": None, "worker_version": None}}),
            ("filled with bots", {"fill_after": 0, "closed": []}, enqueue(options={"participants": 4}),
             {"state": "assigned", "mode": "king", "build": BUILD, "rules": RULES["king"], "seats": 4, "humans": 1}),
            ("public, played locally", {"fill_after": 0, "policy": "local"}, enqueue("coliseum", public_version=1, return_token=""),
             {"state": "local", "mode": "coliseum"}),
            # A Coliseum match seats every car of its count: the public one's 10.
            ("public, online", {"fill_after": 0, "policy": "match"}, enqueue("coliseum", public_version=1),
             {"state": "assigned", "public_version": 1, "seats": 10}),
        ]
        for name, policy, payload, expected in cases:
            with self.subTest(name):
                d.control(dict(policy, op="queue"))
                reply = d.rpc(d.login(), "qz_online", payload)
                self.assert_has(reply, expected)
                if reply.get("state") == "assigned":
                    self.assertTrue(TICKET.fullmatch(reply["ticket"]), reply["ticket"])
                    self.assertTrue(reply["match_id"])
                    # The instance plays every round of the format only when told to honour it.
                    job = d.state()["modules"]["matches"][reply["match_id"]]["job"]
                    self.assertEqual(job["options"].get("settings_version"), 1, job["options"])
                    if reply.get("public_version") == 1:
                        self.assert_has(job["options"], {"rounds": 2, "public_version": 1})
                if reply.get("state") == "local":
                    options = reply["options"]
                    self.assert_has(options, {"public_version": 1, "rounds": 2, "duration": 90, "participants": 6,
                                              "count": 10, "track": "earth"})
                    self.assertEqual(len(options["bot_levels"]), 10)
                    self.assertTrue(all(level in (0, 1, 2) for level in options["bot_levels"]))
                    self.assertIsInstance(reply["return_token"], str)

    def test_a_search_lives_from_enqueue_to_cancel(self):
        d = self.double
        d.control({"op": "queue", "fill_after": 600})
        user = d.login()
        first = enqueue()
        self.assertEqual(d.rpc(user, "qz_online", first)["state"], "waiting")
        steps = [
            ("the same request again", first, {"state": "waiting"}),
            ("another request meanwhile", enqueue(), {"state": "busy"}),
            ("a poll", {"action": "poll", "request": first["request"]}, {"state": "waiting"}),
            ("a poll of a request never made", {"action": "poll", "request": "f" * 32}, {"state": "expired"}),
            ("the cancel", {"action": "cancel", "request": first["request"]}, {"state": "cancelled"}),
            ("a poll after it", {"action": "poll", "request": first["request"]}, {"state": "cancelled"}),
            ("a cancel of a request gone", {"action": "cancel", "request": "e" * 32}, {"state": "expired"}),
            ("a new search after the cancel", enqueue(), {"state": "waiting"}),
        ]
        for name, payload, expected in steps:
            with self.subTest(name):
                self.assert_has(d.rpc(user, "qz_online", payload), expected)
        other = d.login()
        self.assertEqual(d.rpc(other, "qz_online", {"action": "poll", "request": first["request"]})["state"], "expired",
                         "another account cannot read a search")

    def test_humans_of_one_mode_meet_in_one_match_and_its_job(self):
        d = self.double
        d.control({"op": "queue", "fill_after": 600})
        alice, bob = d.login(), d.login()
        first = enqueue("fugitif", profile={"name": "Alice", "vehicle": 10})
        self.assertEqual(d.rpc(alice, "qz_online", first)["state"], "waiting")
        second = d.rpc(bob, "qz_online", enqueue("fugitif", profile={"name": "Bob", "vehicle": 12}))
        polled = d.rpc(alice, "qz_online", {"action": "poll", "request": first["request"]})
        self.assertEqual(second["state"], "assigned")
        self.assertEqual(polled["match_id"], second["match_id"])
        self.assertNotEqual(polled["ticket"], second["ticket"])
        job = d.state()["modules"]["matches"][second["match_id"]]["job"]
        self.assert_has(job, {"mode": "fugitif", "build": BUILD, "rules": RULES["fugitif"], "match_id": second["match_id"]})
        self.assertEqual([p["pid"] for p in job["players"]], [alice["uid"], bob["uid"]])
        self.assertEqual([p["vehicle"] for p in job["players"]], [0, 12], "only online models take a seat")
        self.assertEqual(job["options"]["participants"], 2)
        self.assertTrue(job["worker_token"] and job["id"])

    def test_a_group_is_placed_together_when_every_member_polls(self):
        d = self.double
        alice, bob = d.login(), d.login()
        d.control({"op": "queue_party", "party": "g1", "request": "r" * 8, "mode": "coliseum",
                   "members": [{"uid": alice["uid"], "pilot": "pa"}, {"uid": bob["uid"], "pilot": "pb"}]})
        group = {"party": "g1", "social_version": 1, "build": BUILD}
        self.assertEqual(d.rpc(alice, "qz_party", dict(group, action="poll", request="r" * 8, pilot="pa"))["state"], "waiting")
        self.assertEqual(d.rpc(bob, "qz_party", dict(group, action="poll", request="x" * 8, pilot="pb"))["state"], "expired")
        placed = d.rpc(bob, "qz_party", dict(group, action="poll", request="r" * 8, pilot="pb"))
        again = d.rpc(alice, "qz_party", dict(group, action="poll", request="r" * 8, pilot="pa"))
        self.assertEqual(placed["state"], "assigned")
        self.assertEqual(again["match_id"], placed["match_id"])

    def test_capabilities_and_a_scripted_reply(self):
        d = self.double
        user = d.login()
        caps = d.rpc(user, "qz_online", {"action": "capabilities", "build": BUILD})
        self.assert_has(caps, {"build": BUILD, "rules": RULES, "modes": ["king", "coliseum", "fugitif"], "ok": True,
                               "cloud": True})
        self.assertEqual(caps["features"], FEATURES)
        d.control({"op": "fault", "path": "/v2/rpc/qz_online", "kind": "answer", "payload": {"state": "unavailable"}})
        self.assertEqual(d.rpc(user, "qz_online", enqueue()), {"state": "unavailable"})

    def test_the_capabilities_carry_the_accounts_community_rules(self):
        d = self.double
        user = d.login()
        caps = lambda: d.rpc(user, "qz_online", {"action": "capabilities", "build": BUILD})["safety"]
        self.assertEqual(caps(), {"enabled": True, "accepted": True})
        d.control({"op": "safety_rules", "accepted": False})
        self.assertEqual(caps(), {"enabled": True, "accepted": False})
        self.assertFalse(d.rpc(user, "qz_safety", {"action": "status"})["accepted"])
        token = d.rpc(user, "qz_safety", {"action": "delete_prepare"})["token"]
        d.rpc(user, "qz_safety", {"action": "delete_request", "token": token, "confirmed": True})
        self.assertEqual(caps()["request"]["status"], "queued")


class CloudSaves(DoubleCase):
    def test_rename_delete_history_and_a_statistics_backup_answer_from_the_stored_copies(self):
        d = self.double
        user, other = d.login(), d.login()
        pilot = "p_" + "a" * 32
        saved = d.rpc(user, "qz_online", {"action": "save", "pilot": pilot, "version": "", "name": "Zoé",
                                          "profile": "[driver]\nname=Zoé\n", "ledger": {}})
        self.assertTrue(saved["saved"])
        d.rpc(other, "qz_online", {"action": "save", "pilot": "p_" + "b" * 32, "version": "", "name": "Rex",
                                   "profile": "", "ledger": {}})
        rename = {"action": "rename", "pilot": pilot, "version": saved["version"], "profile": "[driver]\nname=Lou\n"}
        self.assertEqual(d.rpc(user, "qz_online", dict(rename, version="v0", name="Lou")),
                         {"saved": False, "conflict": True, "version": saved["version"]})
        for name, reason in (("Rex", "name_taken"), ("[BOT] Lou", "name_reserved"), ("x" * 19, "name_invalid")):
            self.assertEqual(d.rpc(user, "qz_online", dict(rename, name=name))["reason"], reason, name)
        renamed = d.rpc(user, "qz_online", dict(rename, name="Lou"))
        self.assert_has(renamed, {"saved": True, "value": {"name": "Lou"}})
        pulled = d.rpc(user, "qz_online", {"action": "pull", "pilot": pilot})
        self.assertEqual((pulled["version"], pulled["value"]["name"]), (renamed["version"], "Lou"))

        d.control({"op": "cloud_results", "uid": user["uid"], "pilot": pilot,
                   "results": [{"at": 1000 * i, "mode": "king", "gain": i} for i in range(30)]})
        first = d.rpc(user, "qz_online", {"action": "history", "pilot": pilot, "cursor": ""})
        rest = d.rpc(user, "qz_online", {"action": "history", "pilot": pilot, "cursor": first["cursor"]})
        self.assertEqual(len(first["results"]) + len(rest["results"]), 30)
        self.assertEqual(rest["cursor"], "")

        backup = {"action": "statistics_backup", "pilot": pilot, "version": "", "device": "d" * 32,
                  "statistics": {"pilot_id": pilot, "contexts": {}}}
        first_backup = d.rpc(user, "qz_pilot_social", backup)
        self.assert_has(first_backup, {"ok": True, "pilot": pilot})
        self.assertEqual(d.rpc(user, "qz_pilot_social", backup)["reason"], "backup_conflict", "a stale version")
        listed = d.rpc(user, "qz_pilot_social", {"action": "statistics_backups", "pilot": pilot})
        self.assertEqual([row["version"] for row in listed["backups"]], [first_backup["backup_version"]])
        self.assertEqual(d.rpc(other, "qz_pilot_social", {"action": "statistics_backups", "pilot": pilot})["reason"],
                         "pilot_identity", "another account's pilot")

        self.assertEqual(d.rpc(user, "qz_online", {"action": "delete", "pilot": pilot, "confirm": "p_x"})["deleted"], False)
        self.assertEqual(d.rpc(user, "qz_online", {"action": "delete", "pilot": pilot, "confirm": pilot,
                                                   "version": renamed["version"]}), {"deleted": True, "pilot": pilot})
        self.assertTrue(d.rpc(user, "qz_online", {"action": "pull", "pilot": pilot})["deleted"])


class Relay(DoubleCase):
    def assign_two(self):
        """Alice and Bob in one Fugitif match; Alice's cloud pilot seeded with 100 XP."""
        d = self.double
        d.control({"op": "queue", "fill_after": 600})
        self.alice, self.bob, self.worker = d.login(), d.login(), d.login("worker-device-0001")
        d.control({"op": "online_seed", "uid": self.alice["uid"],
                   "pilots": [{"id": "pa", "name": "Alice", "ledger": {"xp": {"total": 100}}}]})
        a = enqueue("fugitif", pilot="pa")
        d.rpc(self.alice, "qz_online", a)
        b = d.rpc(self.bob, "qz_online", enqueue("fugitif", pilot="pb"))
        a = d.rpc(self.alice, "qz_online", {"action": "poll", "request": a["request"]})
        self.job = d.state()["modules"]["matches"][b["match_id"]]["job"]
        return a, b

    def test_two_clients_and_a_worker(self):
        a, b = self.assign_two()
        match = a["match_id"]
        d, job = self.double, self.job

        async def scenario():
            worker = await Peer.open(d, self.worker)
            alice = await Peer.open(d, self.alice)
            bob = await Peer.open(d, self.bob)
            # Joins are checked against the assignment.
            self.assertEqual((await worker.join(match, worker_token="forged"))["error"]["code"], 7)
            self.assertIn("match", await worker.join(match, worker_token=job["worker_token"]))
            caps = await worker.frame("wire_capabilities")
            self.assert_has(caps, {"from": "server", "_presence": None})
            self.assertEqual(caps["payload"]["codec_peers"], [])
            self.assertEqual(caps["payload"]["snapshot_source"], {}, "no phone to pace")
            self.assertIn("error", await alice.join(match, ticket=b["ticket"]), "another player's ticket")
            self.assertIn("error", await alice.join(match))
            self.assertIn("error", await alice.join("no-such-match", ticket=a["ticket"]))
            joined = await alice.join(match, ticket=a["ticket"], qz_codec="deflate-json-v1", qz_delivery="latest-ack-v1")
            self.assertEqual(joined["match"]["self"]["user_id"], self.alice["uid"])
            self.assertEqual((await worker.frame("wire_capabilities"))["payload"]["codec_peers"], [self.alice["uid"]])
            self.assertIn("match", await bob.join(match, ticket=b["ticket"]))
            caps = (await worker.frame("wire_capabilities"))["payload"]
            self.assertEqual(caps["codec_peers"], [self.alice["uid"]])
            # Only a phone that decodes the codec is paced: Bob, who does not, keeps the full rate.
            self.assertEqual(caps["snapshot_source"], {"version": 1, "ticks": 4, "peers": [self.alice["uid"]]})

            # A client's frame reaches the worker stamped with its sender, whatever it claims.
            await alice.send(match, {"payload": {"type": "hello", "build": BUILD}, "to": "server", "from": "server"})
            hello = await worker.frame("hello")
            self.assert_has(hello, {"from": self.alice["uid"], "payload": {"type": "hello", "build": BUILD}, "_presence": None})
            await alice.send(match, {"payload": {"type": "input"}, "to": self.bob["uid"]})
            await alice.send(match, {"payload": {"type": "input"}, "to": "server"}, op="7")
            self.assertIsNone(await bob.frame(limit=0.3), "clients never reach each other")
            self.assertIsNone(await worker.frame("input", limit=0.3), "only op code 28 is relayed")

            # The worker's frames fan out from "server": to a list, to one, to all.
            zipped = {"type": "qz_zip", "codec": "deflate-json-v1", "kind": "snapshot", "size": 600, "data": "eJzLSM3JyQcABiwCFQ=="}
            await worker.send(match, {"payload": zipped, "to": [self.alice["uid"], self.bob["uid"], "someone"]})
            got_a, got_b = await alice.frame("qz_zip"), await bob.frame("qz_zip")
            self.assertEqual(got_a["payload"], zipped, "a compressed payload passes untouched")
            self.assert_has(got_a, {"from": "server", "qz_delivery": {"seq": 1}, "_presence": None})
            self.assertNotIn("qz_delivery", got_b, "Bob did not ask for delivery numbers")
            await worker.send(match, {"payload": {"type": "race_aux"}, "to": self.alice["uid"]})
            self.assertEqual((await alice.frame("race_aux"))["qz_delivery"], {"seq": 2})
            self.assertIsNone(await bob.frame("race_aux", limit=0.3))
            await worker.send(match, {"payload": {"type": "room", "players": []}})
            self.assertNotIn("qz_delivery", await alice.frame("room"))
            self.assertIsNotNone(await bob.frame("room"))

            # A result gets each human's XP receipt, credited once however often it is sent.
            result = {"type": "result", "mode": "fugitif", "rules": RULES["fugitif"], "id": job["id"], "epoch": 1.0,
                      "facts": [{"won": True}, {"won": False}], "snapshot": {}, "history": []}
            for _ in range(2):
                await worker.send(match, {"payload": result, "to": [self.alice["uid"], self.bob["uid"]]})
                xp_a, xp_b = (await alice.frame("result"))["payload"]["xp"], (await bob.frame("result"))["payload"]["xp"]
                self.assertEqual(xp_a, {"pilot": "pa", "receipt": job["id"] + ":1", "total": 150, "gain": 50,
                                        "detail": {"participation": 20, "win": 30}, "season": {}, "trial": False})
                self.assert_has(xp_b, {"pilot": "pb", "gain": 20, "total": 20})
            cloud = d.state()["modules"]["online"][self.alice["uid"]]["pilots"]["pa"]
            self.assertEqual(cloud["ledger"]["xp"]["total"], 150, "the XP reaches the cloud copy once")
            self.assertEqual(cloud["version"], "v2")

            # Departures: a client's reaches the worker, the worker's every client.
            await bob.close()
            self.assert_has((await worker.frame("peer_left"))["payload"], {"peer": self.bob["uid"]})
            self.assertEqual((await worker.frame("wire_capabilities"))["payload"]["codec_peers"], [self.alice["uid"]])
            await worker.ws.send(json.dumps({"cid": "x", "match_leave": {"match_id": match}}))
            self.assert_has((await alice.frame("peer_left"))["payload"], {"peer": "server"})
            # The worker may come back (a new connection) while the match is not over.
            again = await Peer.open(d, self.worker)
            self.assertIn("match", await again.join(match, worker_token=job["worker_token"]))
            self.assertEqual((await again.frame("wire_capabilities"))["payload"]["codec_peers"], [self.alice["uid"]])
            for peer in (worker, alice, again):
                await peer.close()

        run(scenario())
        record = d.state()["modules"]["matches"][match]
        self.assertIn(job["id"] + ":1", record["results"])

    def test_payloads_reach_their_peers_as_written(self):
        """The relay never writes a payload again: a client's largest input, its numbers in a form
        a re-encoding would lengthen fourfold (1E15), reaches the worker byte for byte, within what
        the worker's link reads; and a worker that joined after the clients learns its codec
        peers once it says it is ready."""
        a, b = self.assign_two()
        match, d = a["match_id"], self.double

        async def scenario():
            alice, bob, worker = [await Peer.open(d, u) for u in (self.alice, self.bob, self.worker)]
            self.assertIn("match", await alice.join(match, ticket=a["ticket"], qz_codec="deflate-json-v1"))
            self.assertIn("match", await bob.join(match, ticket=b["ticket"], qz_codec="deflate-json-v1",
                                                  qz_state="fixed-fields-v1"))
            self.assertIn("match", await worker.join(match, worker_token=self.job["worker_token"]))
            await worker.frame("wire_capabilities")  # sent with the join: a real link drops it
            await worker.send(match, {"payload": {"type": "worker_ready", "wire_version": 2}, "to": "server"})
            caps = await worker.frame("wire_capabilities")
            self.assertEqual(sorted(caps["payload"]["codec_peers"]), sorted([self.alice["uid"], self.bob["uid"]]))
            # A state-cache peer is never paced (the worker would refuse the whole source).
            self.assertEqual(list(caps["payload"]["state_peers"]), [self.bob["uid"]])
            self.assertEqual(caps["payload"]["snapshot_source"]["peers"], [self.alice["uid"]])

            envelope, text = largest_input(match)
            self.assertGreater(len(envelope), 63 * 1024)
            self.assertLessEqual(len(envelope), 64 * 1024)
            await alice.ws.send(envelope)
            got = await worker.receive(lambda e: "match_data" in e and b'"input"' in base64.b64decode(e["match_data"]["data"]))
            self.assertIsNotNone(got, "the input reached the worker")
            self.assertLessEqual(len(json.dumps(got, separators=(",", ":"))), 96 * 1024, "within the worker's read limit")
            raw = base64.b64decode(got["match_data"]["data"]).decode()
            written = text[text.index('{"type"'):-1]
            self.assertEqual(raw, '{"from":' + json.dumps(self.alice["uid"]) + ',"payload":' + written + "}")

            # The worker's payloads too, to each client with its delivery number.
            zipped = '{"type": "qz_zip", "kind": "snapshot", "size": 1E3, "data": "eJzLSM3JyQcABiwCFQ=="}'
            frame = '{"payload": ' + zipped + ', "to": [' + json.dumps(self.alice["uid"]) + "]}"
            await worker.ws.send(json.dumps({"match_data_send": {"match_id": match, "op_code": "28",
                                                                 "data": base64.b64encode(frame.encode()).decode()}}))
            got = await alice.receive(lambda e: "match_data" in e)
            self.assertEqual(base64.b64decode(got["match_data"]["data"]).decode(), '{"from":"server","payload":' + zipped + "}")
            for peer in (alice, bob, worker):
                await peer.close()

        run(scenario())

    def test_a_peer_that_stops_reading_holds_up_nobody_else(self):
        """Alice's phone is cut off: its socket takes nothing more. The worker goes on sending to
        both; Bob's frames arrive as they are sent, and RPCs are answered, while Alice's wait,
        until what waits for her grows past its bound and she is dropped (the worker told)."""
        a, b = self.assign_two()
        match, d = a["match_id"], self.double

        async def scenario():
            worker, bob = await Peer.open(d, self.worker), await Peer.open(d, self.bob)
            # Alice's client reads nothing once one message waits: her socket fills, then the
            # double's side of it.
            alice = Peer(await websockets.connect(f"ws://127.0.0.1:{d.port}/ws?token={self.alice['token']}&format=json",
                                                  max_queue=1, read_limit=4096, write_limit=4096))
            self.assertIn("match", await worker.join(match, worker_token=self.job["worker_token"]))
            self.assertIn("match", await alice.join(match, ticket=a["ticket"]))
            self.assertIn("match", await bob.join(match, ticket=b["ticket"]))
            alice.ws.transport.pause_reading()
            bulk = {"type": "note", "pad": "x" * 40000}
            slowest = 0.0
            for n in range(160):  # about 6.4 MB for Alice
                await worker.send(match, {"payload": bulk, "to": self.alice["uid"]})
                if n % 20 == 0:
                    sent = time.monotonic()
                    await worker.send(match, {"payload": {"type": "tick", "n": n}, "to": self.bob["uid"]})
                    self.assertIsNotNone(await bob.frame("tick", limit=IO_LIMIT), n)
                    slowest = max(slowest, time.monotonic() - sent)
            self.assertLess(slowest, 1.0, "Bob's frames do not wait behind Alice's")
            started = time.monotonic()
            d.state()
            self.assertLess(time.monotonic() - started, 1.0, "nor do the double's other requests")
            left = await worker.frame("peer_left", limit=10)
            self.assertEqual(left["payload"]["peer"], self.alice["uid"], "dropped once too much waits for her")
            for peer in (worker, bob):
                await peer.close()
            alice.ws.transport.abort()

        run(scenario(), limit=60)

    def test_a_token_that_is_not_a_session_is_refused_before_the_upgrade(self):
        async def scenario():
            for token in ("", "not-a-token", self.double.login()["token"] + "x"):
                with self.subTest(token=token[:12]):
                    with self.assertRaises(websockets.exceptions.InvalidStatusCode) as refused:
                        await websockets.connect(f"ws://127.0.0.1:{self.double.port}/ws?token={token}")
                    self.assertEqual(refused.exception.status_code, 401)
        run(scenario())


def nested(depth):
    """A ping message whose extra field nests arrays so that the message is `depth` deep."""
    return '{"cid": "n", "ping": {}, "x": ' + "[" * (depth - 1) + "]" * (depth - 1) + "}"


class MalformedMessages(DoubleCase):
    def test_each_malformed_message_is_refused_and_the_link_goes_on(self):
        d = self.double
        d.control({"op": "queue", "fill_after": 0})
        user = d.login()
        match = d.rpc(user, "qz_online", enqueue())["match_id"]
        ticket = d.state()["modules"]["matches"][match]["humans"][user["uid"]]["ticket"]

        def data(text):
            return json.dumps({"match_data_send": {"match_id": match, "op_code": "28",
                                                   "data": base64.b64encode(text.encode()).decode()}})
        cases = [
            ("not json", "{ping"),
            ("NaN", '{"ping": NaN}'),
            ("a number beyond a double", '{"cid": "1", "ping": {}, "x": 1e400}'),
            ("a list", "[1, 2]"),
            ("no known message", '{"cid": "1", "status_follow": {}}'),
            ("a message body that is not a record", '{"match_join": ["x"]}'),
            ("metadata that is not texts", json.dumps({"match_join": {"match_id": match, "metadata": {"ticket": 5}}})),
            ("nested deeper than 32", nested(33)),
            ("match data not base64", json.dumps({"match_data_send": {"match_id": match, "op_code": "28", "data": "**"}})),
            ("match data not json", data("{payload")),
            ("frame nested deeper than 32", data('{"payload": {}, "x": ' + "[" * 32 + "]" * 32 + "}")),
            ("frame without a payload record", data('{"payload": "hello", "to": "server"}')),
            ("frame with a number beyond a double", data('{"payload": {"type": "input", "x": -1e400}, "to": "server"}')),
            ("frame with text after it", data('{"payload": {"type": "input"}, "to": "server"} {}')),
            ("frame with a key that is not a text", data('{"payload": {"type": "input"}, 5: "server"}')),
            ("binary message", b"\x00\x01"),
        ]

        async def scenario():
            peer = await Peer.open(d, user)
            self.assertIn("match", await peer.join(match, ticket=ticket))
            for name, text in cases:
                with self.subTest(name):
                    await peer.ws.send(text)
                    refusal = await peer.receive(lambda e: "error" in e)
                    self.assertIsNotNone(refusal, "a refusal, not silence")
                    self.assertEqual(refusal["error"]["code"], 3)
                    self.assertEqual((await peer.request("ping", {})).get("pong"), {}, "the link goes on")
            await peer.ws.send(nested(32))
            self.assertEqual((await peer.receive(lambda e: e.get("cid") == "n")).get("pong"), {}, "32 levels are taken")
            # Over the size cap the WebSocket closes with 1009, before anything is parsed.
            await peer.ws.send("x" * 65537)
            with self.assertRaises(websockets.exceptions.ConnectionClosed) as closed:
                await asyncio.wait_for(peer.ws.recv(), IO_LIMIT)
            self.assertEqual(closed.exception.code, 1009)
            fresh = await Peer.open(d, user)
            self.assertEqual((await fresh.request("ping", {})).get("pong"), {}, "the double still serves")
            await fresh.close()

        run(scenario())
        self.assertEqual(d.http("GET", "/__state")[0], 200)


class Restart(unittest.TestCase):
    def test_a_restart_on_the_same_file_loses_nothing(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        db = os.path.join(folder.name, "state.sqlite")
        first = Double("--db", db)
        try:
            first.control({"op": "queue", "fill_after": 0})
            user = first.login("device-restart-0001")
            saved = first.rpc(user, "qz_online", {"action": "save", "pilot": "p_r", "version": "", "name": "Reste",
                                                   "ledger": {"xp": {"total": 7}}})
            self.assertTrue(saved["saved"])
            assigned = first.rpc(user, "qz_online", enqueue(pilot="p_r"))
            self.assertEqual(assigned["state"], "assigned")
            gone = first.login("device-restart-0002")
            self.assertEqual(first.http("POST", "/v2/session/logout", {}, token=gone["token"])[0], 200)
            first.proc.kill()  # a crash, not a clean stop: every answer given was already saved
        finally:
            first.stop()
        second = Double("--db", db)
        try:
            self.assertEqual(second.http("GET", "/v2/account", token=user["token"])[0], 200, "the token stays valid")
            self.assertEqual(second.http("GET", "/v2/account", token=gone["token"])[0], 401, "a logout stays")
            self.assertEqual(second.login("device-restart-0001")["uid"], user["uid"], "the device keeps its account")
            pulled = second.rpc(user, "qz_online", {"action": "pull", "pilot": "p_r"})
            self.assert_pilot(pulled)
            polled = second.rpc(user, "qz_online", {"action": "poll", "request": assigned_request(assigned, second, user)})
            self.assertEqual((polled["state"], polled["match_id"], polled["ticket"]),
                             ("assigned", assigned["match_id"], assigned["ticket"]))

            async def join():
                peer = await Peer.open(second, user)
                self.assertIn("match", await peer.join(assigned["match_id"], ticket=assigned["ticket"]))
                await peer.close()
            run(join())
        finally:
            second.stop()

    def assert_pilot(self, pulled):
        self.assertTrue(pulled["found"])
        self.assertEqual((pulled["version"], pulled["value"]["name"], pulled["value"]["ledger"]),
                         ("v1", "Reste", {"xp": {"total": 7}}))


def assigned_request(assigned, double, user):
    """The request id under which this assignment was made (read from the queue)."""
    queue = double.state()["modules"]["queue"]
    return next(t["request"] for t in queue.values() if t.get("match_id") == assigned["match_id"] and t["uid"] == user["uid"])


class Launcher(unittest.TestCase):
    def start(self, *extra, ceiling=None):
        command = " ".join(shlex.quote(p) for p in (sys.executable, STAND_IN, "--port", "{port}", *extra))
        double = Double("--instance-command", command, *(("--instance-ceiling", str(ceiling)) if ceiling else ()))
        self.addCleanup(double.stop)
        double.control({"op": "queue", "fill_after": 0})
        user = double.login()
        assigned = double.rpc(user, "qz_online", enqueue(options={"participants": 2}))
        self.assertEqual(assigned["state"], "assigned")
        return double, user, assigned

    def test_an_instance_gets_its_job_joins_as_the_worker_and_reports(self):
        double, user, assigned = self.start()
        match = assigned["match_id"]

        async def play():
            peer = await Peer.open(double, user)
            self.assertIn("match", await peer.join(match, ticket=assigned["ticket"]))
            # The instance joins by itself; its first frame from the client is the hello.
            deadline = time.monotonic() + 10
            while time.monotonic() < deadline:
                await peer.send(match, {"payload": {"type": "hello", "build": BUILD}, "to": "server"})
                result = await peer.frame("result", limit=0.5)
                if result:
                    break
            self.assertIsNotNone(result, "the instance answered")
            self.assert_has_receipt(result["payload"]["xp"], assigned)
            await peer.send(match, {"payload": {"type": "next", "epoch": 1}, "to": "server"})
            await peer.close()
        run(play())
        record = wait_for(lambda: (lambda r: r if r["instance"] and r["instance"]["exit"] is not None else None)(
            double.state()["modules"]["matches"][match]))
        instance = record["instance"]
        self.assertEqual(instance["exit"], 0, "ended by SIGTERM once it reported")
        self.assertEqual(instance["report"], {"type": "result", "id": record["job"]["id"], "epoch": 1, "match": True},
                         "the first report wins")
        self.assertEqual(record["state"], "finished")

        # A seat cut off while its match ended comes back for its result: after the join's
        # answer, the last result with the same receipt (credited once), again for a hello; the
        # worker may not come back to a match that is over.
        async def come_back():
            peer = await Peer.open(double, user)
            self.assertIn("match", await peer.join(match, ticket=assigned["ticket"]))
            again = await peer.frame("result")
            self.assertIsNotNone(again, "the result follows the join")
            self.assertEqual(again["payload"]["xp"], result["payload"]["xp"])
            await peer.send(match, {"payload": {"type": "hello", "build": BUILD}, "to": "server"})
            self.assertEqual((await peer.frame("result"))["payload"]["xp"], result["payload"]["xp"])
            worker = await Peer.open(double, double.login("worker-device-late"))
            self.assertEqual((await worker.join(match, worker_token=record["job"]["worker_token"]))["error"]["code"], 7)
            for p in (peer, worker):
                await p.close()
        result = None

        async def first_result():
            nonlocal result
            peer = await Peer.open(double, user)
            await peer.join(match, ticket=assigned["ticket"])
            result = await peer.frame("result")
            await peer.close()
        run(first_result())
        run(come_back())
        credits = double.state()["modules"]["matches"][match]["credits"]
        self.assertEqual(list(credits[record["job"]["id"] + ":1"]), [user["uid"]], "credited once")
        self.assertTrue(instance["device"].startswith("worker-"))
        self.assertNotIn(instance["device"], json.dumps(double.state()["devices"]),
                         "the worker's credential is kept as a fingerprint only")

    def test_instances_that_never_report_are_ended_and_their_match_abandoned(self):
        for extra, ceiling, reason in ((("--linger",), 3, "ceiling"), (("--exit-silently",), None, "exited")):
            with self.subTest(reason=reason):
                double, user, assigned = self.start(*extra, ceiling=ceiling)
                started = time.monotonic()
                record = wait_for(lambda: (lambda r: r if r["instance"] and r["instance"]["exit"] is not None else None)(
                    double.state()["modules"]["matches"][assigned["match_id"]]), 15)
                self.assertIsNotNone(record)
                self.assertEqual((record["state"], record["instance"]["reason"], record["instance"]["report"]),
                                 ("abandoned", reason, None))
                if ceiling:
                    self.assertGreaterEqual(time.monotonic() - started, ceiling - 1)

    def test_the_ceiling_follows_the_match_length(self):
        self.assertLess(launcher.ceiling({"options": {"rounds": 1, "duration": 60}}),
                        launcher.ceiling({"options": {"rounds": 5, "duration": 90}}))
        self.assertLessEqual(launcher.ceiling({"options": {"rounds": "many", "duration": -1}}), launcher.MAX_CEILING)
        self.assertGreater(launcher.ceiling({"options": {"rounds": 2, "duration": 90}}), 15 + 2 * 125)

    def assert_has_receipt(self, xp, assigned):
        self.assertEqual((xp["gain"], xp["receipt"].endswith(":1")), (50, True))

    def test_instances_are_killed_when_the_double_stops(self):
        double, user, assigned = self.start("--linger")
        pid = wait_for(lambda: (double.state()["modules"]["matches"][assigned["match_id"]]["instance"] or {}).get("pid"))
        self.assertTrue(wait_for(lambda: running(pid)))
        double.stop()
        self.assertTrue(wait_for(lambda: not running(pid), 5), "the instance is gone")


def program_arguments():
    """For a test that runs the built program: takes `SERVER_PY VELKSTRA_BINARY` off its command
    line (the double's path kept here) and answers the program's path, else $VELKSTRA_BINARY."""
    global SERVER
    if len(sys.argv) <= 2:
        return os.environ.get("VELKSTRA_BINARY", "")
    binary = sys.argv.pop(2)
    server = sys.argv.pop(1)
    if server:
        SERVER = server
    return binary


def program_instance(binary):
    """The launcher's instance command that starts `binary` as a match's server."""
    return " ".join(shlex.quote(p) for p in (binary, "--server", "--job=-")) + " --qz-global-local={port}"


def running(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    return True


if __name__ == "__main__":
    if len(sys.argv) > 1 and sys.argv[1].endswith(".py"):
        SERVER = sys.argv.pop(1)
    unittest.main(verbosity=2)
