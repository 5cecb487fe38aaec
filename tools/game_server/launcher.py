"""The launcher of server instances: one process per assigned match.

The command is a template (--instance-command, split like a shell line; "{port}" becomes the
double's HTTP port and "{match_id}" the match's id), e.g.
    velkstra --server --job=- --qz-global-local={port}
Each instance gets:
  - its `WorkerJob` as one line of JSON on standard input, which is then closed:
    {"id", "mode", "build", "rules", "match_id", "worker_token", "options", "players", "weekly"?};
  - in its environment QZ_WORKER_DEVICE_ID (a device identity of its own, under which it
    authenticates) and VELKSTRA_SERVER_KEY (the double's server key).
Its report is its terminal line on standard output, a JSON object (the King final result, a mode
session's, or {"abandoned": true}), recorded in the match record as `instance.report` (the match
then "finished" or "abandoned") with the exit status; the instance has REPORT_GRACE seconds to
exit after it, then it is killed. A last line that is not a JSON object is kept as text under
`instance.malformed`. Lines are read
up to MAX_LINE bytes each. Without a command nothing starts (a test joins as the worker itself).
Every instance runs in a process group of its own, killed when the double stops.
"""

import json
import os
import secrets
import shlex
import signal
import subprocess
import threading
import time

MAX_LINE = 65536
REPORT_GRACE = 5.0  # seconds an instance may take to exit after its report


class Launcher:
    def __init__(self, template, port, server_key, state, persist):
        self.template, self.port, self.server_key = template, port, server_key
        self.state, self.persist = state, persist
        self.processes = {}  # match id -> Popen
        self.lock = threading.Lock()
        self.stopping = False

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
            record["instance"] = {"device": device, "started": time.time(), "pid": 0, "exit": None, "report": None}
        env = dict(os.environ, QZ_WORKER_DEVICE_ID=device, VELKSTRA_SERVER_KEY=self.server_key)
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
            self.processes[match_id] = proc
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
        last = b""
        while True:
            line = proc.stdout.readline(MAX_LINE)
            if not line:
                break
            if line.strip():
                last = line.strip()
                if self.record(match_id, last, None):
                    # The report is in: the instance has REPORT_GRACE seconds left to exit.
                    threading.Timer(REPORT_GRACE, self.kill, args=(proc,)).start()
        code = proc.wait()
        with self.lock:
            self.processes.pop(match_id, None)
        self.record(match_id, last, code)

    def record(self, match_id, last, code):
        """Keeps the instance's report line (and its exit status once it is known); true when
        the line is a report."""
        try:
            report = json.loads(last.decode("utf-8")) if last else None
        except (UnicodeDecodeError, ValueError, RecursionError):
            report = None
        with self.state.lock:
            record = self.state.modules.get("matches", {}).get(match_id)
            if record is None:
                return False
            instance = record["instance"]
            if code is not None:
                instance["exit"] = code
            if isinstance(report, dict):
                instance["report"] = report
                instance.pop("malformed", None)
                record["state"] = "abandoned" if report.get("abandoned") is True else "finished"
            elif last and code is not None:
                instance["malformed"] = last.decode("utf-8", "replace")[:1024]
            self.persist()
        return isinstance(report, dict)

    @staticmethod
    def kill(proc):
        if proc.poll() is None:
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
