"""RPC "qz_global": the older King-only queue, which clients use only while its switch is on. Its
clients log in by device id with an identity of their own (a hash of the installation's device id
and the local pilot), not with the account's session.

Requests: {"action": "enqueue", "request": 32 lower-case hex, "build": "qz-global-v1", "region",
"mode": "king", "profile": the room profile, "app_version"}, and {"action": "poll"|"cancel",
"request"}. No rules, pilot, features or options: the older queue has none.
Replies: the shapes of the current queue (matchmaker.py): "waiting", "busy", "cancelled",
"expired", "mode_unavailable" for another mode than King, an update refusal for another build,
and "assigned" {"state", "match_id", "ticket", "mode" "king", "build" "qz-global-v1", "seats",
"humans"} without "rules". Its tickets wait in the matchmaker's queue, apart from the current
ones, and its matches are made there under the same policy (control op "queue").
"""

import importlib.util
import os
import time


def _sibling(name):
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), name + ".py")
    found = importlib.util.spec_from_file_location("gs_global_" + name, path)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


matchmaker = _sibling("matchmaker")


def enqueue(ctx, payload):
    state = ctx.state
    request, mode = payload.get("request"), payload.get("mode", "king")
    if not isinstance(request, str) or not matchmaker.REQUEST.fullmatch(request):
        return {"ok": False, "reason": "invalid_request"}
    tickets = matchmaker.queue(state)
    known = tickets.get(request)
    if known is not None:
        return matchmaker.reply_of(known) if known["uid"] == ctx.uid else {"state": "busy"}
    if payload.get("build") != matchmaker.LEGACY_BUILD:
        return matchmaker.refusal("build_update_required")
    if mode != "king" or mode in matchmaker.policy(state)["closed"]:
        return {"state": "mode_unavailable", "mode": str(mode), "remote_config": {"schema": 1, "enabled": False}}
    matchmaker.expire_stale(state)
    if any(t["uid"] == ctx.uid and t["state"] == "waiting" for t in tickets.values()):
        return {"state": "busy"}
    profile = payload.get("profile") if isinstance(payload.get("profile"), dict) else {}
    tickets[request] = {"request": request, "uid": ctx.uid, "username": ctx.claims.get("usn", ""), "pilot": "",
                        "mode": "king", "options": matchmaker.clean_options("king", {}), "public": False,
                        "weekly": None, "return_token": "", "profile": profile, "party": "", "legacy": True,
                        "state": "waiting", "at": time.time(), "polled": time.time()}
    matchmaker.match_waiting(state)
    return matchmaker.reply_of(tickets[request])


def qz_global(ctx, payload):
    action = payload.get("action")
    if action == "enqueue":
        return enqueue(ctx, payload)
    ticket = matchmaker.queue(ctx.state).get(payload.get("request"))
    if ticket is not None and not ticket.get("legacy"):
        return {"state": "expired"}  # a current queue's request is not this queue's
    if action == "poll":
        return matchmaker.poll(ctx, payload)
    if action == "cancel":
        return matchmaker.cancel(ctx, payload)
    return {"ok": False, "reason": "unknown_action"}


RPCS = {"qz_global": qz_global}
