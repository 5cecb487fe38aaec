#!/usr/bin/env python3
"""What a developer's tests throw at the game server double, over loopback: 500 WebSockets open at
once, each answered; the rate of RPCs that four clients on kept-alive connections get through
(printed: a figure, not a verdict); a request line sent a byte a second, timed
out with its 408 while the double serves others; and numbers JSON cannot carry back (1e400, NaN)
refused, so that every reply parses as strict JSON. Each part bounds its own time.

Run: load_test.py [path to server.py]   (CTest passes it; the default is the source tree's)
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
# The double's test helpers; importing them may re-execute this file under Debian's Python.
import online_test  # noqa: E402

import asyncio  # noqa: E402
import base64  # noqa: E402
import http.client  # noqa: E402
import json  # noqa: E402
import math  # noqa: E402
import multiprocessing  # noqa: E402
import socket  # noqa: E402
import time  # noqa: E402
import unittest  # noqa: E402

import websockets  # noqa: E402

SOCKETS = 500
RPC_SECONDS = 3.0
RPC_CLIENTS = 4
ACCOUNTS = 200  # accounts in the state while the RPCs run: the rate must not fall with them


def strict(text):
    """`text` as strict JSON: NaN, Infinity and numbers beyond a double refused."""
    def refuse(name):
        raise ValueError(name)

    def finite(number):
        value = float(number)
        if not math.isfinite(value):
            raise ValueError(number)
        return value
    return json.loads(text, parse_constant=refuse, parse_float=finite)


def rpc_client(port, token, until, answers):
    """Calls the capabilities RPC on one kept-alive connection until `until`; puts its count, or
    -1 after an answer other than 200."""
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=online_test.IO_LIMIT)
    headers = {"Authorization": "Bearer " + token, "Content-Type": "application/json"}
    body = json.dumps(json.dumps({"action": "capabilities"}))
    count = 0
    try:
        while time.time() < until:
            connection.request("POST", "/v2/rpc/qz_online", body, headers)
            reply = connection.getresponse()
            reply.read()
            if reply.status != 200:
                count = -1
                break
            count += 1
    finally:
        connection.close()
        answers.put(count)


class Load(online_test.DoubleCase):
    def test_500_websockets_at_once_each_answered(self):
        users = [self.double.login() for _ in range(SOCKETS // 10)]

        async def scenario():
            async def one(n):
                user = users[n % len(users)]
                ws = await websockets.connect(f"ws://127.0.0.1:{self.double.port}/ws?token={user['token']}",
                                              open_timeout=online_test.IO_LIMIT)
                return ws
            opened = await asyncio.gather(*[one(n) for n in range(SOCKETS)], return_exceptions=True)
            sockets = [ws for ws in opened if not isinstance(ws, Exception)]
            try:
                self.assertEqual(len(sockets), SOCKETS, [repr(e) for e in opened if isinstance(e, Exception)][:3])

                async def ping(n, ws):
                    await ws.send(json.dumps({"cid": str(n), "ping": {}}))
                    return json.loads(await asyncio.wait_for(ws.recv(), online_test.IO_LIMIT))
                pongs = await asyncio.gather(*[ping(n, ws) for n, ws in enumerate(sockets)])
                self.assertEqual([p.get("cid") for p in pongs], [str(n) for n in range(SOCKETS)])
                self.assertTrue(all(p.get("pong") == {} for p in pongs))
            finally:
                await asyncio.gather(*[ws.close() for ws in sockets], return_exceptions=True)

        started = time.monotonic()
        online_test.run(scenario(), limit=60)
        print(f"\n{SOCKETS} WebSockets opened and answered in {time.monotonic() - started:.2f} s", flush=True)

    def test_the_rpc_rate(self):
        for _ in range(ACCOUNTS):
            self.double.login()
        users = [self.double.login() for _ in range(RPC_CLIENTS)]
        answers = multiprocessing.Queue()
        until = time.time() + RPC_SECONDS
        clients = [multiprocessing.Process(target=rpc_client, args=(self.double.port, u["token"], until, answers))
                   for u in users]
        for client in clients:
            client.start()
        counts = [answers.get(timeout=RPC_SECONDS + 30) for _ in clients]
        for client in clients:
            client.join(10)
        self.assertNotIn(-1, counts, "every call answered")
        self.assertTrue(all(counts), counts)
        # The rate is a figure, not a verdict: a timed floor would fail on a busy machine (CI runs
        # tests side by side). It is printed for whoever runs the test on a quiet one.
        rate = sum(counts) / RPC_SECONDS
        print(f"\nRPC rate: {rate:.0f}/s ({RPC_CLIENTS} kept-alive clients, {ACCOUNTS} accounts)", flush=True)

    def test_a_request_line_sent_a_byte_a_second_times_out(self):
        # The double's own read time-out (5 s), as a developer's run has it.
        line = b"GET /v2/account HTTP/1.1\r\n"
        user = self.double.login()
        with socket.create_connection(("127.0.0.1", self.double.port), timeout=online_test.IO_LIMIT) as sock:
            started = time.monotonic()
            reply, served = b"", 0
            for byte in line:
                sock.sendall(bytes([byte]))
                # Others are served meanwhile.
                status, _ = self.double.http("GET", "/v2/account", token=user["token"])
                served += status == 200
                sock.settimeout(1.0)
                try:
                    reply = sock.recv(65536)
                except socket.timeout:
                    continue
                break
            elapsed = time.monotonic() - started
            # The refusal closes the connection: read it to its end.
            sock.settimeout(online_test.IO_LIMIT)
            while reply:
                more = sock.recv(65536)
                if not more:
                    break
                reply += more
        self.assertTrue(reply.startswith(b"HTTP/1.1 408 "), reply[:200])
        self.assertEqual(strict(reply.split(b"\r\n\r\n", 1)[1])["message"], "request timed out")
        self.assertGreater(elapsed, 4.0)
        self.assertLess(elapsed, 9.0)
        self.assertGreater(served, 3)

    def test_numbers_json_cannot_carry_are_refused_and_every_reply_is_strict_json(self):
        d = self.double
        user = d.login()
        numbers = ["1e400", "-1e400", "1E309", "NaN", "Infinity", "-Infinity"]
        raw_replies = []

        def post(path, text, token=None, basic=False):
            headers = {"Content-Type": "application/json"}
            if basic:
                headers["Authorization"] = "Basic " + base64.b64encode((online_test.KEY + ":").encode()).decode()
            if token:
                headers["Authorization"] = "Bearer " + token
            connection = http.client.HTTPConnection("127.0.0.1", d.port, timeout=online_test.IO_LIMIT)
            try:
                connection.request("POST", path, text.encode(), headers)
                reply = connection.getresponse()
                body = reply.read().decode()
            finally:
                connection.close()
            raw_replies.append(body)
            return reply.status, body

        for number in numbers:
            with self.subTest(number):
                status, _ = post("/v2/account/authenticate/device?create=true",
                                 '{"id": "device-strict-json-0001", "n": %s}' % number, basic=True)
                self.assertEqual(status, 400)
                payload = '{"action": "save", "pilot": "p1", "version": "", "ledger": {"xp": {"total": %s}}}' % number
                status, _ = post("/v2/rpc/qz_online", json.dumps(payload), token=user["token"])
                self.assertEqual(status, 400)
        # What was refused was not stored: the pilot reads back as never saved, in strict JSON.
        status, body = post("/v2/rpc/qz_online", json.dumps(json.dumps({"action": "pull", "pilot": "p1"})),
                            token=user["token"])
        self.assertEqual(status, 200)
        self.assertFalse(strict(strict(body)["payload"])["found"])
        for body in raw_replies:
            strict(body)

        # A match frame carrying such a number is refused too, and the refusal is strict JSON.
        d.control({"op": "queue", "fill_after": 0})
        match = d.rpc(user, "qz_online", online_test.enqueue())["match_id"]
        ticket = d.state()["modules"]["matches"][match]["humans"][user["uid"]]["ticket"]

        async def scenario():
            peer = await online_test.Peer.open(d, user)
            self.assertIn("match", await peer.join(match, ticket=ticket))
            for number in numbers[:3]:
                frame = '{"payload": {"type": "input", "n": %s}, "to": "server"}' % number
                await peer.ws.send(json.dumps({"match_data_send": {"match_id": match, "op_code": "28",
                                                                   "data": base64.b64encode(frame.encode()).decode()}}))
                text = await asyncio.wait_for(peer.ws.recv(), online_test.IO_LIMIT)
                self.assertEqual(strict(text)["error"]["code"], 3, number)
            await peer.close()
        online_test.run(scenario())


if __name__ == "__main__":
    if len(sys.argv) > 1 and sys.argv[1].endswith(".py"):
        online_test.SERVER = sys.argv.pop(1)
    unittest.main(verbosity=2)
