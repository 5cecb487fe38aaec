#!/usr/bin/env python3
"""Two runs of the built program play one online match against the double, whose launcher starts
the built program as the match's server instance: each phone from a first start (language,
guest, age) to the online page, the mode chosen and the search launched; the queue fills the
match with both of them (and bots in a Coliseum); both play the round at the real pace to its
results (the round end's announcement, then the results screen, whose XP shows the server's
receipt as saved), and each pilot's cloud copy on the double and local ledger hold the round's XP
once. Once both are in the match one seat sends the largest input the double takes and a malformed frame, and
the instance is sent an envelope over what it reads (online_test.HostileMessages): each costs
that message only. Every program is killed at its limit, under the test's.

Run: online_programs_test.py SERVER_PY VELKSTRA_BINARY [MODE]
"""

import json
import os
import re
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
# The double's test helpers; importing them may re-execute this file under Debian's Python, with
# its arguments, which are therefore read only after.
import online_test  # noqa: E402

MODES = ("coliseum", "fugitif")
ONLY = sys.argv.pop(3) if len(sys.argv) > 3 and sys.argv[3] in MODES else None
BINARY = online_test.program_arguments()

# A Coliseum round lasts at most 90 s and its 30 s of overtime, a Fugitif duel 120 s; the rest is
# the way in, the queue's fill time, the instance's start and the loading.
LIMIT = {"coliseum": 260, "fugitif": 290}
TAB = {"coliseum": "Mode_coliseum", "fugitif": "Mode_fugitive"}
# The results screen's menu button.
MENU = {"coliseum": "ResultMenu", "fugitif": "ResultsMenu"}
STAGE = {"coliseum": "ResultEyebrow", "fugitif": "ResultsStage"}
# The results' XP: the gain the receipt credited, and the note once the pilot's sync holds it.
GAIN = {"coliseum": "ResultXPGain", "fugitif": "FugitifXpGain"}
NOTE = {"coliseum": "ResultNote", "fugitif": "FugitifXpNote"}
SAVED = {"coliseum": "PROGRESSION SAUVEGARDÉE", "fugitif": "Progression sauvegardée"}


def script(folder, mode):
    """The phone's actions, each a tenth of a second after the one before (a wait holds the clock)."""
    lines = [
        {"wait": "Language_fr", "timeout": 30}, {"tap": "Language_fr"},
        {"wait": "ContinueGuest", "timeout": 30}, {"tap": "ContinueGuest"},
        {"wait": "AgeRange_25_34", "timeout": 30}, {"tap": "AgeRange_25_34"}, {"tap": "AgeConfirm"},
        {"wait": "HomePlay", "timeout": 30}, {"tap": "HomePlay"},
        {"wait": "HomeMode_online", "timeout": 30}, {"tap": "HomeMode_online"},
        {"wait": TAB[mode], "timeout": 30}, {"tap": TAB[mode]},
        # The search leaves once the page has checked the service (a wait waits for an enabled
        # button); a loaded machine or a slow link may take more than the pause.
        {"pause": 1.5}, {"dump": os.path.join(folder, "page.json")}, {"wait": "ModeAction", "timeout": 60},
        {"tap": "ModeAction"},
    ]
    # A Fugitif search leaves from the truck garage, where the driver dresses the truck.
    if mode == "fugitif":
        lines += [{"wait": "TruckGarageLaunch", "timeout": 30}, {"tap": "TruckGarageLaunch"}]
    # The round's end is announced, then the results screen takes over on its own.
    lines += [
        {"wait": MENU[mode], "timeout": LIMIT[mode] - 40},
        # The XP column takes the server's receipt.
        {"pause": 4}, {"dump": os.path.join(folder, "results.json")},
        {"quit": True},
    ]
    at = 0.1
    out = []
    for line in lines:
        if "pause" in line:
            at += line["pause"]
            continue
        out.append(json.dumps(dict(line, at=round(at, 2))))
        at += 0.1
    return "\n".join(out) + "\n"


def texts(dump):
    """(name, text) of every visible control of a UI dump that shows a text."""
    out = []

    def walk(node):
        for child in node.get("controls", node.get("children", [])):
            if child.get("visible", True) and child.get("text"):
                out.append((child.get("name", ""), child["text"]))
            walk(child)

    walk(dump)
    return out


def ledger_xp(folder):
    """The XP totals of the phone's local pilot ledgers (one pilot: its first start's)."""
    folder = os.path.join(folder, "velkstra")
    totals = []
    for name in sorted(os.listdir(folder)):
        if not re.fullmatch(r"achievements_[0-9a-f]+\.cfg", name):
            continue
        with open(os.path.join(folder, name), encoding="utf-8") as f:
            for line in f:
                if line.startswith("data="):
                    totals.append(json.loads(line[5:]).get("xp", {}).get("total"))
    return totals


def read(path):
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError):
        return {}


def expect_credited_match(test, double, mode, folders):
    """Both phones (their data folders) show one round of `mode` to its results, each marking its
    own pilot; the double credited each pilot once, and each phone shows that gain as saved and
    holds it once in its local ledger. Answers each phone's results screen as {name: text}."""
    seen = [dict(texts(read(os.path.join(folder, "results.json")))) for folder in folders]
    for n in range(2):
        # Both screens show the same round, each with its own pilot marked as such.
        test.assertIn("MANCHE 1 / 1", seen[n].get(STAGE[mode], ""), seen[n])
        test.assertEqual(seen[n].get(STAGE[mode]), seen[1 - n].get(STAGE[mode]))
        own = [text for name, text in texts(read(os.path.join(folders[n], "results.json")))
               if name == "PilotButton" and text.startswith("VOUS · ")]
        test.assertEqual(len(own), 1, seen[n])
    # Each pilot of the match got the round's XP once, and its cloud copy holds it once.
    state = double.state()["modules"]
    matches = [m for m in state["matches"].values() if m.get("mode", m["job"].get("mode")) == mode]
    test.assertEqual(len(matches), 1, state["matches"].keys())
    match = matches[0]
    test.assertEqual(match["state"], "finished")
    test.assertEqual(sum(1 for p in match["job"]["players"] if not p.get("bot")), 2)
    credits = match["credits"]
    test.assertEqual(len(credits), 1, credits)
    receipts = list(credits.values())[0]
    test.assertEqual(len(receipts), 2, receipts)
    for uid, receipt in receipts.items():
        ledger = state["online"][uid]["pilots"][receipt["pilot"]]["ledger"]
        test.assertEqual(ledger["xp"]["total"], receipt["gain"], "credited once")
    # Each phone synced its pilot under the results: they show the gain as saved, and the
    # local ledger holds it once.
    gains = {receipt["gain"] for receipt in receipts.values()}
    for n, folder in enumerate(folders):
        test.assertEqual(seen[n].get(NOTE[mode]), SAVED[mode], seen[n])
        shown = int(re.sub(r"\D", "", seen[n].get(GAIN[mode], "")) or -1)
        test.assertIn(shown, gains, seen[n])
        test.assertEqual(ledger_xp(folder), [shown])
    return seen


class OnlineProgramsPlayAMatch(unittest.TestCase):
    def play(self, mode):
        if not os.path.exists(BINARY):
            self.skipTest("no program built")
        double = online_test.Double("--instance-command", online_test.program_instance(BINARY))
        self.addCleanup(double.stop)
        # Both searches wait for each other: the match fills a few seconds after the first.
        double.control({"op": "queue", "fill_after": 12})
        phones = []
        for n in range(2):
            folder = tempfile.mkdtemp(prefix=f"velkstra-online-{mode}-{n}-")
            with open(os.path.join(folder, "script.jsonl"), "w", encoding="utf-8") as f:
                f.write(script(folder, mode))
            env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
            env.update({"SDL_AUDIODRIVER": "dummy", "MESA_SHADER_CACHE_DISABLE": "true", "XDG_DATA_HOME": folder,
                        "VELKSTRA_SERVER_KEY": online_test.KEY})
            out = open(os.path.join(folder, "out.txt"), "w", encoding="utf-8")
            proc = subprocess.Popen(["timeout", "-k", "5", str(LIMIT[mode]), BINARY, "--headless", "--real-time",
                                     f"--qz-global-local={double.port}",
                                     "--ui-script=" + os.path.join(folder, "script.jsonl")],
                                    env=env, stdout=out, stderr=subprocess.STDOUT)
            phones.append((folder, proc, out))
        hostile = online_test.HostileMessages(double)
        hostile.start()
        for folder, proc, out in phones:
            proc.wait(LIMIT[mode] + 20)
            out.close()
        hostile.check(self)
        outputs = []
        for folder, proc, _ in phones:
            with open(os.path.join(folder, "out.txt"), encoding="utf-8") as f:
                outputs.append(f.read())
            # A failed action ends the program with 4; its limit, with 124.
            self.assertEqual(proc.returncode, 0, outputs[-1])
        return expect_credited_match(self, double, mode, [folder for folder, _, _ in phones])

    @unittest.skipIf(ONLY not in (None, "coliseum"), "another mode asked for")
    def test_two_phones_play_a_coliseum_match_with_bots_to_its_results(self):
        seen = self.play("coliseum")
        for screen in seen:
            self.assertEqual(screen.get("ResultEyebrow"), "COLISEUM · MANCHE 1 / 1", screen)
            self.assertEqual(screen.get("ResultStandingsHeading"), "CLASSEMENT DE LA MANCHE", screen)

    @unittest.skipIf(ONLY not in (None, "fugitif"), "another mode asked for")
    def test_two_phones_play_a_fugitif_duel_to_its_results(self):
        self.play("fugitif")


if __name__ == "__main__":
    unittest.main(verbosity=2)
