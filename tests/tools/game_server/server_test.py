#!/usr/bin/env python3
"""Loopback tests of the local game server's refusals: raw requests over a socket, each bounded
in time, expecting a JSON answer (or a clean close) rather than a dropped connection, and a
request log that keeps no secret.

Run: server_test.py [path to server.py]   (CTest passes it; the default is the source tree's)
"""

import base64
import json
import os
import select
import socket
import subprocess
import sys
import time
import unittest

SERVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools", "game_server", "server.py")
KEY = "5e" * 32
READ_TIMEOUT = 0.5
IO_LIMIT = 5.0  # no exchange of these tests may take longer


class Reply:
    def __init__(self, status, headers, body):
        self.status, self.headers, self.body = status, headers, body

    def json(self):
        return json.loads(self.body)


def read_reply(sock, deadline):
    """One answer from `sock` (None when the server closed without answering)."""
    data = b""
    while b"\r\n\r\n" not in data:
        sock.settimeout(max(0.01, deadline - time.monotonic()))
        chunk = sock.recv(65536)
        if not chunk:
            return None if not data else Reply(0, {}, data)
        data += chunk
    head, _, rest = data.partition(b"\r\n\r\n")
    lines = head.decode("latin-1").split("\r\n")
    status = int(lines[0].split()[1])
    headers = {k.strip().lower(): v.strip() for k, _, v in (line.partition(":") for line in lines[1:])}
    length = int(headers.get("content-length", "0"))
    while len(rest) < length:
        sock.settimeout(max(0.01, deadline - time.monotonic()))
        chunk = sock.recv(65536)
        if not chunk:
            break
        rest += chunk
    return Reply(status, headers, rest[:length])


def closed_after(sock, deadline):
    """True when the server ends the connection (EOF or reset) before the deadline."""
    try:
        while True:
            sock.settimeout(max(0.01, deadline - time.monotonic()))
            if not sock.recv(65536):
                return True
    except ConnectionResetError:
        return True
    except socket.timeout:
        return False


class LocalServerCase(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.proc = subprocess.Popen(
            [sys.executable, SERVER, "--port", "0", "--stdin-lifeline", "--server-key", KEY,
             "--read-timeout", str(READ_TIMEOUT)],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        ready, _, _ = select.select([cls.proc.stdout], [], [], 10)
        line = cls.proc.stdout.readline().decode() if ready else ""
        if not line.startswith("LISTENING "):
            cls.stop()
            raise RuntimeError("the local game server did not start: " + line)
        cls.port = int(line.split()[1])
        cls.token = cls.call("POST", "/v2/account/authenticate/device?create=true",
                             {"id": "d" * 64}, basic=True).json()["token"]

    @classmethod
    def tearDownClass(cls):
        cls.stop()

    @classmethod
    def stop(cls):
        cls.proc.stdin.close()
        try:
            cls.proc.wait(5)
        except subprocess.TimeoutExpired:
            cls.proc.kill()
            cls.proc.wait()
        cls.proc.stdout.close()
        cls.proc.stderr.close()

    @classmethod
    def connect(cls):
        return socket.create_connection(("127.0.0.1", cls.port), timeout=IO_LIMIT)

    @classmethod
    def exchange(cls, raw):
        with cls.connect() as sock:
            sock.sendall(raw)
            return read_reply(sock, time.monotonic() + IO_LIMIT)

    @classmethod
    def call(cls, method, path, body=None, basic=False, bearer=None):
        data = b"" if body is None else json.dumps(body).encode()
        auth = ""
        if basic:
            auth = "Authorization: Basic " + base64.b64encode((KEY + ":").encode()).decode() + "\r\n"
        elif bearer:
            auth = f"Authorization: Bearer {bearer}\r\n"
        head = f"{method} {path} HTTP/1.1\r\nHost: 127.0.0.1\r\n{auth}Content-Length: {len(data)}\r\n\r\n"
        return cls.exchange(head.encode() + data)

    def rpc_request(self, body_text):
        data = body_text.encode()
        return (f"POST /v2/rpc/qz_online HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer {self.token}\r\n"
                f"Content-Length: {len(data)}\r\n\r\n").encode() + data

    def assert_refusal(self, reply, status, message):
        self.assertIsNotNone(reply, "the server closed without answering")
        self.assertEqual(reply.status, status, reply.body)
        self.assertEqual(reply.headers.get("content-type"), "application/json")
        body = reply.json()
        self.assertEqual(body.get("message"), message)
        self.assertEqual(body.get("error"), message)
        self.assertIsInstance(body.get("code"), int)

    def assert_still_serving(self):
        self.assertEqual(self.call("GET", "/__state").status, 200, "the server still answers")


def post(path, body, length=None, extra=""):
    data = body if isinstance(body, bytes) else body.encode()
    size = len(data) if length is None else length
    return f"POST {path} HTTP/1.1\r\nHost: x\r\n{extra}Content-Length: {size}\r\n\r\n".encode() + data


class MalformedRequests(LocalServerCase):
    def test_each_malformed_request_gets_a_json_refusal(self):
        device = "/v2/account/authenticate/device"
        cases = [
            ("length not a number", post(device, "{}", length="abc"), 400, "invalid content length"),
            ("negative length", post(device, "{}", length="-2"), 400, "invalid content length"),
            ("two lengths that differ", post(device, "{}", extra="Content-Length: 7\r\n"), 400, "invalid content length"),
            ("body not json", post(device, "{id: 1}"), 400, "malformed json"),
            ("body not utf-8", post(device, b'{"id": "\xff\xfe"}'), 400, "malformed json"),
            ("body with NaN", post(device, '{"id": NaN}'), 400, "malformed json"),
            ("body with a number beyond a double", post(device, '{"id": "' + "d" * 64 + '", "n": 1e400}'), 400,
             "malformed json"),
            ("body a list", post(device, '["' + "d" * 64 + '"]'), 400, "body is not a json object"),
            ("body a text", post(device, '"' + "d" * 64 + '"'), 400, "body is not a json object"),
            ("body null", post("/v2/account/session/refresh", "null"), 400, "body is not a json object"),
            ("control body a list", post("/__control", '[{"op": "reset_log"}]'), 400, "body is not a json object"),
            ("rpc body an object", self.rpc_request('{"action": "list"}'), 400, "body is not a json string"),
            ("rpc payload a list", self.rpc_request(json.dumps('[1, 2]')), 400, "payload is not a json object"),
            ("rpc payload a number", self.rpc_request(json.dumps("7")), 400, "payload is not a json object"),
            ("rpc payload not json", self.rpc_request(json.dumps("{action: list}")), 400, "malformed payload"),
            ("rpc payload with a number beyond a double", self.rpc_request(json.dumps('{"action": "list", "n": -1E309}')),
             400, "malformed payload"),
            ("length over the limit, no body sent", post(device, "", length=10 ** 6), 413, "body too large"),
            ("length of 5000 digits", post(device, "", length="9" * 5000), 413, "body too large"),
            ("body far over the limit, all sent", post(device, "x" * (4 << 20)), 413, "body too large"),
            ("chunked body", b"POST /v2/account HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n",
             411, "content length required"),
            ("refused before the body is sent", post(device, "", length=10 ** 6, extra="Expect: 100-continue\r\n"),
             413, "body too large"),
            ("request line not http", b"GARBAGE\r\n\r\n", 400, "bad request"),
            ("path that does not parse", post("http://[::1/v2/account", "{}"), 400, "invalid path"),
        ]
        for name, raw, status, message in cases:
            with self.subTest(name):
                started = time.monotonic()
                self.assert_refusal(self.exchange(raw), status, message)
                self.assertLess(time.monotonic() - started, IO_LIMIT)
        self.assert_still_serving()

    def test_a_refusal_that_leaves_bytes_unread_ends_the_connection(self):
        # The rest of an unread body must not be taken for the next request.
        with self.connect() as sock:
            sock.sendall(post("/v2/account/authenticate/device", "", length="x1") + b"GET /__state HTTP/1.1\r\n\r\n")
            deadline = time.monotonic() + IO_LIMIT
            self.assert_refusal(read_reply(sock, deadline), 400, "invalid content length")
            self.assertTrue(closed_after(sock, deadline))

    def test_a_well_formed_request_keeps_the_connection(self):
        with self.connect() as sock:
            deadline = time.monotonic() + IO_LIMIT
            for _ in range(2):
                sock.sendall(b"GET /__state HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\n{}")
                self.assertEqual(read_reply(sock, deadline).status, 200)

    def test_a_fault_of_the_double_is_a_500_answer(self):
        self.assertEqual(self.call("POST", "/__control", {"op": "fault", "path": "/v2/account", "kind": "refuse",
                                                          "status": "not a status"}).status, 200)
        try:
            self.assert_refusal(self.call("GET", "/v2/account", bearer=self.token), 500, "internal error")
        finally:
            self.call("POST", "/__control", {"op": "clear_faults"})
        self.assertEqual(self.call("GET", "/v2/account", bearer=self.token).status, 200)


class SlowRequests(LocalServerCase):
    def assert_times_out(self, pieces):
        """Sends `pieces` a tenth of a second apart (until the double answers): a 408 comes after
        the read time-out, and the connection closes."""
        with self.connect() as sock:
            started = time.monotonic()
            deadline = started + IO_LIMIT
            for piece in pieces:
                sock.sendall(piece)
                if select.select([sock], [], [], 0.1)[0]:
                    break
            reply = read_reply(sock, deadline)
            elapsed = time.monotonic() - started
            self.assert_refusal(reply, 408, "request timed out")
            self.assertGreaterEqual(elapsed, READ_TIMEOUT * 0.9)
            self.assertLess(elapsed, READ_TIMEOUT + 2.5)
            self.assertTrue(closed_after(sock, deadline))

    def test_a_short_body_times_out_with_a_408(self):
        cases = [
            ("body stops short", [post("/v2/account/authenticate/device", '{"id"', length=40)]),
            # A trickle that never stalls one read for long still meets the time-out of the whole body.
            ("body trickles", [post("/v2/account/authenticate/device", "", length=40)] + [b" "] * 30),
        ]
        for name, pieces in cases:
            with self.subTest(name):
                self.assert_times_out(pieces)
        self.assert_still_serving()

    def test_a_head_that_trickles_times_out_with_a_408(self):
        # A byte every tenth of a second never stalls one read, yet the head must be whole within
        # the time-out of its first byte.
        cases = [
            ("request line", b"GET /v2/account HTTP/1.1\r\n"),
            ("headers", b"GET /v2/account HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: " + b"y" * 40 + b"\r\n\r\n"),
        ]
        for name, head in cases:
            with self.subTest(name):
                self.assert_times_out([bytes([byte]) for byte in head[:-1]])
        self.assert_still_serving()

    def test_stalled_headers_close_the_connection(self):
        with self.connect() as sock:
            started = time.monotonic()
            sock.sendall(b"POST /v2/account HTTP/1.1\r\nHost: x\r\n")
            self.assertTrue(closed_after(sock, started + IO_LIMIT))
            self.assertLess(time.monotonic() - started, READ_TIMEOUT + 2.5)


class Methods(LocalServerCase):
    def test_other_methods_get_405_with_allow(self):
        for method in ("PUT", "DELETE", "PATCH", "OPTIONS", "TRACE", "BREW"):
            with self.subTest(method):
                raw = f"{method} /v2/account HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\n{{}}".encode()
                reply = self.exchange(raw)
                self.assert_refusal(reply, 405, "method not allowed")
                self.assertEqual(reply.headers.get("allow"), "GET, POST")

    def test_head_gets_405_without_a_body(self):
        with self.connect() as sock:
            sock.sendall(b"HEAD /v2/account HTTP/1.1\r\nHost: x\r\n\r\n")
            sock.settimeout(IO_LIMIT)
            data = b""
            while chunk := sock.recv(65536):
                data += chunk
        head, _, rest = data.partition(b"\r\n\r\n")
        self.assertTrue(head.startswith(b"HTTP/1.1 405"), head)
        self.assertIn(b"Allow: GET, POST", head)
        self.assertEqual(rest, b"", "an answer to HEAD has no body")


class LogRedaction(LocalServerCase):
    def test_the_log_keeps_no_token_key_password_or_device_id(self):
        self.call("POST", "/__control", {"op": "reset_log"})
        device_id = "device-" + "7" * 40
        login = self.call("POST", "/v2/account/authenticate/device?create=true", {"id": device_id}, basic=True).json()
        google = "eyJhbGciOiJub25lIn0." + base64.urlsafe_b64encode(b'{"sub": "g-1", "email": "a@b.c"}').decode().rstrip("=") + "."
        secrets = {
            device_id, login["token"], login["refresh_token"], google, "custom-login-credential-1",
            "hunter2-password", "worker-secret-token", "api-key-value", "other-device-id", "query-token-value",
            "safety-confirmation",
        }
        self.call("POST", "/v2/account/authenticate/custom?create=true", {"id": "custom-login-credential-1"}, basic=True)
        self.call("POST", "/v2/account/authenticate/google?create=true", {"token": google}, basic=True)
        self.call("POST", "/v2/account/session/refresh", {"token": login["refresh_token"]}, basic=True)
        kept = json.dumps({"action": "list", "cursor": ""})
        self.call("POST", "/v2/rpc/qz_online", kept, bearer=login["token"])
        self.call("POST", "/v2/rpc/qz_online?token=query-token-value&x=1", json.dumps({
            "action": "history", "pilot": "p_1", "password": "hunter2-password", "workerToken": "worker-secret-token",
            "nested": [{"api_key": "api-key-value", "device_id": "other-device-id"}], "proof": login["token"]}),
            bearer=login["token"])
        self.call("POST", "/v2/rpc/qz_safety", json.dumps({"action": "delete_request", "token": "safety-confirmation"}),
                  bearer=login["token"])
        # A payload text that is refused still reaches the log, where a token within it must not.
        self.call("POST", "/v2/rpc/qz_online", '{"action": "list", "note": "from ' + login["token"] + '", ',
                  bearer=login["token"])
        self.call("POST", "/v2/session/logout", {"token": login["token"], "refresh_token": login["refresh_token"]},
                  bearer=login["token"])

        log = self.call("GET", "/__log").json()
        self.assertEqual(len(log), 9)
        text = json.dumps(log)
        for secret in secrets:
            self.assertNotIn(secret, text)
        # What is no secret stays as it was sent, down to the payload's own text.
        rpcs = [row for row in log if row["path"] == "/v2/rpc/qz_online"]
        self.assertEqual(rpcs[0]["body"], kept)
        self.assertEqual(rpcs[1]["query"], {"token": "[redacted]", "x": "1"})
        self.assertEqual(json.loads(rpcs[1]["body"]), {
            "action": "history", "pilot": "p_1", "password": "[redacted]", "workerToken": "[redacted]",
            "nested": [{"api_key": "[redacted]", "device_id": "[redacted]"}], "proof": "[redacted]"})
        self.assertEqual(log[0]["body"], {"id": "[redacted]"})
        self.assertEqual(log[0]["query"], {"create": "true"})


if __name__ == "__main__":
    if len(sys.argv) > 1 and sys.argv[1].endswith(".py"):
        SERVER = sys.argv.pop(1)
    unittest.main(verbosity=2)
