"""RPC "qz_safety": the account-deletion side of the safety service.

  {"action": "status"}                        -> {"ok", "enabled", "accepted", "rules_version", "request"?}
  {"action": "delete_prepare"}                -> {"ok", "token"}
  {"action": "delete_request", "token", "confirmed": true}
                                              -> {"ok", "request": {"id", "status": "pending"}} |
                                                 {"ok": false, "reason": "confirmation_expired"}
  {"action": "delete_cancel", "request"}      -> the status, the request now "cancelled"
Per user: the prepared token and the request.
"""

import secrets

RULES_VERSION = "2026-10-19"


def status(data):
    answer = {"ok": True, "enabled": True, "accepted": bool(data.get("accepted")), "rules_version": RULES_VERSION}
    if data.get("request"):
        answer["request"] = dict(data["request"])
    return answer


def qz_safety(ctx, payload):
    data = ctx.store("safety").setdefault(ctx.uid, {})
    action = payload.get("action")
    if action == "status":
        return status(data)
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
        return status(data)
    return {"ok": False, "reason": "unknown_action"}


RPCS = {"qz_safety": qz_safety}
