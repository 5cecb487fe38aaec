"""The matchmaking queue: actions "enqueue", "weekly_enqueue", "poll" and "cancel" of RPC
"qz_online", "poll" and "cancel" of RPC "qz_party" (a friends group's collective search), and
the capabilities the queue's probe reads.

Requests (what the client's match link sends):
  {"action": "enqueue"|"weekly_enqueue", "request": 32 lower-case hex, "build", "region", "mode",
   "profile": the room profile, "rules", "pilot", "features", "options"?, "public_version"?,
   "return_token"?, "occurrence"?, "catalogue_revision"?, "worker_version"?, "app_version"...}
  {"action": "poll"|"cancel", "request"}   qz_party adds "party", "pilot", "social_version", "build"
Replies, by `state`:
  "waiting"          {"state", "message", "position", "waited"}
  "assigned"         {"state", "match_id", "ticket", "mode", "build", "rules", "seats", "humans",
                      "public_version"?, "return_token"?, "weekly"?}: `ticket` is 1 to 128
                      characters of [A-Za-z0-9._-], checked when the client joins the match
  "local"            {"state", "mode", "options" (the public format with "bot_levels"), "return_token"}
  "mode_unavailable" {"state", "mode", "remote_config"}: the mode is closed (control op "queue")
  "update_required"  {"state", "reason": "build_update_required"|"arena_update_required"}: the build,
                     the rules or an arena the client asks for is not this server's
  "busy"             this account is already searching under another request
  "cancelled"        the request was cancelled; "expired" for a request the queue does not hold,
                     or one nobody polled for STALE_SECONDS (its client is gone)
  {"ok": false, "reason": "invalid_request"} for a request id or pilot that is malformed.

Default policy, run at each enqueue and poll: waiting tickets of the same mode, build, options
and weekly occurrence fill one match as soon as the mode's `max_humans` are there, or, once the
oldest has waited `fill_after` seconds, with whoever waits and bots in the other seats (Fugitif
needs its `min_humans`). A public search (King or Coliseum) is answered "local" instead when the
policy is "local". Every assignment makes a match record (module store "matches") with the
`WorkerJob` for its instance, whose launch is the launcher's (server.py).

Control op "queue" {"fill_after": seconds (a number for every mode, null for the table's),
"closed": [mode ids], "policy": "match"|"local", "public": bool (`public_match_enabled`),
"weekly_modes": [mode ids]} changes the policy; op "queue_party" {"party", "request", "mode",
"options", "members": [{"uid", "pilot", "profile"}]} registers a group's launch record, whose
members then poll it on "qz_party". Scripted replies for tests: an "answer" fault on
/v2/rpc/qz_online (server.py).
"""

import copy
import json
import re
import secrets
import time
import uuid

BUILD = "qz-modes-v11-g1-coliseum"
LEGACY_BUILD = "qz-global-v1"  # the older King-only queue (modules/global_queue.py)
FEATURES = ["coliseum_promontoire_v1", "bot_difficulty_v1", "selene_relief_v3", "coliseum_dune_v1",
            "public_match_v1"]
# The mode table as the game server uses it: one row per mode.
MODES = {
    "king": {"max_humans": 6, "min_humans": 1, "vehicles": 6, "fill_after_seconds": 15,
             "rules_version": "king-online-v4-forest-glacier-draft"},
    "coliseum": {"max_humans": 6, "min_humans": 1, "vehicles": 10, "fill_after_seconds": 5,
                 "rules_version": "coliseum-90s-v7-balance83-r2"},
    "fugitif": {"max_humans": 2, "min_humans": 2, "vehicles": 10, "fill_after_seconds": 5,
                "rules_version": "qz-fugitif-v8-impact"},
}
PUBLIC_MODES = ("king", "coliseum")
ONLINE_VEHICLES = list(range(0, 10)) + [11, 12, 13]
ARENAS = ("earth", "glacier", "dune", "promontoire")
REQUEST = re.compile(r"[0-9a-f]{32}")
TICKET_CHARS = re.compile(r"[A-Za-z0-9._-]{1,128}")
WAITING_TEXT = "Recherche de pilotes de niveau proche…"
STALE_SECONDS = 30  # a client polls every second; this long without a poll, it is gone


def policy(state):
    return state.modules.setdefault("queue_policy", {}).setdefault("policy", {
        "fill_after": None, "closed": [], "policy": "match", "public": False, "weekly_modes": []})


def fill_after(state, mode):
    value = policy(state).get("fill_after")
    return float(value) if isinstance(value, (int, float)) else float(MODES[mode]["fill_after_seconds"])


def capabilities(state):
    """What the queue's probe and the online page read of the capabilities."""
    pol = policy(state)
    open_modes = [m for m in MODES if m not in pol["closed"]]
    return {"build": BUILD, "modes": open_modes, "rules": {m: MODES[m]["rules_version"] for m in MODES},
            "vehicles": ONLINE_VEHICLES, "bot_modes": list(MODES), "dune_modes": ["coliseum"],
            "selene_v3_modes": ["king", "fugitif"], "features": list(FEATURES), "settings_modes": list(MODES),
            "public_match_enabled": bool(pol["public"]), "public_modes": list(PUBLIC_MODES),
            "weekly_modes": list(pol["weekly_modes"]), "xp": True}


def whole(value, default):
    """A number (or a text holding one) as an integer cut toward zero; anything else: `default`."""
    if isinstance(value, bool):
        return default
    if isinstance(value, str):
        try:
            value = float(value.strip())
        except ValueError:
            return default
    if isinstance(value, (int, float)) and value == value and abs(value) < 1e15:
        return int(value)
    return default


def clamp(value, low, high):
    return max(low, min(high, value))


def clean_options(mode, value):
    """The match options of a mode from any record, by the client's own cleaning rules."""
    value = value if isinstance(value, dict) else {}

    def number(key, default):
        return whole(value.get(key), 0) if key in value else default

    rounds = number("rounds", 1)
    rounds = rounds if rounds in (1, 2, 3, 5) else 1
    difficulty = clamp(number("difficulty", 1), 0, 2)
    if mode == "coliseum":
        count = number("count", 10)
        count = count if count in (6, 8, 10, 12, 15) else 10
        track = value.get("track", "earth")
        track = track if track in ARENAS else "earth"
        out = {"bot_version": 1, "mode": "coliseum", "track": track, "count": count, "participants": min(6, count),
               "rounds": rounds, "duration": 90, "difficulty": difficulty}
        if track == "dune":
            out["dune_version"] = 1
        return out
    if mode == "fugitif":
        bots = number("bots", 4)
        out = {"bot_version": 1, "mode": "fugitif", "track": clamp(number("track", 0), 0, 5),
               "bots": bots if bots in (4, 6) else 4, "participants": 2, "rounds": rounds, "duration": 120,
               "difficulty": difficulty}
    else:
        out = {"bot_version": 1, "mode": "king", "track": clamp(number("track", 0), 0, 5),
               "participants": clamp(number("participants", 6), 1, 6), "rounds": rounds,
               "duration": 90 if number("duration", 60) == 90 else 60, "difficulty": difficulty}
    if out["track"] == 3:
        out["selene_version"] = 3
    return out


def public_options(mode):
    out = {"mode": mode, "participants": 6, "track": 0 if mode == "king" else "earth", "difficulty": 1,
           "duration": 90, "rounds": 2, "bot_version": 1, "public_version": 1}
    if mode == "coliseum":
        out["count"] = 10
    return out


def queue(state):
    return state.modules.setdefault("queue", {})


def matches(state):
    return state.modules.setdefault("matches", {})


def reply_of(ticket):
    """What a poll of this ticket answers now."""
    if ticket["state"] == "assigned":
        return copy.deepcopy(ticket["assignment"])
    if ticket["state"] == "local":
        return copy.deepcopy(ticket["fallback"])
    if ticket["state"] in ("cancelled", "expired"):
        return {"state": ticket["state"]}
    return {"state": "waiting", "message": WAITING_TEXT, "waited": int(time.time() - ticket["at"])}


def refusal(reason):
    return {"ok": False, "state": "update_required", "reason": reason}


def enqueue(ctx, payload):
    state = ctx.state
    request, mode, pilot = payload.get("request"), payload.get("mode", "king"), payload.get("pilot")
    if not isinstance(request, str) or not REQUEST.fullmatch(request) \
            or not isinstance(pilot, str) or not (1 <= len(pilot) <= 64):
        return {"ok": False, "reason": "invalid_request"}
    tickets = queue(state)
    known = tickets.get(request)
    if known is not None:
        return reply_of(known) if known["uid"] == ctx.uid else {"state": "busy"}
    if payload.get("build") != BUILD:
        return refusal("build_update_required")
    if mode not in MODES or mode in policy(state)["closed"]:
        return {"state": "mode_unavailable", "mode": str(mode), "remote_config": {"schema": 1, "enabled": False}}
    if payload.get("rules") != MODES[mode]["rules_version"]:
        return refusal("build_update_required")
    features = payload.get("features") if isinstance(payload.get("features"), list) else []
    public = payload.get("public_version") == 1 and mode in PUBLIC_MODES
    options = public_options(mode) if public else clean_options(mode, payload.get("options"))
    if options.get("track") == "promontoire" and FEATURES[0] not in features:
        return refusal("arena_update_required")
    weekly = None
    if payload.get("action") == "weekly_enqueue":
        occurrence = payload.get("occurrence")
        if mode not in policy(state)["weekly_modes"] or not isinstance(occurrence, str) or not occurrence:
            return {"state": "weekly_expired"}
        weekly = {"occurrence": occurrence, "catalogue_revision": payload.get("catalogue_revision"),
                  "worker_version": payload.get("worker_version")}
    expire_stale(state)
    if any(t["uid"] == ctx.uid and t["state"] == "waiting" for t in tickets.values()):
        return {"state": "busy"}
    profile = payload.get("profile") if isinstance(payload.get("profile"), dict) else {}
    tickets[request] = {"request": request, "uid": ctx.uid, "username": ctx.claims.get("usn", ""), "pilot": pilot,
                        "mode": mode, "options": options, "public": public, "weekly": weekly,
                        "return_token": str(payload.get("return_token", ""))[:128], "profile": profile,
                        "party": "", "state": "waiting", "at": time.time(), "polled": time.time()}
    match_waiting(state)
    return reply_of(tickets[request])


def poll(ctx, payload):
    ticket = queue(ctx.state).get(payload.get("request"))
    if ticket is None or ticket["uid"] != ctx.uid:
        return {"state": "expired"}
    ticket["polled"] = time.time()
    match_waiting(ctx.state)
    return reply_of(ticket)


def cancel(ctx, payload):
    ticket = queue(ctx.state).get(payload.get("request"))
    if ticket is None or ticket["uid"] != ctx.uid:
        return {"state": "expired"}  # a cancel of a request that is gone is harmless
    if ticket["state"] == "waiting":
        ticket["state"] = "cancelled"
    return {"state": "cancelled"}


def expire_stale(state):
    """A waiting ticket nobody polled for STALE_SECONDS is dropped: its client is gone (a crash, a
    lost network), and the account must not stay "busy" for good."""
    now = time.time()
    for ticket in queue(state).values():
        if ticket["state"] == "waiting" and now - ticket.get("polled", ticket["at"]) > STALE_SECONDS:
            ticket["state"] = "expired"


def group_key(ticket):
    weekly = (ticket.get("weekly") or {}).get("occurrence", "")
    return json.dumps([ticket["mode"], ticket["options"], weekly, ticket.get("party", ""),
                       bool(ticket.get("legacy"))], sort_keys=True)


def match_waiting(state):
    """Runs the default policy over every waiting ticket."""
    now = time.time()
    expire_stale(state)
    groups = {}
    for ticket in sorted(queue(state).values(), key=lambda t: t["at"]):
        if ticket["state"] == "waiting":
            groups.setdefault(group_key(ticket), []).append(ticket)
    for waiting in groups.values():
        mode = waiting[0]["mode"]
        row = MODES[mode]
        # A Coliseum match has a seat for every car of its count (people, then bots); the other
        # modes one per participant.
        chosen = waiting[0]["options"]
        seats = chosen["count"] if mode == "coliseum" and "count" in chosen else chosen["participants"]
        humans = min(row["max_humans"], chosen["participants"], seats)
        if waiting[0].get("party"):
            # A group plays together: its members are placed once all of them poll.
            party = waiting[0]["party"]
            launch = state.modules.get("queue_party", {}).get(party, {})
            if len(waiting) >= len(launch.get("members", [])):
                assign(state, waiting, seats)
            continue
        overdue = now - waiting[0]["at"] >= fill_after(state, mode)
        while len(waiting) >= humans or (overdue and len(waiting) >= row["min_humans"]):
            taken, waiting = waiting[:humans], waiting[humans:]
            if taken[0]["public"] and policy(state)["policy"] == "local":
                for ticket in taken:
                    fall_back(ticket)
            else:
                assign(state, taken, seats)
            if not waiting:
                break


def bot_levels(count):
    return [secrets.randbelow(3) for _ in range(count)]


def fall_back(ticket):
    mode = ticket["mode"]
    options = public_options(mode)
    options["bot_levels"] = bot_levels(6 if mode == "king" else 10)
    ticket["state"] = "local"
    ticket["fallback"] = {"state": "local", "mode": mode, "options": options,
                          "return_token": "rt_" + secrets.token_hex(8)}


def seat_of(ticket):
    profile = ticket["profile"]
    seat = {k: profile[k] for k in ("name", "vehicle", "paint", "number", "livery", "sticker", "marking", "avatar",
                                     "level", "badge") if k in profile}
    seat.setdefault("name", ticket.get("username") or "Pilote")
    # Only an online model may take a seat (the instance refuses a job with another one).
    vehicle = whole(seat.get("vehicle"), 0)
    seat["vehicle"] = vehicle if vehicle in ONLINE_VEHICLES else 0
    seat.update({"pid": ticket["uid"], "bot": False})
    return seat


def assign(state, tickets, seats):
    """Makes one match of these tickets, bots in the seats left, and its instance's job."""
    first = tickets[0]
    mode = first["mode"]
    match_id = str(uuid.uuid4())
    session = "m_" + secrets.token_hex(8)
    options = copy.deepcopy(first["options"])
    options["seed"] = secrets.randbelow(2 ** 31)
    # Every job asks the instance to honour its settings, a public one too: its match plays the
    # rounds its format gives, as the phones' pages show them.
    options["settings_version"] = 1
    if first["public"]:
        options["bot_levels"] = bot_levels(seats)
    players = [seat_of(t) for t in tickets]
    for n in range(len(players), seats):
        players.append({"pid": f"bot_{n}", "bot": True, "name": f"Bot {n}", "vehicle": n % 10})
    job = {"id": session, "mode": mode, "build": BUILD, "rules": MODES[mode]["rules_version"], "match_id": match_id,
           "worker_token": secrets.token_urlsafe(32), "options": options, "players": players}
    if first.get("legacy"):
        # The older King-only queue's match runs the older protocol: its build, no rules.
        job["build"] = LEGACY_BUILD
        del job["rules"]
    if first.get("weekly"):
        if mode == "king":
            job["weekly"] = copy.deepcopy(first["weekly"])
        else:
            options["weekly"] = copy.deepcopy(first["weekly"])
    record = {"match_id": match_id, "job": job, "state": "assigned", "created": time.time(), "humans": {},
              "results": {}, "credits": {}, "instance": None}
    for ticket in tickets:
        join_ticket = secrets.token_urlsafe(24)
        assert TICKET_CHARS.fullmatch(join_ticket)
        record["humans"][ticket["uid"]] = {"ticket": join_ticket, "pilot": ticket["pilot"],
                                           "request": ticket["request"]}
        reply = {"state": "assigned", "match_id": match_id, "ticket": join_ticket, "mode": mode, "build": BUILD,
                 "rules": MODES[mode]["rules_version"], "seats": seats, "humans": len(tickets)}
        if ticket.get("legacy"):
            reply["build"] = LEGACY_BUILD
            del reply["rules"]
        if ticket["public"]:
            reply["public_version"] = 1
            reply["return_token"] = "rt_" + secrets.token_hex(8)
        if ticket.get("weekly"):
            reply["weekly"] = copy.deepcopy(ticket["weekly"])
        ticket["state"], ticket["match_id"], ticket["assignment"] = "assigned", match_id, reply
    matches(state)[match_id] = record
    state.pending_launches.append(match_id)


def party_launch(state, body):
    """Control op "queue_party": a group's launch record, as the group service would have made it."""
    party, request, mode = body.get("party"), body.get("request"), body.get("mode", "king")
    if not isinstance(party, str) or not party or not isinstance(request, str) or mode not in MODES:
        return {"ok": False, "reason": "invalid_launch"}
    members = [m for m in body.get("members", []) if isinstance(m, dict) and isinstance(m.get("uid"), str)]
    state.modules.setdefault("queue_party", {})[party] = {"party": party, "request": request, "mode": mode,
                                                          "options": clean_options(mode, body.get("options")),
                                                          "members": members}
    return {"ok": True, "launch": {"party": party, "request": request, "mode": mode, "build": BUILD,
                                   "rules": MODES[mode]["rules_version"]}}


def party_rpc(ctx, payload):
    state = ctx.state
    action, request, party = payload.get("action"), payload.get("request"), payload.get("party")
    launch = state.modules.get("queue_party", {}).get(party)
    member = next((m for m in (launch or {}).get("members", []) if m["uid"] == ctx.uid), None)
    if launch is None or member is None or launch["request"] != request:
        return {"state": "expired"}
    key = f"{request}:{ctx.uid}"  # one ticket per member under the group's request
    tickets = queue(state)
    if action == "cancel":
        if key in tickets and tickets[key]["state"] == "waiting":
            tickets[key]["state"] = "cancelled"
        return {"state": "cancelled"}
    if payload.get("build", BUILD) != BUILD:
        return refusal("build_update_required")
    if key in tickets:
        tickets[key]["polled"] = time.time()
    else:
        tickets[key] = {"request": key, "uid": ctx.uid, "username": ctx.claims.get("usn", ""),
                        "pilot": str(member.get("pilot", payload.get("pilot", ""))), "mode": launch["mode"],
                        "options": launch["options"], "public": False, "weekly": None, "return_token": "",
                        "profile": member.get("profile") if isinstance(member.get("profile"), dict) else {},
                        "party": party, "state": "waiting", "at": time.time(), "polled": time.time()}
    match_waiting(state)
    return reply_of(tickets[key])


def set_policy(state, body):
    pol = policy(state)
    if "fill_after" in body:
        value = body["fill_after"]
        pol["fill_after"] = max(0.0, float(value)) if isinstance(value, (int, float)) and not isinstance(value, bool) else None
    for key in ("closed", "weekly_modes"):
        if isinstance(body.get(key), list):
            pol[key] = [m for m in body[key] if m in MODES]
    if body.get("policy") in ("match", "local"):
        pol["policy"] = body["policy"]
    if isinstance(body.get("public"), bool):
        pol["public"] = body["public"]
    return {"ok": True, "policy": dict(pol)}


ACTIONS = {("qz_online", "enqueue"): enqueue, ("qz_online", "weekly_enqueue"): enqueue,
           ("qz_online", "poll"): poll, ("qz_online", "cancel"): cancel,
           # Only the group search's actions: the rest of "qz_party" (the group itself) is not this double's.
           ("qz_party", "poll"): party_rpc, ("qz_party", "cancel"): party_rpc}
CONTROLS = {"queue": set_policy, "queue_party": party_launch}
CAPABILITIES = capabilities
