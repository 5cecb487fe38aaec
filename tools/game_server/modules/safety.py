"""RPC "qz_safety": the account-deletion side of the safety service.

  {"action": "status"}                        -> {"ok", "enabled", "accepted", "rules_version", "request"?}
  {"action": "delete_prepare"}                -> {"ok", "token"}
  {"action": "delete_request", "token", "confirmed": true}
                                              -> {"ok", "request": {"id", "status": "pending"}} |
                                                 {"ok": false, "reason": "confirmation_expired"}
  {"action": "delete_cancel", "request"}      -> the status, the request now "cancelled"
Per user: the prepared token, the request and whether the community rules were accepted; an
account that has not said answers the policy's `accepted` (control op "safety_rules"
{"accepted": bool}, true unless set), which the capabilities' `safety` of online.py reads too.
"""

import secrets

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
        data["request"] = {"id": "del_" + secrets.token_hex(6), "status": "pending"}
        return {"ok": True, "request": dict(data["request"])}
    if action == "delete_cancel":
        request = data.get("request")
        if request and payload.get("request") == request["id"]:
            request["status"] = "cancelled"
        return status(data, ctx.state)
    return {"ok": False, "reason": "unknown_action"}


RPCS = {"qz_safety": qz_safety}
CONTROLS = {"safety_rules": set_rules}
