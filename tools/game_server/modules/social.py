"""RPC "qz_pilot_social": the friend graph of cloud pilots.

A pilot is a cloud copy of the "online" module ({uid: {"pilots": {id: {"name", ...}}}}); only its
owner speaks for it. Its code is "QZ-" and the first 20 upper-case hex digits of SHA-256 of its id.
Per pilot (store "social", keyed by pilot id): {"friends", "incoming", "outgoing", "blocked"},
lists of pilot ids. A friendship, a request or a block binds both ends at once.

  {"action": "view", "pilot"}                  -> the view: {"ok", "version" 1, "graph" "pilot-v1",
                                                  "pilot", "code", "profile", "friends", "incoming",
                                                  "outgoing", "blocked", "recent"}
  {"action": "lookup", "pilot", "code"}        -> common fields and "target" (a row) | "not_found"
  {"action": "search", "pilot", "query"}       -> common fields, "query", "results" (rows with
                                                  "relation"; at most 20), "more"
  {"action": "request" | "accept" | "decline" | "cancel" | "remove" | "block" | "unblock",
   "pilot", "target"}                          -> the view | reasons "not_found", "self",
                                                  "blocked", "limit", "conflict"
  {"action": "compare", "pilot", "target"}     -> common fields, "target", "statistics",
                                                  "own_statistics" | "friend_required"
Rows: {"pilot", "name", "avatar", "online"}; "online" is true for an account seen in the last 30 s.

Control op "social_as" {"uid", "rpc", "payload"} answers a "qz_pilot_social" or "qz_party" call
made as an account that no client signs in as (the test's other player).
"""

import hashlib
import importlib.util
import os
import time

GRAPH = "pilot-v1"
LIST_LIMIT = 200
SEARCH_LIMIT = 20
STATISTICS_SCHEMA = "qz-player-statistics-1"


def code_of(pilot):
    return "QZ-" + hashlib.sha256(pilot.encode()).hexdigest()[:20].upper()


def owners(state):
    """{pilot id: (uid, pilot record)} over every account's cloud pilots."""
    out = {}
    for uid, user in state.modules.get("online", {}).items():
        for pid, pilot in user.get("pilots", {}).items():
            out[pid] = (uid, pilot)
    return out


def node(ctx, pilot):
    graph = ctx.store("social").setdefault(pilot, {})
    for key in ("friends", "incoming", "outgoing", "blocked"):
        graph.setdefault(key, [])
    return graph


def seen(state):
    """uid -> time of its last request; presence is not kept across a restart."""
    if not hasattr(state, "social_seen"):
        state.social_seen = {}
    return state.social_seen


def online(state, uid):
    return time.time() - seen(state).get(uid, 0) < 30


def row(state, known, pid):
    uid, pilot = known.get(pid, ("", {}))
    return {"pilot": pid, "name": pilot.get("name", "Pilote"), "avatar": "helmet", "online": online(state, uid)}


def common(pilot):
    return {"ok": True, "version": 1, "graph": GRAPH, "pilot": pilot}


def view(ctx, pilot):
    known = owners(ctx.state)
    graph = node(ctx, pilot)
    answer = common(pilot)
    answer.update({"code": code_of(pilot),
                   "profile": {"pilot": pilot, "name": known.get(pilot, ("", {}))[1].get("name", "Pilote"),
                               "avatar": "helmet"},
                   "recent": []})
    for key in ("friends", "incoming", "outgoing", "blocked"):
        answer[key] = [row(ctx.state, known, p) for p in graph[key] if p in known][:LIST_LIMIT]
    return answer


def drop(values, item):
    while item in values:
        values.remove(item)


def relation(mine, other):
    if other in mine["friends"]:
        return "accepted"
    if other in mine["incoming"]:
        return "incoming"
    if other in mine["outgoing"]:
        return "outgoing"
    return "none"


def statistics(pilot):
    return {"schema": STATISTICS_SCHEMA, "pilot_id": pilot, "contexts": {}, "updated_at": ""}


def graph_action(ctx, action, pilot, target):
    mine, theirs = node(ctx, pilot), node(ctx, target)
    if action == "request":
        if pilot in theirs["blocked"] or target in mine["blocked"]:
            return {"ok": False, "reason": "blocked"}
        if target in mine["friends"] or target in mine["outgoing"]:
            return {"ok": False, "reason": "conflict"}
        if target in mine["incoming"]:  # both asked: a friendship
            action = "accept"
        elif len(mine["outgoing"]) >= LIST_LIMIT or len(theirs["incoming"]) >= LIST_LIMIT:
            return {"ok": False, "reason": "limit"}
        else:
            mine["outgoing"].append(target)
            theirs["incoming"].append(pilot)
            return None
    if action == "accept":
        if target not in mine["incoming"]:
            return {"ok": False, "reason": "conflict"}
        if len(mine["friends"]) >= LIST_LIMIT or len(theirs["friends"]) >= LIST_LIMIT:
            return {"ok": False, "reason": "limit"}
        drop(mine["incoming"], target), drop(theirs["outgoing"], pilot)
        drop(mine["outgoing"], target), drop(theirs["incoming"], pilot)
        mine["friends"].append(target)
        theirs["friends"].append(pilot)
    elif action == "decline":
        drop(mine["incoming"], target), drop(theirs["outgoing"], pilot)
    elif action == "cancel":
        drop(mine["outgoing"], target), drop(theirs["incoming"], pilot)
    elif action == "remove":
        if target not in mine["friends"]:
            return {"ok": False, "reason": "conflict"}
        drop(mine["friends"], target), drop(theirs["friends"], pilot)
    elif action == "block":
        if len(mine["blocked"]) >= LIST_LIMIT:
            return {"ok": False, "reason": "limit"}
        for key in ("friends", "incoming", "outgoing"):
            drop(mine[key], target), drop(theirs[key], pilot)
        if target not in mine["blocked"]:
            mine["blocked"].append(target)
    elif action == "unblock":
        drop(mine["blocked"], target)
    return None


def block_accounts(state, uid, other):
    """An account block (qz_safety) ends every tie between the two accounts' pilots."""
    known = owners(state)
    social = state.modules.setdefault("social", {})
    mine = [p for p, (u, _) in known.items() if u == uid]
    theirs = [p for p, (u, _) in known.items() if u == other]
    for a in mine:
        for b in theirs:
            for x, y in ((a, b), (b, a)):
                graph = social.get(x)
                if graph:
                    for key in ("friends", "incoming", "outgoing"):
                        drop(graph.get(key, []), y)


def qz_pilot_social(ctx, payload):
    seen(ctx.state)[ctx.uid] = time.time()
    action = payload.get("action")
    pilot = payload.get("pilot")
    known = owners(ctx.state)
    if not isinstance(pilot, str) or known.get(pilot, ("",))[0] != ctx.uid:
        return {"ok": False, "reason": "not_found"}
    if action == "view":
        return view(ctx, pilot)
    if action == "lookup":
        code = payload.get("code")
        for pid in known:
            if code_of(pid) == code:
                if pid == pilot:
                    return {"ok": False, "reason": "self"}
                answer = common(pilot)
                answer["target"] = row(ctx.state, known, pid)
                return answer
        return {"ok": False, "reason": "not_found"}
    if action == "search":
        query = payload.get("query")
        if not isinstance(query, str) or not 2 <= len(query.strip()) <= 18:
            return {"ok": False, "reason": "invalid_query"}
        mine = node(ctx, pilot)
        key = query.strip().casefold()
        found = sorted(p for p, (_, rec) in known.items()
                       if p != pilot and rec.get("name", "").casefold().startswith(key)
                       and p not in mine["blocked"] and pilot not in node(ctx, p)["blocked"])
        answer = common(pilot)
        answer.update({"query": query, "more": len(found) > SEARCH_LIMIT,
                       "results": [dict(row(ctx.state, known, p), relation=relation(mine, p)) for p in found[:SEARCH_LIMIT]]})
        return answer
    target = payload.get("target")
    if action in ("request", "accept", "decline", "cancel", "remove", "block", "unblock", "compare"):
        if not isinstance(target, str) or target not in known:
            return {"ok": False, "reason": "not_found"}
        if target == pilot:
            return {"ok": False, "reason": "self"}
        if action == "compare":
            if target not in node(ctx, pilot)["friends"]:
                return {"ok": False, "reason": "friend_required"}
            answer = common(pilot)
            answer.update({"target": row(ctx.state, known, target), "statistics": statistics(target),
                           "own_statistics": statistics(pilot)})
            return answer
        refused = graph_action(ctx, action, pilot, target)
        return refused or view(ctx, pilot)
    return {"ok": False, "reason": "unknown_action"}


def capabilities(state):
    return {"social": {"enabled": True, "version": 1, "graph": GRAPH, "recent_players": False, "name_search": True}}


class Acting:
    """What a handler needs of its context, for an account that no client signs in as."""

    def __init__(self, state, uid):
        self.state, self.uid, self.claims, self.fault = state, uid, {"uid": uid}, None

    def store(self, module):
        return self.state.modules.setdefault(module, {})


def act_as(state, body):
    """Control op "social_as" {"uid", "rpc": "qz_pilot_social"|"qz_party", "payload"}: the other side
    of a friendship or a group, played by the test (its pilots seeded with "online_seed")."""
    handler = {"qz_pilot_social": qz_pilot_social}.get(body.get("rpc"))
    if body.get("rpc") == "qz_party":
        path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "party.py")
        spec = importlib.util.spec_from_file_location("gs_social_party", path)
        module = importlib.util.module_from_spec(spec)
        spec.loader.exec_module(module)
        handler = module.qz_party
        # A group member's search polls and cancels go to the matchmaker's group queue, as they
        # do for the device's own calls (the party module's ACTIONS and the matchmaker's).
        action = body.get("payload", {}).get("action") if isinstance(body.get("payload"), dict) else None
        if action == "poll":
            handler = module.matchmaker.party_rpc
        elif action == "cancel":
            handler = module.cancel
    if handler is None or not isinstance(body.get("uid"), str) or not isinstance(body.get("payload"), dict):
        return {"ok": False, "reason": "invalid_control"}
    return handler(Acting(state, body["uid"]), body["payload"])


RPCS = {"qz_pilot_social": qz_pilot_social}
CAPABILITIES = capabilities
CONTROLS = {"social_as": act_as}
