"""RPC "qz_online": the cloud copies of an account's pilots.

Per user: pilots {id -> {"id", "name", "version", "seq", "profile", "ledger", "recent", "data",
"age_declaration", "history"}} and the ids deleted on the server.
  {"action": "list", "cursor"}          -> {"pilots": [{"id", "name", "version"}], "deleted",
                                            "cursor" (next page or ""), "pilot_age"}
  {"action": "pull", "pilot"}           -> {"ok", "found", "deleted", "version", "pilot_age",
                                            "value": {"name", "profile", "ledger", "seq", "recent",
                                            "age_declaration"}} ("value" only when found)
  {"action": "save", "pilot", "version" (or "base"), "seq"?, "name"?, "profile"?, "ledger"?,
   "data"?, "age_declaration"?}         -> {"ok", "saved", "pilot", "version", "pilot_age"} |
                                            {"ok": false, "saved": false, "conflict": true,
                                            "reason": "conflict", "version"} when the version is stale |
                                            reason "name_taken" when another pilot bears the name
  {"action": "capabilities"}            -> {"ok", "cloud", "pilot_age", "safety", "remote_config",
                                            "pilot_names": {"enabled", "policy"}} and the fields
                                            of the other modules (the matchmaker's)
  rename, delete, history, restore_info: modules/cloud_saves.py
  {"action": "age_save", "pilot", "age_declaration", "baseline"}
                                        -> {"saved": true, "pilot", "age_declaration"}
A "conflict" fault makes the next save answer "conflict".

Control op "online_seed" {"uid", "pilots": [{"id", "name", "profile", "ledger", "age_declaration"}],
"deleted": [ids]} puts cloud copies on an account as another device would have saved them.
"""

import time
import unicodedata

NAME_LIMIT = 18


def store(ctx):
    users = ctx.store("online")
    return users.setdefault(ctx.uid, {"pilots": {}, "deleted": []})


def new_pilot(pilot_id, name="Pilote"):
    return {"id": pilot_id, "name": name, "version": "", "seq": 0, "profile": "", "ledger": {}, "recent": [],
            "data": {}, "age_declaration": None, "history": []}


def copy_of(pilot):
    return {"name": pilot["name"], "profile": pilot.get("profile", ""), "ledger": pilot.get("ledger", {}),
            "seq": pilot.get("seq", 0), "recent": pilot.get("recent", []),
            "age_declaration": pilot.get("age_declaration") or {}}


def seed(state, body):
    users = state.modules.setdefault("online", {})
    data = users.setdefault(body.get("uid"), {"pilots": {}, "deleted": []})
    for entry in body.get("pilots", []):
        before = data["pilots"].get(entry["id"])
        pilot = data["pilots"][entry["id"]] = new_pilot(entry["id"], entry.get("name", "Pilote"))
        for key in ("profile", "ledger", "age_declaration", "recent"):
            if key in entry:
                pilot[key] = entry[key]
        # A copy seeded over an existing one is a newer version of it.
        pilot["history"] = list(before["history"]) if before else []
        pilot["seq"] = (before["seq"] if before else 0) + 1
        pilot["version"] = f"v{len(pilot['history']) + 1}"
        pilot["history"].append({"version": pilot["version"], "at": int(time.time())})
    data["deleted"].extend(body.get("deleted", []))
    return {"ok": True}


def name_owner(ctx, name, pilot_id):
    """Another pilot, of any account, that bears `name` (case-insensitive)."""
    key = name.casefold()
    for user in ctx.state.modules.get("online", {}).values():
        for other in user["pilots"].values():
            if other["id"] != pilot_id and other["name"].casefold() == key:
                return other["id"]
    return None


def valid_name(name):
    if not isinstance(name, str):
        return False
    name = name.strip()
    if not name or len(name) > NAME_LIMIT or name.lower().startswith("[bot]"):
        return False
    return all(unicodedata.category(c)[0] != "C" for c in name)


def safety_of(ctx):
    """The capabilities' `safety` of this account, from the safety module's records (safety.py):
    {"enabled", "accepted", "request"?}."""
    data = ctx.store("safety").get(ctx.uid, {})
    policy = ctx.state.modules.get("safety_rules", {"accepted": True})
    answer = {"enabled": True, "accepted": bool(data.get("accepted", policy.get("accepted", True)))}
    if data.get("request"):
        answer["request"] = dict(data["request"])
    return answer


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
        # The other modules' fields (the matchmaker's modes, rules, public matches...) come first;
        # this module's own answer stands over them.
        answer = ctx.capabilities()
        answer.update({"ok": True, "cloud": True, "pilot_age": 1, "safety": safety_of(ctx),
                       "remote_config": {"schema": 1, "enabled": False},
                       "pilot_names": {"enabled": bool(ctx.state.config.get("pilot_names", True)),
                                       "policy": "unique-pilot-names-v1"}})
        return answer
    if not isinstance(pilot_id, str) or not (1 <= len(pilot_id) <= 64):
        return {"ok": False, "reason": "invalid_pilot"}
    pilot = pilots.get(pilot_id)
    if action == "pull":
        answer = {"ok": True, "found": pilot is not None, "deleted": pilot_id in data["deleted"],
                  "version": pilot["version"] if pilot else "", "pilot_age": 1 if ctx.state.config.get("pilot_age") else 0}
        if pilot is not None:
            answer["value"] = copy_of(pilot)
        return answer
    if action == "save":
        current = pilot["version"] if pilot else ""
        conflict = (getattr(ctx, "fault", None) or {}).get("kind") == "conflict"
        seen = payload.get("version", payload.get("base", ""))
        if conflict or str(seen) != current:
            return {"ok": False, "saved": False, "conflict": True, "reason": "conflict", "version": current}
        if pilot is None and pilot_id in data["deleted"]:
            return {"ok": False, "saved": False, "reason": "deleted"}
        # Pilot names are unique across every account ("unique-pilot-names-v1").
        if isinstance(payload.get("name"), str) and name_owner(ctx, payload["name"].strip(), pilot_id):
            return {"ok": False, "saved": False, "reason": "name_taken"}
        if pilot is None:
            pilot = pilots[pilot_id] = new_pilot(pilot_id)
        if "name" in payload and valid_name(payload["name"]):
            pilot["name"] = payload["name"].strip()
        for key in ("data", "profile", "ledger", "age_declaration"):
            if key in payload:
                pilot[key] = payload[key]
        pilot["seq"] = int(pilot.get("seq", 0)) + 1
        pilot["version"] = f"v{len(pilot['history']) + 1}"
        pilot["history"].append({"version": pilot["version"], "at": int(time.time())})
        return {"ok": True, "saved": True, "pilot": pilot_id, "version": pilot["version"],
                "pilot_age": 1 if ctx.state.config.get("pilot_age") else 0}
    if pilot is None:
        return {"ok": False, "reason": "not_found"}
    if action == "age_save":
        pilot["age_declaration"] = payload.get("age_declaration")
        return {"saved": True, "pilot": pilot_id, "age_declaration": pilot["age_declaration"]}
    return {"ok": False, "reason": "unknown_action"}


RPCS = {"qz_online": qz_online}
CONTROLS = {"online_seed": seed}
