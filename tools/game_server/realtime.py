"""The realtime endpoint of the game server double: a WebSocket per session that carries matches,
in the message shapes of the realtime client library the game's match link speaks, and the
relay of an assigned match between its clients and its server instance (the worker).

Route: GET /ws?token=<session token>[&format=json&status=false] on the HTTP port, upgraded to a
WebSocket (RFC 6455, text frames, JSON). A missing, bad, expired or revoked token is refused
with 401 before the upgrade, in the shape of every HTTP refusal.

Envelopes, one JSON object per text message: one key names the message, `cid` (optional, a text)
is echoed in the answer to a request.
  -> {"cid", "match_create": {}}
  <- {"cid", "match": {"match_id", "authoritative": false, "label": "", "size", "presences", "self"}}
  -> {"cid", "match_join": {"match_id", "metadata": {text: text}}}
  <- {"cid", "match": {"match_id", "authoritative", "label": "", "size", "presences": [the others],
      "self": presence}}  or  {"cid", "error": {"code", "message"}}
  -> {"cid"?, "match_leave": {"match_id"}}                   <- {"cid"}
  -> {"match_data_send": {"match_id", "op_code": "28", "data": Base64, "presences"?, "reliable"?}}
  <- {"match_data": {"match_id", "op_code": "28", "data": Base64, "reliable", "presence"?}}
  <- {"match_presence_event": {"match_id", "joins"?, "leaves"?}}
  -> {"cid", "ping": {}}                                     <- {"cid", "pong": {}}
A presence is {"user_id", "session_id", "username"}. `op_code` is a text holding a whole number
(a JSON number is taken too).

A created match is a plain relay: data goes to the listed presences (all others when none are
listed), stamped with the sender's presence. An assigned match (one the matchmaker made) is
authoritative, and the double is its match handler:
  - Join: a client's metadata must hold the "ticket" of its own assignment; the worker's, the
    match's "worker_token". Anything else is refused ("match join rejected", code 7). A second
    join of the same user replaces its earlier presence; a second worker is refused while one is in.
    Once the match is over (finished or abandoned) no worker joins, and a client joins only when
    the worker had sent a result: it then gets that last result with its own receipt (after the
    join's answer, and again in answer to a hello). Clients still in when the worker of an ended
    match leaves get it too.
  - Only op code 28 is relayed; its data is the UTF-8 JSON text of a frame. A client's frame
    {"payload", "to": "server"} reaches the worker as {"from": <the client's user id>, "payload"};
    a worker's frame {"payload", "to": id | [ids] | absent for all} reaches each listed client as
    {"from": "server", "payload"}. Payloads, compressed ones included, pass untouched: the frame
    is joined around the payload's text as its sender wrote it, never serialised again (a result
    excepted, which gets its receipt). A frame that would then be over what a match peer reads
    (PEER_FRAME_BYTES, or an envelope over PEER_ENVELOPE_BYTES) is not sent, and its sender gets
    an "error" (code 3, "frame too large to forward"). Frames for anyone else are dropped. Frames
    the double emits carry no sender presence.
  - "wire_capabilities" {"type", "version": 2, "batch": true, "codec_peers", "state_peers",
    "snapshot_source"} goes to the worker when it joins, again when it says "worker_ready" (its
    link reads nothing before its join is answered), and whenever a client joins or leaves: codec
    peers are the clients whose join metadata had "qz_codec" "deflate-json-v1", state peers (user
    id -> session id) those with "qz_state" "fixed-fields-v1". The snapshot source is
    {"version": 1, "ticks": SNAPSHOT_TICKS, "peers": the codec peers that are not state peers}
    ({} when there are none): those phones interpolate over a coarser cadence, and a snapshot
    every SNAPSHOT_TICKS physics steps halves what they download against one every two.
  - "peer_left" {"type", "peer"}: to the worker when a client leaves (its user id), to every
    client when the worker leaves ("server").
  - Delivery: a client whose metadata had "qz_delivery" "latest-ack-v1" gets `qz_delivery`
    {"seq"}, counting from 1 per client, on each "snapshot" and "race_aux" (compressed or not);
    its "snapshot_ack" frames reach the worker like any other.
  - Results: each copy of a "result" payload (with `id` and a whole `epoch`) that goes to a
    human seat gets `xp`, that seat's XP receipt {"pilot", "receipt": "<job id>:<epoch>", "total",
    "gain", "detail", "season", "trial"}. The round is credited once per pilot, by a fixed rule
    (XP_PARTICIPATION, plus XP_WIN when the seat's fact says `won`), into the cloud pilot's
    ledger `xp.total`, and recorded in the match record; re-sent results carry the same receipt.

Refusals: a message over MAX_MESSAGE bytes closes the WebSocket with 1009 before it is parsed; a
text that is not UTF-8 JSON (NaN, Infinity and numbers beyond a double's range are not taken:
nothing the double sends is other than JSON), nests deeper than MAX_DEPTH, is not an object, or names no known
message gets an "error" envelope (code 3) and the connection goes on; so does match data that
is not Base64 of a JSON frame, or a frame without a record `payload`. Binary messages are refused
the same way. Nothing a peer sends stops the double.

Threading: each WebSocket runs in its HTTP handler's thread (sans-I/O protocol object of the
websockets package); every change of a match happens under the state's lock; writes to one
socket are serialised by its own lock and never wait: what the socket does not take at once
waits for that session's writer thread, and a peer that takes nothing for WRITE_LIMIT seconds
(or lets OUT_LIMIT bytes wait) is dropped. A peer cut off stalls nobody else.
"""

import base64
import binascii
import copy
import hmac
import json
import re
import select
import socket
import threading
import time
import traceback
import uuid

from websockets.connection import State
from websockets.frames import Opcode
from websockets.server import ServerConnection

import strict_json

MAX_MESSAGE = 65536
# What a match peer's link reads (game/online/realtime_match_link): a frame of at most
# PEER_FRAME_BYTES inside an envelope of at most PEER_ENVELOPE_BYTES. Anything bigger would
# close its socket, so the relay never sends it.
PEER_FRAME_BYTES = 65536
PEER_ENVELOPE_BYTES = 96 * 1024
MAX_DEPTH = 32
WRITE_LIMIT = 5.0  # seconds a peer may leave its socket full before it is dropped
OUT_LIMIT = 4 * 1024 * 1024  # bytes that may wait for a peer that reads slowly
MATCH_OP = 28
XP_PARTICIPATION, XP_WIN = 20, 30
REALTIME_TYPES = ("snapshot", "race_aux")
# The snapshot cadence asked of the worker for phones that decode the codec, in its 60 Hz steps:
# 15 snapshots a second, which a phone's render clock covers with a delay of 5 steps.
SNAPSHOT_TICKS = 4


class Malformed(Exception):
    pass


def nesting_exceeds(text, limit):
    """True when `text` opens more than `limit` arrays or objects inside one another (strings skipped)."""
    depth, in_string, escaped = 0, False, False
    for ch in text:
        if in_string:
            if escaped:
                escaped = False
            elif ch == "\\":
                escaped = True
            elif ch == '"':
                in_string = False
        elif ch == '"':
            in_string = True
        elif ch in "[{":
            depth += 1
            if depth > limit:
                return True
        elif ch in "]}":
            depth -= 1
    return False


SPACE = re.compile(r"[ \t\n\r]*")


def dumps(value):
    """Compact JSON text; a value that is not JSON (NaN, infinity) raises rather than go out."""
    return strict_json.dumps(value, separators=(",", ":"), ensure_ascii=False)


def object_members(text):
    """The members of the JSON object `text`, as {key: (value, the value's own text)}; ValueError
    when it is not one. The texts let a payload be forwarded exactly as its sender wrote it."""
    i = SPACE.match(text, 0).end()
    if text[i:i + 1] != "{":
        raise ValueError("not an object")
    out = {}
    i = SPACE.match(text, i + 1).end()
    if text[i:i + 1] == "}":
        i += 1
    else:
        while True:
            if text[i:i + 1] != '"':
                raise ValueError("a key is not a text")
            key, i = strict_json.DECODER.raw_decode(text, i)
            i = SPACE.match(text, i).end()
            if text[i:i + 1] != ":":
                raise ValueError("no colon")
            i = SPACE.match(text, i + 1).end()
            value, end = strict_json.DECODER.raw_decode(text, i)
            out[key] = (value, text[i:end])
            i = SPACE.match(text, end).end()
            if text[i:i + 1] == "}":
                i += 1
                break
            if text[i:i + 1] != ",":
                raise ValueError("no comma")
            i = SPACE.match(text, i + 1).end()
    if SPACE.match(text, i).end() != len(text):
        raise ValueError("text after the object")
    return out


def parse(text, what, members=False):
    """The JSON object of a peer's text (its members with their texts when `members`)."""
    if len(text.encode("utf-8", "surrogatepass")) > MAX_MESSAGE or nesting_exceeds(text, MAX_DEPTH):
        raise Malformed(what + " too large or too deep")
    try:
        if members:
            return object_members(text)
        value = strict_json.DECODER.decode(text)
    except (ValueError, RecursionError):
        raise Malformed("malformed " + what)
    if not isinstance(value, dict):
        raise Malformed(what + " is not an object")
    return value


def whole(value):
    """`value` as an integer when it is a whole number (not a bool), else None."""
    if isinstance(value, bool) or not isinstance(value, (int, float)) or value != value or abs(value) > 2 ** 53:
        return None
    return int(value) if value == int(value) else None


class Session:
    """One WebSocket: its presence and the matches it joined."""

    def __init__(self, handler, claims):
        self.handler = handler
        self.sock = handler.connection
        self.uid = claims["uid"]
        self.presence = {"user_id": self.uid, "session_id": str(uuid.uuid4()), "username": claims.get("usn", "")}
        self.protocol = ServerConnection(max_size=MAX_MESSAGE)
        self.write_lock = threading.Lock()
        self.idle = threading.Condition(self.write_lock)
        self.out = bytearray()  # what the socket has not taken yet
        self.shut = False  # the protocol's end of output waits behind `out`
        self.writing = False  # the writer thread runs
        self.matches = set()
        self.closed = False
        self.muted = False  # a test hook (relay_probe.py): nothing reaches a muted session
        self.follow = []  # calls owed to this session after the answer to its request

    def flush(self):
        """Queues what the protocol has to send and writes what the socket takes now, without
        waiting: the relay writes under the state's lock, so one peer that stopped reading (a
        phone cut off) must never hold every other match up. What the socket does not take
        waits in `out` for the session's writer thread."""
        with self.write_lock:
            for chunk in self.protocol.data_to_send():
                if chunk:
                    self.out += chunk
                else:
                    self.shut = True
            if self.closed or self.writing:
                return
            self.drain()
            if self.out or self.shut:
                self.writing = True
                threading.Thread(target=self.writer, daemon=True).start()

    def drain(self):
        """Writes what the socket takes at once (under the write lock); False when it is gone."""
        try:
            while self.out:
                del self.out[:self.sock.send(self.out, socket.MSG_DONTWAIT)]
            if self.shut:
                self.sock.shutdown(socket.SHUT_WR)
                self.shut = False
            return True
        except BlockingIOError:
            if len(self.out) > OUT_LIMIT:
                self.drop()
                return False
            return True
        except OSError:
            self.drop()
            return False

    def writer(self):
        """Writes the queue as the peer reads it; a peer that takes nothing for WRITE_LIMIT
        seconds, or lets more than OUT_LIMIT bytes wait, is dropped."""
        while True:
            try:
                writable = select.select([], [self.sock], [], WRITE_LIMIT)[1]
            except (OSError, ValueError):
                writable = []
            with self.write_lock:
                if not self.closed and not writable:
                    self.drop()
                if self.closed or not self.drain() or (not self.out and not self.shut):
                    self.writing = False
                    self.idle.notify_all()
                    return

    def drop(self):
        """Under the write lock: nothing more goes out, and the socket's reader ends."""
        self.closed = True
        self.out.clear()
        try:
            self.sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass

    def settle(self, seconds):
        """Waits up to `seconds` for the writer to send what waits (a close frame at the end)."""
        with self.write_lock:
            self.idle.wait_for(lambda: not self.writing, seconds)

    def send(self, envelope):
        self.send_text(dumps(envelope))

    def send_text(self, text):
        if self.closed or self.muted:
            return
        with self.write_lock:
            try:
                self.protocol.send_text(text.encode())
            except Exception:  # the protocol is closing: nothing more goes out
                return
        self.flush()


class Match:
    """A match in play: who is in, under which role and metadata. Assigned matches keep their
    record (the job, the tickets, the results) in the matchmaker's store."""

    def __init__(self, match_id, record=None):
        self.match_id = match_id
        self.record = record
        self.members = {}  # session id -> {"session", "role": "client"|"worker"|"peer", "meta", "seq"}

    def worker(self):
        return next((m for m in self.members.values() if m["role"] == "worker"), None)

    def clients(self):
        return [m for m in self.members.values() if m["role"] == "client"]


class Relay:
    def __init__(self, state, persist):
        self.state = state
        self.persist = persist  # called under the lock after a change worth keeping
        self.matches = {}
        self.dropped = 0  # frames dropped by the match handler, for tests

    # -- the WebSocket's life ------------------------------------------------------------

    def serve(self, handler, claims):
        """Runs one WebSocket in the handler's thread, from the upgrade to the close."""
        session = Session(handler, claims)
        request_text = handler.requestline + "\r\n" + "".join(f"{k}: {v}\r\n" for k, v in handler.headers.items()) + "\r\n"
        session.protocol.receive_data(request_text.encode("latin-1", "replace"))
        events = session.protocol.events_received()
        if not events:
            return
        response = session.protocol.accept(events[0])
        session.protocol.send_response(response)
        session.flush()
        if response.status_code != 101:
            return
        handler.connection.settimeout(None)
        pieces, kind = [], None
        try:
            while not session.closed:
                data = handler.rfile.read1(65536)
                if not data:
                    with session.write_lock:
                        session.protocol.receive_eof()
                    break
                with session.write_lock:
                    session.protocol.receive_data(data)
                    frames = session.protocol.events_received()
                for frame in frames:
                    if frame.opcode in (Opcode.TEXT, Opcode.BINARY):
                        pieces, kind = [frame.data], frame.opcode
                    elif frame.opcode == Opcode.CONT:
                        pieces.append(frame.data)
                    else:
                        continue  # ping, pong and close are the protocol's own
                    if frame.fin:
                        self.message(session, kind, b"".join(pieces))
                        pieces = []
                session.flush()
                if session.protocol.state is State.CLOSED or session.protocol.close_expected():
                    break
        except OSError:
            pass
        finally:
            session.flush()
            session.settle(WRITE_LIMIT)
            session.closed = True
            with self.state.lock:
                for match_id in list(session.matches):
                    self.leave(session, match_id)

    def message(self, session, kind, data):
        cid = None
        try:
            if kind != Opcode.TEXT:
                raise Malformed("binary messages are not taken")
            try:
                text = data.decode("utf-8")
            except UnicodeDecodeError:
                raise Malformed("malformed message")
            envelope = parse(text, "message")
            cid = envelope.get("cid") if isinstance(envelope.get("cid"), str) else None
            with self.state.lock:
                answer = self.dispatch(session, envelope)
        except Malformed as refusal:
            answer = {"error": {"code": 3, "message": str(refusal)}}
        except Exception:
            # A fault of the double is its answer; the connection and every match go on.
            traceback.print_exc()
            answer = {"error": {"code": 13, "message": "internal error"}}
        if answer is not None:
            if cid is not None:
                answer = dict(answer, cid=cid)
            session.send(answer)
        # What a join owes its peer once the peer knows it joined (a link reads no match data
        # before its join is answered).
        follow, session.follow = session.follow, []
        if follow:
            with self.state.lock:
                for call in follow:
                    call()
        return answer

    def dispatch(self, session, envelope):
        for name, handler in (("match_create", self.create), ("match_join", self.join),
                              ("match_leave", self.leave_request), ("match_data_send", self.data),
                              ("ping", lambda s, body: {"pong": {}})):
            if name in envelope:
                body = envelope[name]
                if not isinstance(body, dict):
                    raise Malformed(name + " is not an object")
                return handler(session, body)
        raise Malformed("unknown message")

    # -- matches -------------------------------------------------------------------------

    def live(self, match_id):
        """The match in play under this id, made from its record for an assigned match."""
        match = self.matches.get(match_id)
        if match is None:
            record = self.state.modules.get("matches", {}).get(match_id)
            if record is None:
                return None
            match = self.matches[match_id] = Match(match_id, record)
        return match

    def match_answer(self, match, session):
        others = [m["session"].presence for sid, m in match.members.items() if sid != session.presence["session_id"]]
        return {"match": {"match_id": match.match_id, "authoritative": match.record is not None, "label": "",
                          "size": len(match.members), "presences": others, "self": session.presence}}

    def create(self, session, body):
        match = Match(str(uuid.uuid4()) + ".")
        self.matches[match.match_id] = match
        self.enter(match, session, "peer", {})
        return self.match_answer(match, session)

    def join(self, session, body):
        match_id, meta = body.get("match_id"), body.get("metadata", {})
        if not isinstance(meta, dict) or not all(isinstance(v, str) for v in meta.values()):
            raise Malformed("metadata is not a record of texts")
        match = self.live(match_id) if isinstance(match_id, str) else None
        if match is None:
            return {"error": {"code": 5, "message": "match not found"}}
        role = "peer"
        if match.record is not None:
            role = self.admit(match, session, meta)
            if role is None:
                return {"error": {"code": 7, "message": "match join rejected"}}
        for sid, member in list(match.members.items()):
            if member["session"].uid == session.uid and role != "worker" and member["role"] != "worker":
                self.leave(member["session"], match_id, quiet=True)  # a rejoin replaces the earlier presence
        self.enter(match, session, role, meta)
        return self.match_answer(match, session)

    def admit(self, match, session, meta):
        record = match.record
        over = record["state"] in ("finished", "abandoned")
        token = meta.get("worker_token")
        if token is not None:
            if not over and match.worker() is None and \
                    hmac.compare_digest(token.encode(), record["job"]["worker_token"].encode()):
                return "worker"
            return None
        human = record["humans"].get(session.uid)
        ticket = meta.get("ticket", "")
        if human is None or not hmac.compare_digest(ticket.encode(), human["ticket"].encode()):
            return None
        if over:
            # A seat cut off while its match ended comes back for what it missed: the match's
            # last result, with its own receipt. A match over without one has nothing to give.
            if not isinstance(record.get("last_result"), dict):
                return None
            session.follow.append(lambda: self.give_result(match, session.presence["session_id"]))
        return "client"

    @staticmethod
    def over(match):
        return match.record is not None and match.record["state"] in ("finished", "abandoned")

    def give_result(self, match, session_id):
        """The match's last result to one client still in it, with that seat's receipt (credited
        once: a seat that missed the result when it went out is credited now)."""
        client = match.members.get(session_id)
        result = match.record.get("last_result")
        if client is None or client["role"] != "client" or not isinstance(result, dict):
            return
        receipt = self.credit(match, client["session"].uid, result)
        self.to_client(match, client, result if receipt is None else dict(result, xp=receipt))

    def enter(self, match, session, role, meta):
        for member in match.members.values():
            member["session"].send({"match_presence_event": {"match_id": match.match_id, "joins": [session.presence]}})
        match.members[session.presence["session_id"]] = {"session": session, "role": role, "meta": dict(meta), "seq": 0}
        session.matches.add(match.match_id)
        if match.record is not None:
            if role == "worker" and match.record["state"] == "assigned":
                match.record["state"] = "running"
                self.persist()
            if role in ("worker", "client"):
                self.capabilities(match)

    def leave_request(self, session, body):
        match_id = body.get("match_id")
        if isinstance(match_id, str) and match_id in session.matches:
            self.leave(session, match_id)
        return {}

    def leave(self, session, match_id, quiet=False):
        match = self.matches.get(match_id)
        session.matches.discard(match_id)
        if match is None:
            return
        member = match.members.pop(session.presence["session_id"], None)
        if member is None:
            return
        if not quiet:
            for other in match.members.values():
                other["session"].send({"match_presence_event": {"match_id": match_id, "leaves": [session.presence]}})
        if match.record is not None:
            if member["role"] == "client":
                self.to_worker(match, {"type": "peer_left", "peer": session.uid})
                self.capabilities(match)
            elif member["role"] == "worker":
                for client in match.clients():
                    # A match over when its instance goes: a seat that rejoined meanwhile, and
                    # waits for a round that will not come back, gets the result instead.
                    if self.over(match):
                        self.give_result(match, client["session"].presence["session_id"])
                    self.to_client(match, client, {"type": "peer_left", "peer": "server"})
        if not match.members and match.record is None:
            del self.matches[match_id]

    # -- match data ----------------------------------------------------------------------

    def data(self, session, body):
        match = self.matches.get(body.get("match_id"))
        member = match.members.get(session.presence["session_id"]) if match else None
        if member is None:
            return {"error": {"code": 5, "message": "not in that match"}}
        op = body.get("op_code")
        op = whole(int(op)) if isinstance(op, str) and op.strip().lstrip("-").isdigit() else whole(op)
        data = body.get("data", "")
        if not isinstance(data, str):
            raise Malformed("data is not a text")
        if match.record is None:
            return self.plain_relay(match, session, body, op, data)
        if op != MATCH_OP:
            self.dropped += 1
            return None
        try:
            raw = base64.b64decode(data, validate=True)
            text = raw.decode("utf-8")
        except (binascii.Error, ValueError):
            raise Malformed("match data is not base64 of utf-8 text")
        members = parse(text, "frame", members=True)
        payload, payload_text = members.get("payload", (None, ""))
        if not isinstance(payload, dict):
            raise Malformed("frame has no payload record")
        frame = {key: value for key, (value, _) in members.items()}
        if member["role"] == "worker":
            if payload.get("type") == "worker_ready":
                # The worker's link reads the match only once its join is answered: what it was
                # sent before (the capabilities of enter()) never reached it.
                self.capabilities(match)
                return None
            return self.from_worker(match, frame, payload, payload_text)
        if frame.get("to", "server") == "server":
            if match.worker() is None and self.over(match) and payload.get("type") == "hello":
                # Nobody hosts an ended match any more: its result answers a hello.
                self.give_result(match, session.presence["session_id"])
                return None
            if not self.to_worker(match, payload, sender=session.uid, payload_text=payload_text):
                return {"error": {"code": 3, "message": "frame too large to forward"}}
        else:
            self.dropped += 1
        return None

    def plain_relay(self, match, session, body, op, data):
        listed = body.get("presences")
        wanted = {p.get("session_id") for p in listed if isinstance(p, dict)} if isinstance(listed, list) and listed else None
        out = {"match_data": {"match_id": match.match_id, "op_code": str(op if op is not None else 0), "data": data,
                              "reliable": body.get("reliable", True) is not False, "presence": session.presence}}
        for sid, member in match.members.items():
            if sid != session.presence["session_id"] and (wanted is None or sid in wanted):
                member["session"].send(out)
        return None

    def emit(self, match, session, frame_text, reliable=True):
        """Sends one frame text to a member as match data; False, sending nothing, when it is
        more than a match peer reads."""
        raw = frame_text.encode()
        if len(raw) > PEER_FRAME_BYTES:
            return False
        envelope = dumps({"match_data": {"match_id": match.match_id, "op_code": str(MATCH_OP),
                                         "data": base64.b64encode(raw).decode(), "reliable": reliable}})
        if len(envelope.encode()) > PEER_ENVELOPE_BYTES:
            return False
        session.send_text(envelope)
        return True

    @staticmethod
    def frame_text(sender, payload_text, delivery=None):
        """The frame {"from", "payload", "qz_delivery"?} joined around the payload's own text, so
        that a payload reaches its peers as it was written, its numbers untouched."""
        tail = ',"qz_delivery":' + dumps(delivery) if delivery is not None else ""
        return '{"from":' + dumps(sender) + ',"payload":' + payload_text + tail + "}"

    def to_worker(self, match, payload, sender="server", payload_text=None):
        """Forwards a payload to the worker; False when it could not go as it is (too large)."""
        worker = match.worker()
        if worker is None:
            self.dropped += 1
            return True
        text = self.frame_text(sender, dumps(payload) if payload_text is None else payload_text)
        if not self.emit(match, worker["session"], text):
            self.dropped += 1
            return False
        return True

    def to_client(self, match, client, payload, payload_text=None):
        kind = payload.get("kind") if payload.get("type") == "qz_zip" else payload.get("type")
        delivery = None
        if kind in REALTIME_TYPES and client["meta"].get("qz_delivery") == "latest-ack-v1":
            client["seq"] = client["seq"] % 2147483647 + 1
            delivery = {"seq": client["seq"]}
        text = self.frame_text("server", dumps(payload) if payload_text is None else payload_text, delivery)
        if not self.emit(match, client["session"], text):
            self.dropped += 1
            return False
        return True

    def from_worker(self, match, frame, payload, payload_text):
        to = frame.get("to")
        clients = {c["session"].uid: c for c in match.clients()}
        if to is None:
            targets = list(clients)
        elif isinstance(to, str):
            targets = [to]
        elif isinstance(to, list) and len(to) <= 64:
            targets = [t for t in to if isinstance(t, str)]
        else:
            self.dropped += 1
            return None
        is_result = payload.get("type") == "result"
        if is_result:
            self.record_result(match, payload)
        refused = False
        for uid in targets:
            client = clients.get(uid)
            if client is None:
                self.dropped += 1
                continue
            if is_result:
                receipt = self.credit(match, uid, payload)
                if receipt is not None:
                    # Each seat's copy carries its own receipt: a record of the double's making.
                    refused |= not self.to_client(match, client, dict(payload, xp=receipt))
                    continue
            refused |= not self.to_client(match, client, payload, payload_text)
        return {"error": {"code": 3, "message": "frame too large to forward"}} if refused else None

    def capabilities(self, match):
        clients = match.clients()
        codec = [c["session"].uid for c in clients if c["meta"].get("qz_codec") == "deflate-json-v1"][:64]
        state = {c["session"].uid: c["session"].presence["session_id"] for c in clients
                 if c["meta"].get("qz_state") == "fixed-fields-v1"}
        paced = [uid for uid in codec if uid not in state]
        source = {"version": 1, "ticks": SNAPSHOT_TICKS, "peers": paced} if paced else {}
        self.to_worker(match, {
            "type": "wire_capabilities", "version": 2, "batch": True,
            "codec_peers": codec, "state_peers": state, "snapshot_source": source})

    # -- results and XP ------------------------------------------------------------------

    def record_result(self, match, payload):
        epoch = whole(payload.get("epoch"))
        if not isinstance(payload.get("id"), str) or epoch is None:
            return
        key = f"{payload['id']}:{epoch}"
        # The newest result, whole, for a seat that comes back once the match is over.
        match.record["last_result"] = copy.deepcopy(payload)
        results = match.record["results"]
        if key not in results and len(results) < 64:
            results[key] = {"at": time.time(), "mode": payload.get("mode"), "facts": payload.get("facts")}
            self.persist()

    def credit(self, match, uid, result):
        """The XP receipt of one human seat for a round, credited once per round and pilot."""
        human = match.record["humans"].get(uid)
        epoch = whole(result.get("epoch"))
        if human is None or not isinstance(result.get("id"), str) or epoch is None:
            return None
        # The match's session (the job id, which the phones know from `begin`) and the round.
        receipt_id = f"{match.record['job']['id']}:{epoch}"
        done = match.record["credits"].setdefault(receipt_id, {})
        if uid in done:
            return copy.deepcopy(done[uid])
        seats = [p.get("pid") for p in match.record["job"]["players"]]
        facts = result.get("facts") if isinstance(result.get("facts"), list) else []
        seat = seats.index(uid) if uid in seats else len(facts)
        fact = facts[seat] if seat < len(facts) else {}
        won = isinstance(fact, dict) and fact.get("won") is True
        gain = XP_PARTICIPATION + (XP_WIN if won else 0)
        pilot = human["pilot"]
        total = gain
        cloud = self.state.modules.setdefault("online", {}).get(uid, {}).get("pilots", {}).get(pilot)
        if cloud is not None:
            ledger = cloud["ledger"] if isinstance(cloud.get("ledger"), dict) else {}
            xp = ledger.get("xp") if isinstance(ledger.get("xp"), dict) else {"total": 0, "modes": {}, "last": {}, "schema": 1}
            total = max(0, whole(xp.get("total")) or 0) + gain
            xp["total"] = total
            ledger["xp"] = xp
            cloud["ledger"] = ledger
            # A new version of the cloud copy: the pilot's next sync takes the credited ledger.
            cloud["seq"] = int(cloud.get("seq", 0)) + 1
            cloud["version"] = f"v{len(cloud['history']) + 1}"
            cloud["history"].append({"version": cloud["version"], "at": int(time.time())})
        receipt = {"pilot": pilot, "receipt": receipt_id, "total": total, "gain": gain,
                   "detail": {"participation": XP_PARTICIPATION, "win": XP_WIN if won else 0}, "season": {},
                   "trial": False}
        done[uid] = receipt
        self.persist()
        return copy.deepcopy(receipt)

    def close_all(self):
        with self.state.lock:
            sessions = {m["session"] for match in self.matches.values() for m in match.members.values()}
        for session in sessions:
            try:
                session.sock.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
