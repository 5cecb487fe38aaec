"""The launcher of server instances: one process per assigned match.

The command is a template (--instance-command, split like a shell line; "{port}" becomes the
double's HTTP port and "{match_id}" the match's id), e.g.
    velkstra --server --job=- --qz-global-local={port}
Each instance gets:
  - its `WorkerJob` as one line of JSON on standard input, which is then closed:
    {"id", "mode", "build", "rules", "match_id", "worker_token", "options", "players", "weekly"?};
  - in its environment QZ_WORKER_DEVICE_ID (a device identity of its own, under which it
    authenticates) and VELKSTRA_SERVER_KEY (the double's server key).
Its report is the first line on standard output that starts with REPORT_PREFIX, followed by a
JSON object (the King final result, a mode session's, or {"abandoned": true}); other lines are
the instance's log. The first report is recorded in the match record as `instance.report` (the
match then "finished" or "abandoned"), later ones are ignored, and the instance is ended: SIGTERM
at once, SIGKILL when it is still there REPORT_GRACE seconds later. A prefixed line that is not a
JSON object is kept as text under `instance.malformed`. Lines are read up to MAX_LINE bytes each.

A watchdog ends what never reports: an instance still running without a report past its match's
ceiling (`ceiling(job)`: the longest the job's match can take, at most MAX_CEILING seconds) is
ended and its match recorded "abandoned" with `instance.reason` "ceiling"; one that exits without
a report is recorded "abandoned" with `instance.reason` "exited". The device identity is the
worker's credential: the record keeps only a fingerprint of it (`instance.device`).
Without a command nothing starts (a test joins as the worker itself). Every instance runs in a
process group of its own, killed when the double stops.
Under the sanitizer pass (VELKSTRA_KILLED_REPORTS names a folder, see scripts/sanitize) each
instance writes its sanitizer reports into a folder of its own there, and a SIGKILL is noted in it
first ("killed"), unless the instance had already begun a report: a report cut short by the kill
is then told apart from a real one.
"""

import hashlib
import json
import os
import secrets
import shlex
import shutil
import signal
import subprocess
import threading
import time

MAX_LINE = 65536
REPORT_PREFIX = b"QZ_GLOBAL_RESULT "
REPORT_GRACE = 5.0  # seconds an instance may take to exit after SIGTERM
MAX_CEILING = 1800.0
WATCH_SECONDS = 1.0


def ceiling(job):
    """The longest a job's match can take: the fill delay, then per round loading, countdown,
    the round with its overtime and the pause before the next, and a margin."""
    options = job.get("options") if isinstance(job.get("options"), dict) else {}
    rounds = options.get("rounds", 1)
    duration = options.get("duration", 90)
    rounds = rounds if isinstance(rounds, int) and 1 <= rounds <= 5 else 5
    duration = duration if isinstance(duration, (int, float)) and 0 < duration <= 180 else 180
    return min(MAX_CEILING, 15 + rounds * (20 + 5 + duration + 30 + 8) + 60)


def reports_folder(env, match_id):
    """Points the instance's sanitizer reports (in `env`) at a folder of its own; None outside the
    sanitizer pass."""
    root = env.get("VELKSTRA_KILLED_REPORTS")
    if not root:
        return None
    name = "".join(c if c.isalnum() or c in "-_" else "_" for c in match_id)
    folder = os.path.join(root, f"launcher.{name}.{os.getpid()}.{secrets.token_hex(4)}")
    try:
        os.makedirs(folder, exist_ok=True)
    except OSError:
        return None
    for variable, prefix in (("ASAN_OPTIONS", "asan"), ("UBSAN_OPTIONS", "ubsan")):
        options = [o for o in env.get(variable, "").split(":") if o and not o.startswith("log_path=")]
        env[variable] = ":".join(options + ["log_path=" + os.path.join(folder, prefix)])
    return folder


def note_kill(folder, pid):
    """Notes a SIGKILL about to be sent beside the instance's reports, unless one is there."""
    if folder is None:
        return
    try:
        if any(name != "killed" for name in os.listdir(folder)):
            return  # its own report, begun before the kill: a failure however it ends
        with open(os.path.join(folder, "killed"), "w") as note:
            note.write(f"the game server's launcher sent SIGKILL to {pid}\n")
    except OSError:
        pass


def drop_empty_reports(folder):
    """Removes the report folder of an ended instance that wrote no report."""
    try:
        if folder is not None and not any(name != "killed" for name in os.listdir(folder)):
            shutil.rmtree(folder, ignore_errors=True)
    except OSError:
        pass


def fingerprint(device):
    return "worker-" + hashlib.sha256(device.encode()).hexdigest()[:12]


class Launcher:
    def __init__(self, template, port, server_key, state, persist, max_ceiling=MAX_CEILING):
        self.template, self.port, self.server_key = template, port, server_key
        self.max_ceiling = max_ceiling
        self.state, self.persist = state, persist
        self.processes = {}  # match id -> Popen
        self.deadlines = {}  # match id -> monotonic time past which it is ended
        self.lock = threading.Lock()
        self.stopping = False
        self.watchdog = None

    def launch(self, match_id):
        """Starts the instance of an assigned match (called outside the state's lock)."""
        if not self.template:
            return
        with self.state.lock:
            record = self.state.modules.get("matches", {}).get(match_id)
            if record is None or record.get("instance"):
                return
            job = json.dumps(record["job"], separators=(",", ":"))
            device = "worker-" + secrets.token_hex(16)
            command = [part.replace("{port}", str(self.port)).replace("{match_id}", match_id)
                       for part in shlex.split(self.template)]
            record["instance"] = {"device": fingerprint(device), "started": time.time(), "pid": 0, "exit": None,
                                  "report": None}
            limit = min(self.max_ceiling, ceiling(record["job"]))
        env = dict(os.environ, QZ_WORKER_DEVICE_ID=device, VELKSTRA_SERVER_KEY=self.server_key)
        reports = reports_folder(env, match_id)
        with self.lock:
            if self.stopping:
                return
            try:
                proc = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env,
                                        start_new_session=True)
            except OSError as error:
                with self.state.lock:
                    record["instance"].update(exit=-1, malformed=f"could not start: {error.strerror}")
                    self.persist()
                return
            proc.reports = reports
            self.processes[match_id] = proc
            self.deadlines[match_id] = time.monotonic() + limit
            if self.watchdog is None:
                self.watchdog = threading.Thread(target=self.watch_ceilings, daemon=True)
                self.watchdog.start()
        with self.state.lock:
            record["instance"]["pid"] = proc.pid
            self.persist()
        threading.Thread(target=self.watch, args=(match_id, proc, job), daemon=True).start()

    def watch(self, match_id, proc, job):
        try:
            proc.stdin.write(job.encode() + b"\n")
            proc.stdin.close()
        except OSError:
            pass  # an instance that exits at once still gets its exit recorded
        reported = False
        while True:
            line = proc.stdout.readline(MAX_LINE)
            if not line:
                break
            if reported or not line.startswith(REPORT_PREFIX):
                continue
            if self.record(match_id, line[len(REPORT_PREFIX):].strip()):
                reported = True
                self.end(proc)
        code = proc.wait()
        drop_empty_reports(getattr(proc, "reports", None))
        with self.lock:
            self.processes.pop(match_id, None)
            self.deadlines.pop(match_id, None)
        self.finish(match_id, code)

    def record(self, match_id, text):
        """Keeps the first report of a match; true when the text is one."""
        try:
            report = json.loads(text.decode("utf-8"))
        except (UnicodeDecodeError, ValueError, RecursionError):
            report = None
        with self.state.lock:
            record = self.state.modules.get("matches", {}).get(match_id)
            if record is None:
                return False
            instance = record["instance"]
            if instance.get("report") is not None:
                return False
            if not isinstance(report, dict):
                instance["malformed"] = text.decode("utf-8", "replace")[:1024]
                self.persist()
                return False
            instance["report"] = report
            instance.pop("malformed", None)
            record["state"] = "abandoned" if report.get("abandoned") is True else "finished"
            self.persist()
        return True

    def finish(self, match_id, code, reason="exited"):
        """The exit status; a match whose instance left without a report is abandoned."""
        if self.stopping:
            return  # the double is closing its state: instances it killed change nothing
        with self.state.lock:
            record = self.state.modules.get("matches", {}).get(match_id)
            if record is None:
                return
            instance = record["instance"]
            if code is not None:
                instance["exit"] = code
            if instance.get("report") is None:
                instance.setdefault("reason", reason)
                record["state"] = "abandoned"
            self.persist()

    def watch_ceilings(self):
        while True:
            time.sleep(WATCH_SECONDS)
            with self.lock:
                if self.stopping:
                    return
                now = time.monotonic()
                late = [(m, self.processes[m]) for m, at in self.deadlines.items() if now > at and m in self.processes]
                for match_id, _ in late:
                    self.deadlines.pop(match_id, None)
            for match_id, proc in late:
                with self.state.lock:
                    record = self.state.modules.get("matches", {}).get(match_id)
                    if record is not None and record["instance"].get("report") is None:
                        record["instance"]["reason"] = "ceiling"
                        record["state"] = "abandoned"
                        self.persist()
                self.end(proc)

    def end(self, proc):
        """SIGTERM now, SIGKILL after REPORT_GRACE seconds if it is still there."""
        if proc.poll() is None:
            try:
                os.killpg(proc.pid, signal.SIGTERM)
            except (ProcessLookupError, PermissionError):
                pass
        threading.Timer(REPORT_GRACE, self.kill, args=(proc,)).start()

    @staticmethod
    def kill(proc):
        if proc.poll() is None:
            note_kill(getattr(proc, "reports", None), proc.pid)
            try:
                os.killpg(proc.pid, signal.SIGKILL)
            except (ProcessLookupError, PermissionError):
                pass

    def stop(self):
        """Kills every instance still running."""
        with self.lock:
            self.stopping = True
            processes = list(self.processes.values())
        for proc in processes:
            self.kill(proc)
        for proc in processes:
            try:
                proc.wait(5)
            except subprocess.TimeoutExpired:
                pass
