#!/usr/bin/env python3
"""scripts/sanitize-reports on made-up build folders: which reports fail the sanitizer pass, and
which are named as cut short by a kill their test sent; and the game server launcher's side of it
(the folder it gives an instance's reports, the note of its SIGKILL).

Run: sanitize_reports_test.py [path to scripts/sanitize-reports]   (CTest passes it)
"""

import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "..", "scripts", "sanitize-reports")
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "game_server"))
import launcher  # noqa: E402

TRACER = "==4271==Unable to get registers from thread 4041.\n"
UNSUSPENDED = "==4271==Running thread 4042 was not suspended. False leaks are possible.\n"
LEAK = ("=================================================================\n"
        "==4041==ERROR: LeakSanitizer: detected memory leaks\n\n"
        "Direct leak of 24 byte(s) in 1 object(s) allocated from:\n")
NOTE = "WeeklyOutboxKilled.Fifty sent SIGKILL to 4041\n"


def run(files):
    """Runs the script on a build folder holding `files` (relative path -> text)."""
    with tempfile.TemporaryDirectory() as build:
        for folder in ("sanitizer-reports", "sanitizer-killed"):
            os.makedirs(os.path.join(build, folder))
        for path, text in files.items():
            full = os.path.join(build, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w") as f:
                f.write(text)
        done = subprocess.run([SCRIPT, build], capture_output=True, text=True, timeout=30)
        return done.returncode, done.stdout


class SanitizeReports(unittest.TestCase):
    def test_which_reports_fail(self):
        killed = "sanitizer-killed/Test.1.1/"
        cases = [
            ("nothing", {}, 0),
            ("an empty report of the pass", {"sanitizer-reports/asan.3236": ""}, 1),
            ("a leak of the pass", {"sanitizer-reports/asan.3236": LEAK}, 1),
            ("a killed program's empty report", {killed + "killed": NOTE, killed + "asan.4041": ""}, 0),
            ("a killed program's tracer lines", {killed + "killed": NOTE, killed + "asan.4041": TRACER + UNSUSPENDED}, 0),
            ("a killed program's leak", {killed + "killed": NOTE, killed + "asan.4041": LEAK}, 1),
            ("a killed program's leak after the tracer", {killed + "killed": NOTE, killed + "asan.4041": TRACER + LEAK}, 1),
            ("an undefined behaviour of a killed program", {killed + "killed": NOTE, killed + "ubsan.4041": "x.cpp:3:5: runtime error: overflow\n"}, 1),
            ("an empty report of a program not killed", {killed + "asan.4041": ""}, 1),
            ("the tracer's line of a program not killed", {killed + "asan.4041": TRACER}, 1),
            ("a report beside the folders", {"sanitizer-killed/asan.4041": ""}, 1),
            ("a note alone", {killed + "killed": NOTE}, 0),
            ("one failing among cut short ones",
             {killed + "killed": NOTE, killed + "asan.4041": "", "sanitizer-killed/Test.1.2/asan.4050": LEAK}, 1),
        ]
        for name, files, code in cases:
            with self.subTest(name):
                self.assertEqual(run(files)[0], code)

    def test_output_names_each_report(self):
        code, out = run({"sanitizer-killed/Test.1.1/killed": NOTE, "sanitizer-killed/Test.1.1/asan.4041": "",
                         "sanitizer-reports/asan.77": LEAK})
        self.assertEqual(code, 1)
        self.assertIn("sanitizer-killed/Test.1.1/asan.4041 (0 bytes) was cut short by the kill its test sent, not a "
                      "failure: WeeklyOutboxKilled.Fifty sent SIGKILL to 4041", out)
        self.assertIn("sanitize: report sanitizer-reports/asan.77:\n" + LEAK, out)
        self.assertNotIn("asan.4041:", out)


class LauncherKills(unittest.TestCase):
    def test_instance_reports_go_to_a_folder_of_their_own(self):
        with tempfile.TemporaryDirectory() as root:
            env = {"VELKSTRA_KILLED_REPORTS": root, "ASAN_OPTIONS": "detect_leaks=1:log_path=/x/asan:abort_on_error=1"}
            folder = launcher.reports_folder(env, "m/../1")
            self.assertEqual(os.path.dirname(folder), root)
            self.assertTrue(os.path.isdir(folder))
            self.assertEqual(env["ASAN_OPTIONS"], "detect_leaks=1:abort_on_error=1:log_path=" + os.path.join(folder, "asan"))
            self.assertEqual(env["UBSAN_OPTIONS"], "log_path=" + os.path.join(folder, "ubsan"))
            self.assertNotEqual(launcher.reports_folder(dict(env), "m/../1"), folder)
        plain = {"ASAN_OPTIONS": "log_path=/x/asan"}
        self.assertIsNone(launcher.reports_folder(plain, "m1"))
        self.assertEqual(plain, {"ASAN_OPTIONS": "log_path=/x/asan"})

    def test_a_kill_is_noted_unless_a_report_came_first(self):
        for name, before, noted in [("no report", None, True), ("a report begun", "asan.1", False)]:
            with self.subTest(name), tempfile.TemporaryDirectory() as folder:
                if before:
                    open(os.path.join(folder, before), "w").close()
                proc = subprocess.Popen(["sleep", "30"], start_new_session=True)
                proc.reports = folder
                launcher.Launcher.kill(proc)
                self.assertEqual(proc.wait(10), -9)
                self.assertEqual(os.path.exists(os.path.join(folder, "killed")), noted)
                launcher.drop_empty_reports(folder)
                self.assertEqual(os.path.isdir(folder), bool(before), "only a folder with a report is kept")


if __name__ == "__main__":
    if len(sys.argv) > 1:
        SCRIPT = sys.argv.pop(1)
    unittest.main()
