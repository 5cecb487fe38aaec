"""RPC "qz_online": the cloud copies of an account's pilots.

Per user: pilots {id -> {"id", "name", "version", "data", "age_declaration", "history"}} and the
ids deleted on the server.
  {"action": "list", "cursor"}          -> {"pilots": [{"id", "name", "version"}], "deleted",
                                            "cursor" (next page or ""), "pilot_age"}
  {"action": "pull", "pilot"}           -> {"ok", "pilot": {"id", "name", "version", "data",
                                            "age_declaration"}} | {"ok": false, "reason": "not_found"}
  {"action": "save", "pilot", "base", "data", "name"?, "age_declaration"?}
                                        -> {"ok", "pilot", "version"} | {"ok": false,
                                            "reason": "conflict", "version"} when `base` is stale
  {"action": "capabilities"}            -> {"ok", "cloud", "pilot_age", "safety", "remote_config"}
  {"action": "rename", "pilot", "name"} -> {"ok", "pilot", "name"} | reason "invalid_name"
  {"action": "delete", "pilot"}         -> {"ok", "pilot"}
  {"action": "history", "pilot"}        -> {"ok", "pilot", "entries": [{"version", "at"}]}
  {"action": "age_save", "pilot", "age_declaration", "baseline"}
                                        -> {"saved": true, "pilot", "age_declaration"}
A "conflict" fault makes the next save answer "conflict".
"""

import time
import unicodedata

NAME_LIMIT = 18


def store(ctx):
    users = ctx.store("online")
    return users.setdefault(ctx.uid, {"pilots": {}, "deleted": []})


def valid_name(name):
    if not isinstance(name, str):
        return False
    name = name.strip()
    if not name or len(name) > NAME_LIMIT or name.lower().startswith("[bot]"):
        return False
    return all(unicodedata.category(c)[0] != "C" for c in name)


def qz_online(ctx, payload):
    data = store(ctx)
    pilots = data["pilots"]
    action = payload.get("action")
    pilot_id = payload.get("pilot")
    if action == "list":
        ids = sorted(pilots)
        size = max(1, int(ctx.state.config["page_size"]))
        try:
            start = int(payload.get("cursor") or 0)
        except (TypeError, ValueError):
            start = 0
        page = ids[start:start + size]
        more = start + size < len(ids)
        answer = {"pilots": [{"id": p, "name": pilots[p]["name"], "version": pilots[p]["version"]} for p in page],
                  "deleted": list(data["deleted"]), "cursor": str(start + size) if more else ""}
        if ctx.state.config.get("pilot_age"):
            answer["pilot_age"] = 1
        return answer
    if action == "capabilities":
        return {"ok": True, "cloud": True, "pilot_age": 1, "safety": {"enabled": True},
                "remote_config": {"schema": 1, "enabled": False}}
    if not isinstance(pilot_id, str) or not (1 <= len(pilot_id) <= 64):
        return {"ok": False, "reason": "invalid_pilot"}
    pilot = pilots.get(pilot_id)
    if action == "pull":
        if pilot is None:
            return {"ok": False, "reason": "not_found"}
        return {"ok": True, "pilot": {k: pilot[k] for k in ("id", "name", "version", "data", "age_declaration")}}
    if action == "save":
        current = pilot["version"] if pilot else ""
        conflict = (getattr(ctx, "fault", None) or {}).get("kind") == "conflict"
        if conflict or str(payload.get("base", "")) != current:
            return {"ok": False, "reason": "conflict", "version": current}
        if pilot is None:
            if pilot_id in data["deleted"]:
                return {"ok": False, "reason": "deleted"}
            pilot = pilots[pilot_id] = {"id": pilot_id, "name": "Pilote", "version": "", "data": {},
                                        "age_declaration": None, "history": []}
        if "name" in payload and valid_name(payload["name"]):
            pilot["name"] = payload["name"].strip()
        pilot["data"] = payload.get("data", {})
        if "age_declaration" in payload:
            pilot["age_declaration"] = payload["age_declaration"]
        pilot["version"] = f"v{len(pilot['history']) + 1}"
        pilot["history"].append({"version": pilot["version"], "at": int(time.time())})
        return {"ok": True, "pilot": pilot_id, "version": pilot["version"]}
    if pilot is None:
        return {"ok": False, "reason": "not_found"}
    if action == "rename":
        if not valid_name(payload.get("name")):
            return {"ok": False, "reason": "invalid_name"}
        pilot["name"] = payload["name"].strip()
        return {"ok": True, "pilot": pilot_id, "name": pilot["name"]}
    if action == "delete":
        del pilots[pilot_id]
        data["deleted"].append(pilot_id)
        return {"ok": True, "pilot": pilot_id}
    if action == "history":
        return {"ok": True, "pilot": pilot_id, "entries": list(pilot["history"])}
    if action == "age_save":
        pilot["age_declaration"] = payload.get("age_declaration")
        return {"saved": True, "pilot": pilot_id, "age_declaration": pilot["age_declaration"]}
    return {"ok": False, "reason": "unknown_action"}


RPCS = {"qz_online": qz_online}
