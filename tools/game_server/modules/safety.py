"""RPC "qz_safety": the account-deletion side of the safety service.

  {"action": "status"}                        -> {"ok", "enabled", "accepted", "rules_version", "request"?}
  {"action": "delete_prepare"}                -> {"ok", "token"}
  {"action": "delete_request", "token", "confirmed": true}
                                              -> {"ok", "request": {"id", "status": "queued"}} |
                                                 {"ok": false, "reason": "confirmation_expired"}
  {"action": "delete_cancel", "request"}      -> the status, the request now "cancelled"
  {"action": "accept_rules", "version"}       -> the status | reason "rules_version"
  {"action": "blocks"}                        -> {"ok", "blocked": [{"uid", "name"}]}
  {"action": "recent"}                        -> {"ok", "players": [{"uid", "name", "match"}]}
  {"action": "report", "target", "reason", "encounter"?}
                                              -> {"ok"} | reasons "not_found", "self", "invalid_reason"
  {"action": "block" | "unblock", "target", "reason"}
                                              -> {"ok"}; a block also ends every friendship and
                                                 request between the two accounts' pilots
Per user: the prepared token, the request, whether the community rules were accepted, "blocked"
(uids), "reports" and "recent" (set by the control op "safety_recent" {"uid", "players"}). An
account that has not said answers the policy's `accepted` (control op "safety_rules"
{"accepted": bool}, true unless set), which the capabilities' `safety` of online.py reads too.
"""

import importlib.util
import os
import secrets

REASONS = ("name", "harassment", "cheating", "other")
BLOCK_LIMIT = 200


def _social():
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "social.py")
    found = importlib.util.spec_from_file_location("gs_safety_social", path)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


social = _social()


def display_name(state, uid):
    for pilot in state.modules.get("online", {}).get(uid, {}).get("pilots", {}).values():
        return pilot.get("name", "Pilote")
    return "Pilote"

RULES_VERSION = "2026-10-19"


def rules_policy(state):
    return state.modules.setdefault("safety_rules", {"accepted": True})


def status(data, state=None):
    accepted = data.get("accepted", rules_policy(state)["accepted"] if state is not None else False)
    answer = {"ok": True, "enabled": True, "accepted": bool(accepted), "rules_version": RULES_VERSION}
    if data.get("request"):
        answer["request"] = dict(data["request"])
    return answer


def set_rules(state, body):
    rules_policy(state)["accepted"] = bool(body.get("accepted", True))
    return {"ok": True}


def qz_safety(ctx, payload):
    data = ctx.store("safety").setdefault(ctx.uid, {})
    action = payload.get("action")
    if action == "status":
        return status(data, ctx.state)
    if action == "delete_prepare":
        data["token"] = secrets.token_hex(12)
        return {"ok": True, "token": data["token"]}
    if action == "delete_request":
        token = data.pop("token", None)
        if not token or payload.get("token") != token or payload.get("confirmed") is not True:
            return {"ok": False, "reason": "confirmation_expired"}
        data["request"] = {"id": "del_" + secrets.token_hex(6), "status": "queued"}
        return {"ok": True, "request": dict(data["request"])}
    if action == "delete_cancel":
        request = data.get("request")
        if request and payload.get("request") == request["id"]:
            request["status"] = "cancelled"
        return status(data, ctx.state)
    if action == "accept_rules":
        if payload.get("version") != RULES_VERSION:
            return {"ok": False, "reason": "rules_version"}
        data["accepted"] = True
        return status(data, ctx.state)
    if action == "blocks":
        return {"ok": True, "blocked": [{"uid": u, "name": display_name(ctx.state, u)} for u in data.get("blocked", [])]}
    if action == "recent":
        return {"ok": True, "players": list(data.get("recent", []))[:20]}
    if action in ("report", "block", "unblock"):
        target = payload.get("target")
        known = ctx.state.users.keys() | ctx.state.modules.get("online", {}).keys()
        if not isinstance(target, str) or target not in known:
            return {"ok": False, "reason": "not_found"}
        if target == ctx.uid:
            return {"ok": False, "reason": "self"}
        if action == "report":
            if payload.get("reason") not in REASONS:
                return {"ok": False, "reason": "invalid_reason"}
            entry = {"target": target, "reason": payload["reason"]}
            if isinstance(payload.get("encounter"), str):
                entry["encounter"] = payload["encounter"]
            data.setdefault("reports", []).append(entry)
            return {"ok": True}
        blocked = data.setdefault("blocked", [])
        if action == "unblock":
            data["blocked"] = [u for u in blocked if u != target]
            return {"ok": True}
        if target not in blocked:
            if len(blocked) >= BLOCK_LIMIT:
                return {"ok": False, "reason": "block_limit"}
            blocked.append(target)
        social.block_accounts(ctx.state, ctx.uid, target)
        return {"ok": True}
    return {"ok": False, "reason": "unknown_action"}


def seed_recent(state, body):
    data = state.modules.setdefault("safety", {}).setdefault(body.get("uid"), {})
    data["recent"] = [p for p in body.get("players", []) if isinstance(p, dict)][:20]
    return {"ok": True}


RPCS = {"qz_safety": qz_safety}
CONTROLS = {"safety_rules": set_rules, "safety_recent": seed_recent}
