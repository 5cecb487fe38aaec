"""The cloud-save actions of "qz_online" beyond pull/save, and the statistics backups of
"qz_pilot_social", answered from the same stored copies (module "online") and this module's
store ("cloud_saves": per user, per cloud pilot, {"backup": {"version", "statistics", "device"},
"results": [{"at", "mode", "gain"}]}).

  qz_online {"action": "rename", "pilot", "version", "name", "profile"}
      -> {"saved": true, "version", "value": {"name"}} | {"saved": false, "conflict": true} when
         the version is stale | {"saved": false, "reason": "name_invalid" | "name_reserved" |
         "name_taken"}
  qz_online {"action": "delete", "pilot", "confirm", "version"}
      -> {"deleted": true, "pilot"} | {"deleted": false, "reason"}
  qz_online {"action": "history", "pilot", "cursor"}
      -> {"results": [{"at" (ms), "mode", "gain"}], "cursor" ("" on the last page)}
  qz_online {"action": "restore_info", ...} -> the capabilities answer ("social" included)
  qz_pilot_social {"action": "statistics", "pilot"}
      -> {"ok": true, "pilot", "statistics": a complete snapshot of the server's rounds} (none kept
         here: an empty one at seq 0)
  qz_pilot_social {"action": "statistics_backups", "pilot"}
      -> {"ok": true, "version": 1, "graph": "pilot-v1", "pilot", "backups": [row?]}
  qz_pilot_social {"action": "statistics_backup", "pilot", "version", "device", "statistics"}
      -> {"ok": true, "pilot", "backup_version"} | {"ok": false, "reason": "backup_conflict" |
         "backup_too_large" | "invalid_backup"}

Control op "cloud_results" {"uid", "pilot", "results": [...]} adds online results to a pilot's
history, as the server's match results would.
"""

import json
import time
import unicodedata

NAME_LIMIT = 18
BACKUP_LIMIT = 480000
HISTORY_PAGE = 25


def saves(state, uid):
    return state.modules.setdefault("cloud_saves", {}).setdefault(uid, {})


def entry(state, uid, pilot_id):
    return saves(state, uid).setdefault(pilot_id, {"backup": None, "results": []})


def copies(ctx):
    return ctx.state.modules.setdefault("online", {}).setdefault(ctx.uid, {"pilots": {}, "deleted": []})


def name_refusal(name):
    if not isinstance(name, str):
        return "name_invalid"
    name = name.strip()
    if not name or len(name) > NAME_LIMIT or any(unicodedata.category(c)[0] == "C" for c in name):
        return "name_invalid"
    if name.lower().startswith("[bot]"):
        return "name_reserved"
    return None


def taken(ctx, name, pilot_id):
    key = name.casefold()
    for user in ctx.state.modules.get("online", {}).values():
        for other in user["pilots"].values():
            if other["id"] != pilot_id and other["name"].casefold() == key:
                return True
    return False


def new_version(pilot):
    pilot["version"] = f"v{len(pilot['history']) + 1}"
    pilot["history"].append({"version": pilot["version"], "at": int(time.time())})
    pilot["seq"] = int(pilot.get("seq", 0)) + 1


def rename(ctx, payload):
    data = copies(ctx)
    pilot = data["pilots"].get(payload.get("pilot"))
    if pilot is None:
        return {"saved": False, "reason": "missing"}
    if str(payload.get("version", "")) != pilot["version"]:
        return {"saved": False, "conflict": True, "version": pilot["version"]}
    name = payload.get("name")
    refusal = name_refusal(name)
    if refusal:
        return {"saved": False, "reason": refusal}
    name = name.strip()
    if taken(ctx, name, pilot["id"]):
        return {"saved": False, "reason": "name_taken"}
    profile = payload.get("profile")
    if not isinstance(profile, str) or len(profile.encode()) > 64 * 1024:
        return {"saved": False, "reason": "invalid_profile"}
    pilot["name"] = name
    pilot["profile"] = profile
    new_version(pilot)
    return {"saved": True, "version": pilot["version"], "value": {"name": name}}


def delete(ctx, payload):
    data = copies(ctx)
    pilot_id = payload.get("pilot")
    if not isinstance(pilot_id, str) or payload.get("confirm") != pilot_id:
        return {"deleted": False, "reason": "unconfirmed"}
    if pilot_id in data["deleted"] and pilot_id not in data["pilots"]:
        return {"deleted": True, "pilot": pilot_id}
    pilot = data["pilots"].get(pilot_id)
    if pilot is None:
        return {"deleted": False, "reason": "missing"}
    if str(payload.get("version", "")) not in ("", pilot["version"]):
        return {"deleted": False, "conflict": True, "reason": "conflict"}
    del data["pilots"][pilot_id]
    data["deleted"].append(pilot_id)
    saves(ctx.state, ctx.uid).pop(pilot_id, None)
    return {"deleted": True, "pilot": pilot_id}


def history(ctx, payload):
    pilot_id = payload.get("pilot")
    if pilot_id not in copies(ctx)["pilots"]:
        return {"results": [], "cursor": ""}
    rows = entry(ctx.state, ctx.uid, pilot_id)["results"]
    try:
        start = max(0, int(payload.get("cursor") or 0))
    except (TypeError, ValueError):
        start = 0
    page = rows[start:start + HISTORY_PAGE]
    more = start + HISTORY_PAGE < len(rows)
    return {"results": page, "cursor": str(start + HISTORY_PAGE) if more else ""}


def restore_info(ctx, payload):
    answer = ctx.capabilities()
    answer.update({"ok": True, "cloud": True, "pilot_age": 1})
    return answer


def owned(ctx, pilot_id):
    return isinstance(pilot_id, str) and pilot_id in copies(ctx)["pilots"]


def statistics(ctx, payload):
    pilot_id = payload.get("pilot")
    if not owned(ctx, pilot_id):
        return {"ok": False, "reason": "pilot_identity"}
    snapshot = {"schema": "qz-player-statistics-1", "pilot_id": pilot_id, "contexts": {}, "complete": True, "seq": 0,
                "generated_at": time.strftime("%Y-%m-%dT%H:%M:%S", time.gmtime())}
    return {"ok": True, "pilot": pilot_id, "statistics": snapshot}


def backups(ctx, payload):
    pilot_id = payload.get("pilot")
    if not owned(ctx, pilot_id):
        return {"ok": False, "reason": "pilot_identity"}
    backup = entry(ctx.state, ctx.uid, pilot_id)["backup"]
    rows = [{"version": backup["version"], "statistics": backup["statistics"]}] if backup else []
    return {"ok": True, "version": 1, "graph": "pilot-v1", "pilot": pilot_id, "backups": rows}


def upload(ctx, payload):
    pilot_id = payload.get("pilot")
    if not owned(ctx, pilot_id):
        return {"ok": False, "reason": "pilot_identity"}
    stats = payload.get("statistics")
    if not isinstance(stats, dict) or stats.get("pilot_id") != pilot_id:
        return {"ok": False, "reason": "invalid_backup"}
    if len(json.dumps(stats, separators=(",", ":"))) > BACKUP_LIMIT:
        return {"ok": False, "reason": "backup_too_large"}
    slot = entry(ctx.state, ctx.uid, pilot_id)
    current = slot["backup"]["version"] if slot["backup"] else ""
    if (getattr(ctx, "fault", None) or {}).get("kind") == "conflict" or str(payload.get("version", "")) != current:
        return {"ok": False, "reason": "backup_conflict"}
    count = int(current[1:]) + 1 if current.startswith("b") and current[1:].isdigit() else 1
    slot["backup"] = {"version": f"b{count}", "statistics": stats, "device": str(payload.get("device", ""))}
    return {"ok": True, "pilot": pilot_id, "backup_version": slot["backup"]["version"]}


def seed_results(state, body):
    slot = entry(state, body.get("uid"), body.get("pilot"))
    slot["results"].extend(r for r in body.get("results", []) if isinstance(r, dict))
    return {"ok": True}


def capabilities(state):
    return {"social": {"statistics_backup": True, "statistics": True}}


ACTIONS = {("qz_online", "rename"): rename, ("qz_online", "delete"): delete, ("qz_online", "history"): history,
           ("qz_online", "restore_info"): restore_info, ("qz_pilot_social", "statistics"): statistics,
           ("qz_pilot_social", "statistics_backups"): backups, ("qz_pilot_social", "statistics_backup"): upload}
CONTROLS = {"cloud_results": seed_results}
CAPABILITIES = capabilities
