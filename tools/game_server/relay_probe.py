"""Test hooks of the match relay (realtime.py), as control ops of the double:

  {"op": "relay_members"}  ->  {"matches": {match_id: [{"user_id", "role", "metadata"}]}}
      who is in each live match and with which join metadata; the values of "ticket" and
      "worker_token" read "[redacted]".
  {"op": "relay_emit", "match_id", "uid", "frame": record | "data": Base64 text, "reliable"?}
      sends one match data message of op code 28 to that user's session in the match, as the
      match handler would (no sender presence): `frame` is serialised, `data` sent as given (for
      frames the relay itself would never make).
  {"op": "relay_send", "match_id", "uid", "text"}
      takes `text` as a message that user's session sent on its WebSocket (for a message a
      phone under test would never send); the answer goes to that session, as any answer, and
      comes back here too: {"ok": true, "answer": the envelope or null}.
  {"op": "relay_mute", "match_id", "uid", "muted": bool}
      while muted, nothing at all reaches that user's session (a connection gone quiet).

They run under the state's lock, like every change of a match.
"""

import base64
import json

from websockets.frames import Opcode

SECRET_KEYS = ("ticket", "worker_token")


def members(relay, body):
    out = {}
    for match_id, match in relay.matches.items():
        out[match_id] = [{"user_id": m["session"].uid, "role": m["role"],
                          "metadata": {k: ("[redacted]" if k in SECRET_KEYS else v) for k, v in m["meta"].items()}}
                         for m in match.members.values()]
    return {"matches": out}


def find(relay, body):
    match = relay.matches.get(body.get("match_id"))
    if match is None:
        return None
    return next((m for m in match.members.values() if m["session"].uid == body.get("uid")), None)


def emit(relay, body):
    member = find(relay, body)
    if member is None:
        return {"ok": False, "reason": "not_in_match"}
    if isinstance(body.get("data"), str):
        data = body["data"]
    else:
        text = json.dumps(body.get("frame"), separators=(",", ":"), ensure_ascii=False)
        data = base64.b64encode(text.encode()).decode()
    member["session"].send({"match_data": {"match_id": body["match_id"], "op_code": "28", "data": data,
                                           "reliable": body.get("reliable", True) is not False}})
    return {"ok": True}


def send_as(relay, body):
    member = find(relay, body)
    if member is None or not isinstance(body.get("text"), str):
        return {"ok": False, "reason": "not_in_match"}
    return {"ok": True, "answer": relay.message(member["session"], Opcode.TEXT, body["text"].encode())}


def mute(relay, body):
    member = find(relay, body)
    if member is None:
        return {"ok": False, "reason": "not_in_match"}
    member["session"].muted = body.get("muted", True) is True
    return {"ok": True}


def controls(relay):
    return {"relay_members": lambda state, body: members(relay, body),
            "relay_emit": lambda state, body: emit(relay, body),
            "relay_send": lambda state, body: send_as(relay, body),
            "relay_mute": lambda state, body: mute(relay, body)}
