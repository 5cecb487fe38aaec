"""RPC "qz_party": friends groups of up to six cloud pilots who are friends ("social" module).

Store "party": {"groups": {id: group}, "invites": {pilot: [group ids]}}. A group:
{"id", "leader" (uid), "members": [{"uid", "pilot", "profile"}], "phase", "mode", "options",
"flow" 2, "launch_id", "requests": [{"pilot", "request", "profile", "uid"}], "acks": {pilot: profile},
"generation", "launches": {pilot: launch}}.

Every reply: {"ok", "reason"?, "party"? (the caller's group as the client reads it, with its own
"launch"), "invitations": [{"party", "group": {"members"}}]}; "view" adds "friends" and "cursor" "".
Phases: "idle" -> "search" -> "preparing" (every member sends "launch_ack" with the launch_id) ->
"queued" (a launch per member: {"party", "generation", "pilot", "mode", "build", "rules",
"options", "request", "profile"}, registered with the matchmaker's group queue, which members poll
with "poll" and "cancel" carrying the launch's "request") -> "cancel" (no "request") -> "idle".
A block ends a shared group for the one who blocks: an account block ("qz_safety") takes every
pilot of the account out of a group that holds a pilot of the blocked account, a pilot block
("qz_pilot_social") takes the pilot out of a group that holds the blocked pilot.
"""

import importlib.util
import os
import secrets
import time

LIMIT = 6


def _sibling(name):
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), name + ".py")
    found = importlib.util.spec_from_file_location("gs_party_" + name, path)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


social = _sibling("social")
safety = _sibling("safety")
matchmaker = _sibling("matchmaker")
BUILD = matchmaker.BUILD


def store(ctx):
    data = ctx.store("party")
    data.setdefault("groups", {})
    data.setdefault("invites", {})
    return data


def group_of(data, pilot):
    for group in data["groups"].values():
        if any(m["pilot"] == pilot for m in group["members"]):
            return group
    return None


def public(ctx, group, pilot):
    members = [{"uid": m["uid"], "pilot": m["pilot"], "profile": m.get("profile") or {},
                "online": social.online(ctx.state, m["uid"])} for m in group["members"]]
    out = {"id": group["id"], "leader": group["leader"], "members": members, "phase": group["phase"],
           "mode": group["mode"], "options": group["options"], "flow": 2, "launch_id": group.get("launch_id", ""),
           "requests": [{"pilot": r["pilot"], "request": r["request"], "profile": r.get("profile") or {}}
                        for r in group["requests"]]}
    launch = group.get("launches", {}).get(pilot)
    if launch:
        out["launch"] = launch
    return out


def summary(group):
    return {"members": [{"pilot": m["pilot"], "profile": m.get("profile") or {}} for m in group["members"]],
            "phase": group["phase"]}


def reply(ctx, data, pilot, ok=True, reason=None, extra=None):
    answer = {"ok": ok}
    if reason:
        answer["reason"] = reason
    group = group_of(data, pilot)
    if group:
        answer["party"] = public(ctx, group, pilot)
    answer["invitations"] = [{"party": gid, "group": summary(data["groups"][gid])}
                             for gid in data["invites"].get(pilot, []) if gid in data["groups"]]
    answer.update(extra or {})
    return answer


def friends_view(ctx, data, pilot):
    known = social.owners(ctx.state)
    out = []
    for pid in social.node(ctx, pilot)["friends"]:
        if pid not in known:
            continue
        uid, rec = known[pid]
        entry = {"pilot": pid, "uid": uid, "name": rec.get("name", "Pilote"),
                 "profile": {"name": rec.get("name", "Pilote"), "avatar": "helmet"}, "online": social.online(ctx.state, uid)}
        group = group_of(data, pid)
        if group:
            entry["group"] = summary(group)
        out.append(entry)
    return out


def blocked_between(ctx, a, b):
    return b in social.node(ctx, a)["blocked"] or a in social.node(ctx, b)["blocked"]


def remove_member(data, group, pilot):
    group["members"] = [m for m in group["members"] if m["pilot"] != pilot]
    group.get("launches", {}).pop(pilot, None)
    if not group["members"]:
        del data["groups"][group["id"]]
        return
    if group["leader"] not in [m["uid"] for m in group["members"]]:
        group["leader"] = group["members"][0]["uid"]
    if group["phase"] in ("preparing", "queued"):
        group["phase"], group["launch_id"], group["acks"], group["launches"] = "idle", "", {}, {}
        group["reason"] = "member_left"


def qz_party(ctx, payload):
    social.seen(ctx.state)[ctx.uid] = time.time()
    action = payload.get("action")
    pilot = payload.get("pilot")
    known = social.owners(ctx.state)
    if not isinstance(pilot, str) or known.get(pilot, ("",))[0] != ctx.uid:
        return {"ok": False, "reason": "unavailable"}
    if payload.get("flow") != 2 or payload.get("build") != BUILD:
        return {"ok": False, "reason": "group_update_required"}
    data = store(ctx)
    group = group_of(data, pilot)
    profile = payload.get("profile") if isinstance(payload.get("profile"), dict) else {}
    if group and profile and action in ("view", "heartbeat"):
        for m in group["members"]:
            if m["pilot"] == pilot:
                m["profile"] = profile
    leader = group is not None and group["leader"] == ctx.uid
    target = payload.get("target")
    if action == "view":
        return reply(ctx, data, pilot, extra={"friends": friends_view(ctx, data, pilot), "cursor": ""})
    if action in ("heartbeat", "ready"):
        return reply(ctx, data, pilot)
    if action == "create":
        if group:
            return reply(ctx, data, pilot, False, "already_grouped")
        gid = "g_" + secrets.token_hex(8)
        data["groups"][gid] = {"id": gid, "leader": ctx.uid, "members": [{"uid": ctx.uid, "pilot": pilot, "profile": profile}],
                               "phase": "idle", "mode": "king", "options": {}, "flow": 2, "launch_id": "",
                               "requests": [], "acks": {}, "generation": 0, "launches": {}}
        return reply(ctx, data, pilot)
    if action in ("accept", "decline"):
        gid = payload.get("party")
        invites = data["invites"].get(pilot, [])
        if gid not in invites or gid not in data["groups"]:
            return reply(ctx, data, pilot, False, "group_unavailable")
        invites.remove(gid)
        if action == "decline":
            return reply(ctx, data, pilot)
        if group:
            return reply(ctx, data, pilot, False, "already_grouped")
        joined = data["groups"][gid]
        if len(joined["members"]) >= LIMIT:
            return reply(ctx, data, pilot, False, "group_full")
        joined["members"].append({"uid": ctx.uid, "pilot": pilot, "profile": profile})
        return reply(ctx, data, pilot)
    if action == "join":
        other = group_of(data, target) if isinstance(target, str) else None
        if other is None:
            return reply(ctx, data, pilot, False, "group_unavailable")
        if target not in social.node(ctx, pilot)["friends"]:
            return reply(ctx, data, pilot, False, "friend_required")
        if any(blocked_between(ctx, pilot, m["pilot"]) for m in other["members"]):
            return reply(ctx, data, pilot, False, "blocked")
        if group:
            return reply(ctx, data, pilot, False, "already_grouped")
        if len(other["members"]) >= LIMIT:
            return reply(ctx, data, pilot, False, "group_full")
        if not any(r["pilot"] == pilot for r in other["requests"]):
            other["requests"].append({"pilot": pilot, "request": "r_" + secrets.token_hex(6), "profile": profile,
                                      "uid": ctx.uid})
        return reply(ctx, data, pilot, extra={"join_requested": True})
    if action == "leave":
        if not group:
            return reply(ctx, data, pilot, False, "group_unavailable")
        remove_member(data, group, pilot)
        return reply(ctx, data, pilot)
    if group is None:
        return reply(ctx, data, pilot, False, "group_unavailable")
    if action == "launch_ack":
        if group["phase"] != "preparing" or payload.get("launch_id") != group.get("launch_id"):
            return reply(ctx, data, pilot, False, "stale_request")
        group["acks"][pilot] = profile
        if all(m["pilot"] in group["acks"] for m in group["members"]):
            group["generation"] += 1
            group["phase"] = "queued"
            request = secrets.token_hex(16)
            registered = matchmaker.party_launch(ctx.state, {
                "party": group["id"], "request": request, "mode": group["mode"], "options": group["options"],
                "members": [{"uid": m["uid"], "pilot": m["pilot"], "profile": group["acks"][m["pilot"]]}
                            for m in group["members"]]})
            rules = registered.get("launch", {}).get("rules", "")
            group["launches"] = {m["pilot"]: {"party": group["id"], "generation": group["generation"],
                                              "pilot": m["pilot"], "mode": group["mode"], "build": BUILD,
                                              "rules": rules, "options": group["options"], "request": request,
                                              "profile": group["acks"][m["pilot"]]} for m in group["members"]}
        return reply(ctx, data, pilot)
    if not leader:
        return reply(ctx, data, pilot, False, "organizer_required")
    if action == "invite":
        if not isinstance(target, str) or target not in social.node(ctx, pilot)["friends"]:
            return reply(ctx, data, pilot, False, "friend_required")
        if blocked_between(ctx, pilot, target):
            return reply(ctx, data, pilot, False, "blocked")
        if len(group["members"]) >= LIMIT:
            return reply(ctx, data, pilot, False, "group_full")
        invites = data["invites"].setdefault(target, [])
        if group["id"] not in invites:
            invites.append(group["id"])
        return reply(ctx, data, pilot)
    if action == "kick":
        if target == pilot or not any(m["pilot"] == target for m in group["members"]):
            return reply(ctx, data, pilot, False, "stale_request")
        remove_member(data, group, target)
        return reply(ctx, data, pilot)
    if action in ("approve", "refuse"):
        found = [r for r in group["requests"] if r["pilot"] == target and r["request"] == payload.get("request")]
        if not found:
            return reply(ctx, data, pilot, False, "stale_request")
        group["requests"].remove(found[0])
        if action == "approve":
            if len(group["members"]) >= LIMIT:
                return reply(ctx, data, pilot, False, "group_full")
            if group_of(data, target):
                return reply(ctx, data, pilot, False, "already_grouped")
            group["members"].append({"uid": found[0]["uid"], "pilot": target, "profile": found[0].get("profile") or {}})
        return reply(ctx, data, pilot)
    if action == "dissolve":
        del data["groups"][group["id"]]
        return reply(ctx, data, pilot)
    if action == "cancel":
        group["phase"], group["launch_id"], group["acks"], group["launches"] = "idle", "", {}, {}
        return reply(ctx, data, pilot)
    if action == "search":
        if group["phase"] != "idle":
            return reply(ctx, data, pilot, False, "search_in_progress")
        mode = payload.get("mode", group["mode"])
        if mode not in ("king", "coliseum", "fugitif"):
            return reply(ctx, data, pilot, False, "mode_unavailable")
        if mode == "fugitif" and len(group["members"]) > 2:
            return reply(ctx, data, pilot, False, "mode_capacity")
        group["mode"] = mode
        if isinstance(payload.get("options"), dict):
            group["options"] = payload["options"]
        group["phase"], group["launch_id"], group["acks"], group["launches"] = "preparing", "l_" + secrets.token_hex(8), {}, {}
        return reply(ctx, data, pilot)
    return {"ok": False, "reason": "unknown_action"}


def capabilities(state):
    return {"parties": True, "party_version": 1, "party_flow": 2}


def cancel(ctx, payload):
    """The group search's cancel carries its request (the matchmaker's); the leader's has none."""
    if "request" in payload:
        return matchmaker.party_rpc(ctx, payload)
    return qz_party(ctx, payload)


def leave_shared_groups(ctx, mine, theirs):
    """Takes the pilots `mine` out of every group that also holds one of `theirs`."""
    data = store(ctx)
    for group in list(data["groups"].values()):
        pilots = [m["pilot"] for m in group["members"]]
        if any(p in theirs for p in pilots):
            for pilot in [p for p in pilots if p in mine]:
                if group["id"] in data["groups"]:
                    remove_member(data, group, pilot)


def account_block(ctx, payload):
    answer = safety.qz_safety(ctx, payload)
    if answer.get("ok") and isinstance(payload.get("target"), str):
        known = social.owners(ctx.state)
        leave_shared_groups(ctx, {p for p, (u, _) in known.items() if u == ctx.uid},
                            {p for p, (u, _) in known.items() if u == payload["target"]})
    return answer


def pilot_block(ctx, payload):
    answer = social.qz_pilot_social(ctx, payload)
    if answer.get("ok", True) and isinstance(payload.get("pilot"), str) and isinstance(payload.get("target"), str):
        leave_shared_groups(ctx, {payload["pilot"]}, {payload["target"]})
    return answer


RPCS = {"qz_party": qz_party}
ACTIONS = {("qz_party", "cancel"): cancel, ("qz_safety", "block"): account_block, ("qz_pilot_social", "block"): pilot_block}
CAPABILITIES = capabilities
