#!/usr/bin/env python3
"""Local game server for development and tests.

Speaks the HTTP API that the game's client uses (engine/net/game_server_client.hpp): device,
custom and Google authentication, session refresh, logout, the account, and named RPCs, whose
handlers live in modules (modules/*.py; each exports RPCS, a dict name -> handler(ctx, payload),
and may export ACTIONS, {(rpc, action): handler}, for actions of another module's RPC, CONTROLS,
and CAPABILITIES(state) -> fields it adds to the capabilities answer). Later features add a
module; nothing here knows what an RPC does. Beside them: the realtime endpoint (realtime.py:
GET /ws, the match relay), the launcher of server instances (launcher.py) and the storage
(storage.py). The matchmaker is modules/matchmaker.py.

Storage: everything but faults, the log and the test configuration lives in the SQLite file of
--db (default: a fresh file in a temporary folder), saved after every request and relay change,
so a double restarted on the same file keeps its accounts, sessions (the signing secret too),
pilots, queue tickets and matches.

Sessions are JWTs signed (HS256) with a secret made at start. Token claims: `tid` (the session),
`uid`, `usn`, `exp`, `vrs` (session variables: `qz_method` is "guest" for a device login and
"google" for a Google or ticket login). The account record carries the linked Google account's
`email`, taken from its ID token. A refresh token carries the same claims with its own
expiry; logout and `revoke` make both refuse with 401.

Test control (loopback only, no authentication: this server is never deployed):
  POST /__control {"op": "config", ...}      token_ttl, refresh_ttl, google, auth_policy,
                                             google_client_id, page_size, pilot_age, pilot_names
  POST /__control {"op": "fault", "path": prefix, "kind": "down"|"slow"|"refuse"|"conflict"|"answer",
                   "count": n (default 1, -1 for ever), "status": http status, "delay": seconds
                   (for "slow", and an "answer" that comes late),
                   "skip": n (that many matching requests pass first),
                   "payload": the RPC's answer instead of its handler's, for "answer",
                   "action": only an RPC call whose payload has this action}
  POST /__control {"op": "revoke", "uid": user}   every session of that user is refused from now
  POST /__control {"op": "clear_faults"} / {"op": "reset_log"}
  POST /__control {"op": <a module's CONTROLS op>, ...}   e.g. seeding an account's cloud pilots,
                                             the queue's policy ("queue", "queue_party")
  GET  /__log                                   the requests seen, oldest first
  GET  /__state                                 users, devices and module state

Malformed requests are refused with a JSON answer in the shape of every other refusal,
{"error", "message", "code": <gRPC status>}, never a dropped connection: 400 for a bad length, bad
JSON, a body that is not an object (an RPC's: not a JSON string holding an object) or a bad request
line; 411 for a chunked body; 413 for a body over MAX_BODY, before it is read; 408 for a
request's line and headers, or its body, that do not arrive whole within --read-timeout seconds
of their first byte, however slowly they trickle (headers that stall without a byte are
closed); 405 with `Allow` for a method other than GET and POST; 500 for a fault of the double itself. A refusal that leaves bytes
unread closes the connection, since they cannot be told from the next request.

The request log keeps no secret: tokens, keys, passwords, tickets and device ids are replaced by
"[redacted]" when a request is logged, in its query, its body and an RPC's payload text.

Run: server.py --port 0 [--db PATH] [--instance-command TEMPLATE] [--instance-ceiling SECONDS]  -> prints "LISTENING <port>"
once ready; stops on SIGTERM or stdin EOF with --stdin-lifeline, killing the instances it started.
The realtime endpoint needs Debian's python3-websockets; started by an interpreter that does not
see it (one earlier on PATH), the double runs itself again under Debian's /usr/bin/python3, in
the same process; without the package anywhere, GET /ws answers 503 and the rest serves.
Faults apply to GET /ws like to any route (a "refuse" fault refuses the upgrade).
"""

import argparse
import base64
import hashlib
import hmac
import importlib.util
import json
import os
import re
import secrets
import shutil
import signal
import socket
import sys
import tempfile
import threading
import time
import traceback
import urllib.parse
from http import HTTPStatus
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

DEBIAN_PYTHON = "/usr/bin/python3"
try:
    import websockets  # noqa: F401  (the realtime endpoint's; checked here, before anything starts)
    os.environ.pop("VELKSTRA_GAME_SERVER_REEXEC", None)  # the instances it starts begin afresh
except ImportError:
    if os.path.exists(DEBIAN_PYTHON) and os.path.realpath(sys.executable) != os.path.realpath(DEBIAN_PYTHON) \
            and not os.environ.get("VELKSTRA_GAME_SERVER_REEXEC"):
        os.environ["VELKSTRA_GAME_SERVER_REEXEC"] = "1"
        os.execv(DEBIAN_PYTHON, [DEBIAN_PYTHON] + sys.argv)
    websockets = None  # the HTTP side still serves; /ws answers 503

import launcher
import relay_probe
import storage
from strict_json import dumps, loads

realtime = None
if websockets is not None:
    import realtime

MAX_BODY = 256 * 1024
READ_TIMEOUT = 5.0  # seconds a request's headers and body may take to arrive (--read-timeout)
ALLOW = "GET, POST"
REDACTED = "[redacted]"


def b64url(data: bytes) -> str:
    return base64.urlsafe_b64encode(data).rstrip(b"=").decode()


def b64url_decode(text: str) -> bytes:
    return base64.urlsafe_b64decode(text + "=" * (-len(text) % 4))


class Refusal(Exception):
    """A request answered with an error. `close`: its body may be unread, the connection ends."""

    def __init__(self, status, code, message, close=False, headers=()):
        super().__init__(message)
        self.status, self.code, self.message = status, code, message
        self.close, self.headers = close, tuple(headers)


def parse_json(raw, refusal):
    try:
        return loads(raw)
    except (ValueError, RecursionError):
        raise Refusal(400, 3, refusal)


# Words of a field name that mark its value as a secret: a word of "refresh_token", "idToken",
# "server-key", "device_id"... (a plural counts as its word).
SECRET_WORDS = {"token", "password", "passwd", "passphrase", "secret", "key", "apikey", "ticket",
                "credential", "authorization", "cookie", "device", "deviceid"}
# A JWT (signed or not), wherever it stands, and an authorisation header's value, whatever field
# holds them.
JWT = re.compile(r"eyJ[A-Za-z0-9_-]+\.[A-Za-z0-9_-]*\.[A-Za-z0-9_-]*")
AUTHORIZATION = re.compile(r"\s*(Bearer|Basic)\s+\S+\s*")


def secret_name(name):
    words = re.split(r"[^a-z0-9]+", re.sub(r"([a-z0-9])([A-Z])", r"\1_\2", str(name)).lower())
    return any(w in SECRET_WORDS or (w.endswith("s") and w[:-1] in SECRET_WORDS) for w in words)


def redact(value, secret_keys=()):
    """A copy of `value` without secrets: fields named as secrets (or in `secret_keys`) and
    token-shaped texts become REDACTED; empty values stay as they are (they hide nothing)."""
    if isinstance(value, dict):
        return {k: (REDACTED if v not in ("", None) else v) if (k in secret_keys or secret_name(k)) else redact(v)
                for k, v in value.items()}
    if isinstance(value, list):
        return [redact(v) for v in value]
    if isinstance(value, str):
        return REDACTED if AUTHORIZATION.fullmatch(value) else JWT.sub(REDACTED, value)
    return value


def redact_payload(text):
    """An RPC's payload text without secrets; the text itself when it holds none."""
    try:
        payload = loads(text)
    except (ValueError, RecursionError):
        return redact(text)  # refused later; what shows no secret is kept as sent
    clean = redact(payload)
    return text if clean == payload else json.dumps(clean, separators=(",", ":"), ensure_ascii=False)


def rpc_action(path, body):
    """The `action` of an RPC call's payload (a JSON string holding an object), else None."""
    if not path.startswith("/v2/rpc/") or not isinstance(body, str):
        return None
    try:
        payload = loads(body)
    except (ValueError, RecursionError):
        return None
    action = payload.get("action") if isinstance(payload, dict) else None
    return action if isinstance(action, str) else None


def log_entry(method, path, query, body):
    """The request as the log keeps it. An authentication's `id` is the device's (or a custom
    login's) credential."""
    secret_keys = ("id",) if path.startswith("/v2/account/authenticate/") else ()
    return {"method": method, "path": path, "query": redact({k: v[0] for k, v in query.items()}),
            "body": redact_payload(body) if isinstance(body, str) else redact(body, secret_keys),
            "at": time.time()}


class State:
    def __init__(self):
        self.lock = threading.RLock()
        self.secret = secrets.token_bytes(32)
        self.config = {
            "token_ttl": 3600, "refresh_ttl": 7 * 24 * 3600, "google": True,
            "auth_policy": "guest-google-v2", "google_client_id": "local-client.apps.test",
            "page_size": 50, "pilot_age": 1, "pilot_names": True,
        }
        self.users = {}        # uid -> {"id", "username", "google_id", "devices": [...]}
        self.devices = {}      # device id -> uid
        self.customs = {}      # custom id -> uid
        self.googles = {}      # google subject -> uid
        self.tickets = {}      # one-time custom login ticket -> uid
        self.nonces = {}       # nonce -> intent
        self.revoked = set()   # session ids (tid)
        self.revoked_before = {}  # uid -> time: sessions issued before are refused
        self.faults = []
        self.log = []
        self.modules = {}      # per-module state, keyed by module name
        self.pending_launches = []  # matches assigned during this request, for the launcher
        self.storage = None

    def persist(self):
        """Saves the state (under its lock); a double without a file keeps it in memory."""
        if self.storage is not None:
            self.storage.save(self)

    def new_user(self):
        uid = secrets.token_hex(16)
        uid = "-".join([uid[:8], uid[8:12], uid[12:16], uid[16:20], uid[20:]])
        self.users[uid] = {"id": uid, "username": "u" + secrets.token_hex(5), "google_id": "", "email": "",
                           "devices": []}
        return uid

    def sign(self, claims):
        head = b64url(json.dumps({"alg": "HS256", "typ": "JWT"}).encode())
        body = b64url(json.dumps(claims, separators=(",", ":")).encode())
        sig = hmac.new(self.secret, f"{head}.{body}".encode(), hashlib.sha256).digest()
        return f"{head}.{body}.{b64url(sig)}"

    def verify(self, token, kind):
        try:
            head, body, sig = token.split(".")
            expected = hmac.new(self.secret, f"{head}.{body}".encode(), hashlib.sha256).digest()
            if not hmac.compare_digest(expected, b64url_decode(sig)):
                raise ValueError
            claims = json.loads(b64url_decode(body))
        except Exception:
            raise Refusal(401, 16, "invalid token")
        if claims.get("knd") != kind or claims.get("exp", 0) <= time.time():
            raise Refusal(401, 16, "token expired")
        if claims.get("tid") in self.revoked or claims.get("iat", 0) < self.revoked_before.get(claims.get("uid"), 0):
            raise Refusal(401, 16, "session revoked")
        if claims.get("uid") not in self.users:
            raise Refusal(401, 16, "no such user")
        return claims

    def issue(self, uid, method, created):
        now = time.time()
        tid = secrets.token_hex(8)
        user = self.users[uid]
        base = {"tid": tid, "uid": uid, "usn": user["username"], "vrs": {"qz_method": method}, "iat": now}
        token = self.sign(dict(base, knd="token", exp=int(now + self.config["token_ttl"])))
        refresh = self.sign(dict(base, knd="refresh", exp=int(now + self.config["refresh_ttl"])))
        return {"token": token, "refresh_token": refresh, "created": created}


STATE = State()
MODULES = {}  # rpc name -> handler
CONTROLS = {}  # control op -> handler(state, body): a module's own test set-up
ACTIONS = {}  # (rpc name, action) -> handler: an action that another module serves
CAPABILITY_PARTS = []  # state -> fields of the capabilities answer
RELAY = None
LAUNCHER = None


def load_modules():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "modules")
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".py") or name.startswith("_"):
            continue
        found = importlib.util.spec_from_file_location("gs_" + name[:-3], os.path.join(folder, name))
        module = importlib.util.module_from_spec(found)
        found.loader.exec_module(module)
        MODULES.update(getattr(module, "RPCS", {}))
        CONTROLS.update(getattr(module, "CONTROLS", {}))
        ACTIONS.update(getattr(module, "ACTIONS", {}))
        if hasattr(module, "CAPABILITIES"):
            CAPABILITY_PARTS.append(module.CAPABILITIES)


class Context:
    """What an RPC handler gets: the caller's claims and the server state (held under its lock)."""

    def __init__(self, claims):
        self.claims = claims
        self.uid = claims["uid"]
        self.state = STATE

    def store(self, module):
        return STATE.modules.setdefault(module, {})

    def capabilities(self):
        """What the other modules add to the capabilities answer; records two modules add under
        one key (such as "social") are merged."""
        fields = {}
        for part in CAPABILITY_PARTS:
            for key, value in part(STATE).items():
                if isinstance(value, dict) and isinstance(fields.get(key), dict):
                    fields[key] = {**fields[key], **value}
                else:
                    fields[key] = value
        return fields


def google_subject(token):
    """The local server trusts unsigned test ID tokens: {sub, email, nonce} in the middle part."""
    try:
        parts = token.split(".")
        claims = json.loads(b64url_decode(parts[1]))
        sub = claims.get("sub")
        if isinstance(sub, str) and sub:
            return claims
    except Exception:
        pass
    raise Refusal(401, 16, "invalid google token")


MAX_HEADER_LINE = 65536
MAX_HEADERS = 100


class Headers:
    """A request's header fields in their order; names match whatever their case."""

    def __init__(self, fields):
        self.fields = fields

    def get(self, name, default=None):
        name = name.lower()
        return next((v for k, v in self.fields if k.lower() == name), default)

    def get_all(self, name, default=None):
        name = name.lower()
        found = [v for k, v in self.fields if k.lower() == name]
        return found if found else default

    def __contains__(self, name):
        return self.get(name) is not None

    def __getitem__(self, name):
        return self.get(name)

    def items(self):
        return list(self.fields)


class HeadDeadlines:
    """The requests whose line and headers are still arriving, each with its deadline; one
    thread ends those that pass it."""

    def __init__(self):
        self.lock = threading.Lock()
        self.pending = {}  # handler -> deadline
        self.thread = None

    def watch(self, handler):
        with self.lock:
            self.pending[handler] = time.monotonic() + READ_TIMEOUT
            if self.thread is None:
                self.thread = threading.Thread(target=self.run, daemon=True)
                self.thread.start()

    def forget(self, handler):
        with self.lock:
            self.pending.pop(handler, None)

    def run(self):
        while True:
            time.sleep(min(0.1, READ_TIMEOUT / 4))
            now = time.monotonic()
            with self.lock:
                late = [h for h, deadline in self.pending.items() if deadline <= now]
                for handler in late:
                    del self.pending[handler]
            for handler in late:
                handler.expire_head()


HEADS = HeadDeadlines()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    # A request line without a version still gets a status line (HTTP/0.9 answers would not).
    default_request_version = "HTTP/1.0"
    body_unread = False  # bytes of the current request may still wait on the socket
    # A reply leaves in one write, flushed at the end of its request (handle_one_request).
    wbufsize = -1

    def log_message(self, *args):
        pass

    def setup(self):
        super().setup()
        # Replies leave in pieces (status and headers, then the body): with Nagle's algorithm the
        # second waits for the client's delayed acknowledgement, some 40 ms per request.
        self.connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)

    def reply(self, status, value, close=False, headers=()):
        data = dumps(value).encode()
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        for name, text in headers:
            self.send_header(name, text)
        if close:
            self.send_header("Connection", "close")
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(data)

    def refuse(self, r):
        self.reply(r.status, {"error": r.message, "message": r.message, "code": r.code}, r.close, r.headers)
        if r.close and self.body_unread:
            self.linger()

    def linger(self):
        """Ends a connection whose request was not read to its end: stop writing, then read and drop
        what the client still sends (for a bounded time and amount), so that closing does not reset
        the connection before the client has read the refusal."""
        try:
            self.wfile.flush()
            self.connection.shutdown(socket.SHUT_WR)
            deadline, budget = time.monotonic() + READ_TIMEOUT, 64 * MAX_BODY
            while budget > 0 and time.monotonic() < deadline:
                self.connection.settimeout(max(0.01, deadline - time.monotonic()))
                chunk = self.connection.recv(65536)
                if not chunk:
                    break
                budget -= len(chunk)
        except OSError:
            pass
        self.body_unread = False

    # The standard library's own refusals (a bad request line, headers too long, a method with no
    # do_ handler) in the same JSON shape.
    def send_error(self, code, message=None, explain=None):
        self.body_unread = True  # whatever follows on the socket was not read
        if getattr(self, "head_expired", False):
            # The head was cut short by its deadline: what the parser makes of it is no request.
            self.body_unread = False
            return self.refuse(Refusal(408, 4, "request timed out", close=True))
        if code == HTTPStatus.NOT_IMPLEMENTED:
            return self.refuse(Refusal(405, 12, "method not allowed", close=True, headers=(("Allow", ALLOW),)))
        try:
            text = HTTPStatus(code).phrase.lower()
        except ValueError:
            text = "bad request"
        self.refuse(Refusal(code, 3, text, close=True))

    def handle_one_request(self):
        # Between requests a kept-alive connection waits as long as its client likes; from the
        # request's first byte, its line and headers must arrive whole within READ_TIMEOUT
        # (a socket time-out alone would let a client send a byte a second for ever).
        self.connection.settimeout(None)
        self.body_unread = False
        self.head_expired = False
        try:
            if not self.rfile.peek(1):
                self.close_connection = True
                return
        except OSError:
            self.close_connection = True
            return
        HEADS.watch(self)
        self.connection.settimeout(READ_TIMEOUT)
        try:
            super().handle_one_request()
        finally:
            HEADS.forget(self)

    def expire_head(self):
        """The head took too long (HEADS's thread): what is still to be read ends here, so the
        waiting read returns and the request is refused with 408."""
        self.head_expired = True
        try:
            self.connection.shutdown(socket.SHUT_RD)
        except OSError:
            pass

    def parse_request(self):
        # Once a request has begun, its headers and body must arrive within READ_TIMEOUT.
        self.connection.settimeout(READ_TIMEOUT)
        self.body_unread = True
        parsed = self.parse_head()
        HEADS.forget(self)
        if parsed and self.head_expired:
            self.send_error(HTTPStatus.REQUEST_TIMEOUT)
            return False
        return parsed

    def parse_head(self):
        """The standard library's parse_request, with the headers read by read_headers: its
        e-mail parser took a fifth of a request's time. False once a refusal is sent."""
        self.command = None
        self.request_version = version = self.default_request_version
        self.close_connection = True
        self.requestline = requestline = str(self.raw_requestline, "iso-8859-1").rstrip("\r\n")
        words = requestline.split()
        if not words:
            return False
        if len(words) >= 3:
            version = words[-1]
            try:
                if not version.startswith("HTTP/"):
                    raise ValueError
                major, minor = version.split("/", 1)[1].split(".")
                number = int(major), int(minor)
            except ValueError:
                self.send_error(HTTPStatus.BAD_REQUEST)
                return False
            if number >= (1, 1):
                self.close_connection = False
            if number >= (2, 0):
                self.send_error(HTTPStatus.HTTP_VERSION_NOT_SUPPORTED)
                return False
            self.request_version = version
        if not 2 <= len(words) <= 3:
            self.send_error(HTTPStatus.BAD_REQUEST)
            return False
        self.command, self.path = words[:2]
        if len(words) == 2:
            self.close_connection = True
            if self.command != "GET":
                self.send_error(HTTPStatus.BAD_REQUEST)
                return False
        if self.path.startswith("//"):
            self.path = "/" + self.path.lstrip("/")
        try:
            self.headers = self.read_headers()
        except ValueError:
            self.send_error(HTTPStatus.REQUEST_HEADER_FIELDS_TOO_LARGE)
            return False
        connection = self.headers.get("Connection", "").lower()
        if connection == "close":
            self.close_connection = True
        elif connection == "keep-alive":
            self.close_connection = False
        if self.headers.get("Expect", "").lower() == "100-continue" and self.request_version >= "HTTP/1.1":
            return self.handle_expect_100()
        return True

    def read_headers(self):
        """The header lines up to the empty one; ValueError past MAX_HEADER_LINE bytes a line or
        MAX_HEADERS lines."""
        fields = []
        while True:
            line = self.rfile.readline(MAX_HEADER_LINE + 1)
            if len(line) > MAX_HEADER_LINE:
                raise ValueError("header line too long")
            if line in (b"\r\n", b"\n", b""):
                return Headers(fields)
            if len(fields) >= MAX_HEADERS:
                raise ValueError("too many headers")
            text = str(line, "iso-8859-1").rstrip("\r\n")
            if text[:1] in (" ", "\t") and fields:  # a folded line continues the field before it
                fields[-1] = (fields[-1][0], fields[-1][1] + " " + text.strip())
                continue
            name, colon, value = text.partition(":")
            if colon:
                fields.append((name, value.strip()))

    def handle_expect_100(self):
        # A client that waits for leave to send its body is refused before it sends it.
        try:
            self.body_length()
        except Refusal as r:
            self.refuse(r)
            return False
        return super().handle_expect_100()

    def body_length(self):
        if "Transfer-Encoding" in self.headers:
            raise Refusal(411, 3, "content length required", close=True)
        values = {v.strip() for v in self.headers.get_all("Content-Length", [])}
        if not values:
            return 0
        text = values.pop()
        if values or not re.fullmatch(r"[0-9]+", text):
            raise Refusal(400, 3, "invalid content length", close=True)
        if len(text) > 9 or int(text) > MAX_BODY:
            raise Refusal(413, 3, "body too large", close=True)
        return int(text)

    def read_body(self):
        """The request's body, read to its Content-Length within READ_TIMEOUT."""
        left = self.body_length()
        deadline, parts = time.monotonic() + READ_TIMEOUT, []
        try:
            while left > 0:
                if time.monotonic() >= deadline:
                    raise TimeoutError
                self.connection.settimeout(max(0.01, deadline - time.monotonic()))
                chunk = self.rfile.read1(left)
                if not chunk:
                    raise Refusal(400, 3, "incomplete body", close=True)
                parts.append(chunk)
                left -= len(chunk)
        except TimeoutError:
            # The client stalls: answer and close, nothing more is worth waiting for.
            self.body_unread = False
            raise Refusal(408, 4, "request timed out", close=True)
        self.body_unread = False
        return b"".join(parts)

    @staticmethod
    def parse_body(path, raw):
        """The body as its route takes it: an object, an RPC's payload text, {} when empty."""
        if not raw:
            return {}
        body = parse_json(raw, "malformed json")
        if path.startswith("/v2/rpc/"):
            if not isinstance(body, str):
                raise Refusal(400, 3, "body is not a json string")
        elif not isinstance(body, dict):
            raise Refusal(400, 3, "body is not a json object")
        return body

    def fault_for(self, path, action=None):
        with STATE.lock:
            for fault in STATE.faults:
                # A fault naming an RPC's action leaves that RPC's other actions alone: the
                # services' background calls share the RPC with the request a test scripts.
                if "action" in fault and fault["action"] != action:
                    continue
                if path.startswith(fault["path"]) and fault.get("count", 1) != 0:
                    if fault.get("skip", 0) > 0:
                        fault["skip"] -= 1
                        continue
                    if fault.get("count", 1) > 0:
                        fault["count"] = fault.get("count", 1) - 1
                    return dict(fault)
        return None

    def do_GET(self):
        self.handle_any("GET")

    def do_POST(self):
        self.handle_any("POST")

    def handle_any(self, method):
        try:
            try:
                url = urllib.parse.urlsplit(self.path)
                path, query = url.path, urllib.parse.parse_qs(url.query)
            except ValueError:
                raise Refusal(400, 3, "invalid path")
            # A GET's body is read too (and dropped): left unread it would pass for the next request.
            raw = self.read_body()
            body = self.parse_body(path, raw) if method == "POST" else {}
            if path.startswith("/__"):
                return self.control(method, path, body)
            with STATE.lock:
                STATE.log.append(log_entry(method, path, query, body))
            fault = self.fault_for(path, rpc_action(path, body))
            if fault:
                kind = fault.get("kind")
                if kind == "down":
                    self.close_connection = True
                    self.connection.shutdown(2)
                    return
                # A scripted answer may come late too, so a test can watch what stands meanwhile.
                if kind == "slow" or (kind == "answer" and "delay" in fault):
                    time.sleep(float(fault.get("delay", 3)))
                if kind == "refuse":
                    status = int(fault.get("status", 500))
                    return self.reply(status, {"error": "refused", "message": "refused", "code": 13 if status >= 500 else 7})
            if method == "GET" and path == "/ws":
                return self.realtime(query)
            with STATE.lock:
                try:
                    status, value = self.route(method, path, query, body, fault)
                finally:
                    STATE.persist()
            self.launch_pending()
            self.reply(status, value)
        except Refusal as r:
            self.refuse(r)
        except (BrokenPipeError, ConnectionResetError):
            pass
        except Exception:
            # A fault of the double (a module's, a test set-up's) is its answer, not a dropped connection.
            traceback.print_exc()
            try:
                self.refuse(Refusal(500, 13, "internal error", close=True))
            except OSError:
                pass

    def realtime(self, query):
        """The WebSocket of a session (realtime.py); its token is checked before the upgrade."""
        if RELAY is None:
            raise Refusal(503, 14, "realtime unavailable: python3-websockets is not installed")
        if "websocket" not in self.headers.get("Upgrade", "").lower():
            raise Refusal(400, 3, "websocket upgrade required")
        with STATE.lock:
            claims = STATE.verify(query.get("token", [""])[0], "token")
        self.close_connection = True
        RELAY.serve(self, claims)

    @staticmethod
    def launch_pending():
        with STATE.lock:
            pending, STATE.pending_launches = STATE.pending_launches, []
        for match_id in pending:
            if LAUNCHER is not None:
                LAUNCHER.launch(match_id)

    def bearer(self):
        auth = self.headers.get("Authorization", "")
        if not auth.startswith("Bearer "):
            raise Refusal(401, 16, "missing token")
        return STATE.verify(auth[len("Bearer "):], "token")

    def basic(self):
        auth = self.headers.get("Authorization", "")
        expected = "Basic " + base64.b64encode((SERVER_KEY + ":").encode()).decode()
        if not hmac.compare_digest(auth.encode(), expected.encode()):
            raise Refusal(401, 16, "bad server key")

    def route(self, method, path, query, body, fault):
        create = query.get("create", ["true"])[0] == "true"
        if method == "POST" and path.startswith("/v2/account/authenticate/"):
            self.basic()
            kind = path[len("/v2/account/authenticate/"):]
            return 200, self.authenticate(kind, body, create)
        if method == "POST" and path == "/v2/account/session/refresh":
            self.basic()
            claims = STATE.verify(str(body.get("token", "")), "refresh")
            return 200, STATE.issue(claims["uid"], claims["vrs"].get("qz_method", "guest"), False)
        if method == "POST" and path == "/v2/session/logout":
            claims = self.bearer()
            STATE.revoked.add(claims["tid"])
            return 200, {}
        if method == "GET" and path == "/v2/account":
            claims = self.bearer()
            user = STATE.users[claims["uid"]]
            # The address of the linked Google account, as the ID token verified it.
            return 200, {"user": {k: user[k] for k in ("id", "username", "google_id", "email")}}
        if method == "POST" and path.startswith("/v2/rpc/"):
            claims = self.bearer()
            name = path[len("/v2/rpc/"):]
            handler = MODULES.get(name)
            payload = parse_json(body, "malformed payload") if isinstance(body, str) and body else {}
            if not isinstance(payload, dict):
                raise Refusal(400, 3, "payload is not a json object")
            action = payload.get("action")
            handler = ACTIONS.get((name, action), handler) if isinstance(action, str) else handler
            if handler is None:
                raise Refusal(404, 5, "rpc not found")
            ctx = Context(claims)
            ctx.fault = fault
            if fault and fault.get("kind") == "answer":
                answer = fault.get("payload")  # a scripted reply, damaged or hostile on purpose
            else:
                answer = handler(ctx, payload)
            return 200, {"id": name, "payload": dumps(answer)}
        raise Refusal(404, 5, "not found")

    def authenticate(self, kind, body, create):
        if kind == "device" or kind == "custom":
            ident = body.get("id")
            if not isinstance(ident, str) or not (10 <= len(ident) <= 128):
                raise Refusal(400, 3, "invalid id")
            table = STATE.devices if kind == "device" else STATE.customs
            if kind == "custom" and ident in STATE.tickets:
                uid = STATE.tickets.pop(ident)
                return STATE.issue(uid, "google", False)
            uid = table.get(ident)
            created = False
            if uid is None:
                if not create:
                    raise Refusal(404, 5, "user not found")
                uid, created = STATE.new_user(), True
                table[ident] = uid
            return STATE.issue(uid, "guest", created)
        if kind == "google":
            claims = google_subject(str(body.get("token", "")))
            uid, created = STATE.googles.get(claims["sub"]), False
            if uid is None:
                if not create:
                    raise Refusal(404, 5, "user not found")
                uid, created = STATE.new_user(), True
                STATE.googles[claims["sub"]] = uid
                STATE.users[uid]["google_id"] = claims["sub"]
            STATE.users[uid]["email"] = str(claims.get("email", ""))
            return STATE.issue(uid, "google", created)
        raise Refusal(404, 5, "not found")

    def control(self, method, path, body):
        try:
            self.control_op(method, path, body)
        finally:
            with STATE.lock:
                STATE.persist()
            self.launch_pending()

    def control_op(self, method, path, body):
        with STATE.lock:
            if path == "/__log":
                return self.reply(200, STATE.log)
            if path == "/__state":
                return self.reply(200, {"users": STATE.users, "devices": STATE.devices,
                                        "modules": STATE.modules, "config": STATE.config})
            op = body.get("op")
            if op == "config":
                for key, value in body.items():
                    if key in STATE.config:
                        STATE.config[key] = value
            elif op == "fault":
                STATE.faults.append({k: body[k] for k in ("path", "action", "kind", "count", "status", "delay", "skip", "payload") if k in body})
            elif op == "clear_faults":
                STATE.faults.clear()
            elif op == "revoke":
                STATE.revoked_before[body.get("uid")] = time.time() + 1
            elif op == "reset_log":
                STATE.log.clear()
            elif op in CONTROLS:
                return self.reply(200, CONTROLS[op](STATE, body))
            else:
                return self.reply(400, {"error": "unknown op"})
            return self.reply(200, {"ok": True})


SERVER_KEY = ""


class Server(ThreadingHTTPServer):
    # Hundreds of clients connect at once in tests (a WebSocket each): the standard backlog of 5
    # leaves the rest to retry their handshake after a second, then three, until they time out.
    request_queue_size = 1024


def main():
    global SERVER_KEY, READ_TIMEOUT, RELAY, LAUNCHER
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=7350)
    # Loopback unless a test host that the double serves from its own network namespace says
    # otherwise (the instances it launches still reach it on loopback).
    parser.add_argument("--host", default="127.0.0.1", help="the address to listen on")
    parser.add_argument("--server-key", default=os.environ.get("VELKSTRA_SERVER_KEY", "0" * 64))
    parser.add_argument("--stdin-lifeline", action="store_true", help="stop when stdin closes")
    parser.add_argument("--read-timeout", type=float, default=READ_TIMEOUT,
                        help="seconds a request's headers and body may take to arrive")
    parser.add_argument("--db", help="the SQLite file of the state (default: a new one in a temporary folder)")
    parser.add_argument("--instance-ceiling", type=float, default=launcher.MAX_CEILING,
                        help="seconds an instance may run without reporting, at most")
    parser.add_argument("--instance-command", default="",
                        help="template of the command that starts a match's server instance")
    args = parser.parse_args()
    SERVER_KEY = args.server_key
    READ_TIMEOUT = max(0.05, args.read_timeout)
    load_modules()
    scratch = None if args.db else tempfile.mkdtemp(prefix="velkstra-game-server-")
    path = args.db or os.path.join(scratch, "state.sqlite")
    with STATE.lock:
        STATE.storage = storage.Storage(path)
        STATE.storage.load(STATE)
        STATE.persist()  # a new file holds the secret from the start
    RELAY = realtime.Relay(STATE, STATE.persist) if realtime else None
    if RELAY is not None:
        CONTROLS.update(relay_probe.controls(RELAY))
    server = Server((args.host, args.port), Handler)
    server.daemon_threads = True
    LAUNCHER = launcher.Launcher(args.instance_command, server.server_address[1], SERVER_KEY, STATE, STATE.persist,
                                 args.instance_ceiling)

    def stop(*_):
        threading.Thread(target=server.shutdown, daemon=True).start()

    signal.signal(signal.SIGTERM, stop)
    print(f"LISTENING {server.server_address[1]}", flush=True)
    if args.stdin_lifeline:
        def watch():
            sys.stdin.read()
            stop()
        threading.Thread(target=watch, daemon=True).start()
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        LAUNCHER.stop()
        if RELAY is not None:
            RELAY.close_all()
        with STATE.lock:
            STATE.persist()
            STATE.storage.close()
        if scratch:
            shutil.rmtree(scratch, ignore_errors=True)  # a file of its own dies with the run


if __name__ == "__main__":
    main()
