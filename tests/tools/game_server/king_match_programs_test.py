#!/usr/bin/env python3
"""A public-queue King match end to end over loopback: the double, its launcher starting the built
program as the match's instance, and two runs of the built program as two phones. Each phone
makes its first start (language, guest login, age), opens the online page and launches a King
search; the queue puts both in one match with four bots, the instance hosts it, both phones play
the round (their cars left idle) to its results, whose XP panel shows the server's receipt once
the pilot has been synced. Both phones show the same table, each naming its own seat; the double
credited each pilot once, and each phone's local ledger holds that XP once. Once both are in the match one seat
sends the largest input the double takes and a malformed frame, and the instance is sent an
envelope over what it reads (online_test.HostileMessages): each costs that message only.

Every program is killed at its limit; the whole test is bounded by those limits.

Run: king_match_programs_test.py SERVER_PY VELKSTRA_BINARY
"""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
# The double's test helpers; importing them may re-execute this file under Debian's Python, with
# its arguments, which are therefore read only after.
import online_test  # noqa: E402

BINARY = online_test.program_arguments()

# A phone's limit: its first start, the search (the queue fills after FILL seconds), the
# instance's start, the server's 15 s for the seats, a 60 s round and its overtime, the sync.
PHONE_SECONDS = 300
FILL = 12


def controls(dump):
    """Every control of a UI dump, depth first."""
    out = []

    def walk(node):
        if isinstance(node, dict):
            out.append(node)
            for child in node.get("children", []):
                walk(child)
        elif isinstance(node, list):
            for child in node:
                walk(child)

    walk(dump.get("controls", dump) if isinstance(dump, dict) else dump)
    return out


def named(dump, name):
    return [c for c in controls(dump) if c.get("name") == name]


def text_of(dump, name):
    found = named(dump, name)
    return found[0].get("text", "") if found else ""


class Phone:
    def __init__(self, root, name, port):
        self.data = os.path.join(root, name)
        os.makedirs(self.data)
        self.script = os.path.join(self.data, "script.jsonl")
        self.results = os.path.join(self.data, "results.json")
        self.out_path = os.path.join(self.data, "out.txt")
        self.port = port
        self.proc = None

    def write_script(self):
        steps = [{"wait": "Language_fr", "timeout": 30}, {"tap": "Language_fr"},
                 {"wait": "ContinueGuest", "timeout": 30}, {"tap": "ContinueGuest"},
                 {"wait": "AgeRange_25_34", "timeout": 30}, {"tap": "AgeRange_25_34"}, {"tap": "AgeConfirm"},
                 {"wait": "HomePlay", "timeout": 30}, {"tap": "HomePlay"},
                 {"wait": "HomeMode_online", "timeout": 30}, {"tap": "HomeMode_online"},
                 {"wait": "ModeAction", "timeout": 30}, {"tap": "ModeAction"},
                 {"wait": "RoundResults", "timeout": 220},
                 # The receipt's gain, once the pilot's cloud copy is synced.
                 {"wait": "XpGain", "timeout": 40}, {"dump": self.results}, {"quit": True}]
        with open(self.script, "w") as f:
            for i, step in enumerate(steps):
                f.write(json.dumps(dict(step, at=0.1 * (i + 1))) + "\n")

    def start(self, prefix=()):
        """The program, run through `prefix` when given (a network namespace's `ip netns exec NS`)."""
        env = dict(os.environ, SDL_AUDIODRIVER="dummy", MESA_SHADER_CACHE_DISABLE="true", XDG_DATA_HOME=self.data,
                   VELKSTRA_SERVER_KEY=online_test.KEY)
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        self.out = open(self.out_path, "w")
        self.proc = subprocess.Popen([*prefix, "timeout", "-k", "5", str(PHONE_SECONDS), BINARY, "--headless", "--real-time",
                                      "--ui-script=" + self.script, f"--qz-global-local={self.port}", "--qz-global-beta"],
                                     env=env, stdout=self.out, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)

    def wait(self):
        code = self.proc.wait(PHONE_SECONDS + 30)
        self.out.close()
        with open(self.out_path) as f:
            self.output = f.read()
        return code

    def dump(self):
        try:
            with open(self.results) as f:
                return json.load(f)
        except (OSError, ValueError):
            return {}

    def ledger_xp(self):
        """The XP total of the phone's local pilot ledger (one pilot: its first start's)."""
        folder = os.path.join(self.data, "velkstra")
        totals = []
        for name in os.listdir(folder):
            if not re.fullmatch(r"achievements_[0-9a-f]+\.cfg", name):
                continue
            with open(os.path.join(folder, name)) as f:
                for line in f:
                    if line.startswith("data="):
                        totals.append(json.loads(line[5:]).get("xp", {}).get("total"))
        return totals


def table(dump):
    """The results table's seat names, and the one marked as this phone's ("VOUS · ")."""
    names, own = [], None
    for row in named(dump, "PilotButton"):
        name = row.get("text", "")
        if name.startswith("VOUS · "):
            name = name[len("VOUS · "):]
            own = name
        names.append(name)
    return names, own


def expect_credited_match(test, double, phones, codes):
    """Both phones played one King match to its results, the same table on both, each naming its
    own seat; the double credited each pilot once; each phone shows that gain and its local
    ledger holds it once."""
    for phone, code in zip(phones, codes):
        test.assertEqual(code, 0, phone.output[-4000:])
        test.assertNotIn("ui script line", phone.output)

    # One match, played to its end, reported once by its instance, which was then ended.
    matches = double.state()["modules"]["matches"]
    test.assertEqual(len(matches), 1, list(matches))
    record = next(iter(matches.values()))
    test.assertEqual(record["state"], "finished")
    humans = record["humans"]
    test.assertEqual(len(humans), 2)
    report = record["instance"]["report"]
    test.assertEqual(report["type"], "result")
    test.assertEqual(report["mode"], "king")
    test.assertEqual(report["id"], record["job"]["id"] + ":1")
    test.assertEqual(len(report["facts"]), 6)

    # Both phones show the same seats (two people, four bots), each naming its own.
    screens = [phone.dump() for phone in phones]
    tables = [table(screen) for screen in screens]
    for (names, own), screen in zip(tables, screens):
        test.assertEqual(len(names), 6, screen)
        test.assertIsNotNone(own)
        test.assertEqual(text_of(screen, "ResultsNext"), "REJOUER EN LIGNE")
        test.assertEqual(text_of(screen, "ResultsMenu"), "RETOUR AU MENU")
    test.assertEqual(sorted(tables[0][0]), sorted(tables[1][0]))
    test.assertNotEqual(tables[0][1], tables[1][1])
    test.assertEqual(text_of(screens[0], "ResultsStage"), text_of(screens[1], "ResultsStage"))
    test.assertEqual(text_of(screens[0], "ResultsSubtitle"), text_of(screens[1], "ResultsSubtitle"))

    # The double credited each pilot once for the round; the phone shows that gain, and its
    # local ledger, synced with the credited cloud copy, holds it once.
    credits = record["credits"]
    test.assertEqual(list(credits), [record["job"]["id"] + ":1"])
    receipts = credits[record["job"]["id"] + ":1"]
    test.assertEqual(sorted(receipts), sorted(humans))
    online = double.state()["modules"]["online"]
    gains = set()
    for uid, receipt in receipts.items():
        cloud = online[uid]["pilots"][receipt["pilot"]]
        test.assertEqual(cloud["ledger"]["xp"]["total"], receipt["gain"])
        test.assertEqual(receipt["total"], receipt["gain"])
        gains.add(receipt["gain"])
    for phone, screen in zip(phones, screens):
        shown = int(re.sub(r"\D", "", text_of(screen, "XpGain")) or -1)
        test.assertIn(shown, gains, screen)
        test.assertEqual(phone.ledger_xp(), [shown])


class KingMatchOnTwoPhones(unittest.TestCase):
    def test_two_phones_play_one_public_king_match_to_its_credited_result(self):
        if not os.path.exists(BINARY):
            self.skipTest("no program built")
        double = online_test.Double("--instance-command", online_test.program_instance(BINARY))
        self.addCleanup(double.stop)
        double.control({"op": "queue", "fill_after": FILL})
        root = tempfile.mkdtemp(prefix="velkstra-king-match-")
        self.addCleanup(shutil.rmtree, root, True)
        phones = [Phone(root, name, double.port) for name in ("a", "b")]
        for phone in phones:
            phone.write_script()
            phone.start()
        hostile = online_test.HostileMessages(double)
        hostile.start()
        codes = [phone.wait() for phone in phones]
        hostile.check(self)
        expect_credited_match(self, double, phones, codes)


if __name__ == "__main__":
    unittest.main(verbosity=2)
