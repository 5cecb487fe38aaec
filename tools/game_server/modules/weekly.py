"""The weekly challenges: actions "weekly_schedule", "weekly_local_admit", "weekly_local_submit",
"weekly_local_cancel", "weekly_board", "weekly_attempt", "weekly_reward_notifications" and
"weekly_reward_ack" of RPC "qz_online".

The week is this double's clock only (control op "weekly"), never the caller's: week =
(now - anchor) // 604800, the rotation entry week % 10, the occurrence key
"weekly-v1:r2:a<anchor>:w<week>" (":c2" once Coliseum weeks take the update policy). The catalogue
below is the client's, value for value: a ticket's `preset` is compared with the client's entry
canonically, so any difference refuses every ticket.

Requests carry {"action", "pilot", "catalogue_revision": 2, ...}; replies:
  weekly_schedule              {"catalogue_revision", "campaign", "state" "active"|"scheduled"|
                                "disabled", "anchor", "server_now", "coliseum_from_week"?,
                                "occurrence", "challenge": {"id", ...}, "available"}
  weekly_local_admit {request (32 hex), occurrence, build}
                               a WeeklyTicket {"state": "ready", ...}; the same request key answers
                               the same ticket again; "rejected" for another week's occurrence or
                               a malformed request; "busy" while the pilot has another open attempt
  weekly_local_submit {ticket, result_json}
                               {"state": "committed", "ticket", "progression", "weekly"}; a ticket
                               already committed answers its first receipt again (a result counts
                               once); "rejected" for an unknown ticket or an unreadable result.
                               `progression` is the attempt's XP receipt and its statistics
                               receipt in one: {"pilot", "receipt" "weekly:<ticket>", "seq", "mode",
                               "facts", "at" (ms), "total", "gain", "ordinary_gain", "detail",
                               "season", "trial", "new_badges"}; see `award` for the XP
  weekly_local_cancel {ticket} {"state": "cancelled", "ticket"} (a committed ticket: its receipt)
  weekly_board {week?, offset} {"rows", "own", "offset", "next_offset", "total", "schedule",
                                "reward"?}: 20 rows a page, best attempt per pilot
  weekly_attempt {attempt}     {"attempt": WeeklyAttempt} | {"attempt": null}
  weekly_reward_notifications  {"notifications": the pilot's podium awards not yet acknowledged}
  weekly_reward_ack {award_id} {"acknowledged": award_id} | {"ok": false, "reason": "not_found"}

Control op "weekly" {"now": seconds | null (the real clock), "anchor", "coliseum_from_week",
"available", "state": "active"|"disabled"} sets the clock and the campaign; op "weekly_award"
{"award": PodiumAward} lists an award for its pilot. Module store: "attempts" (ticket -> attempt),
"requests" (request key -> ticket), "awards" (pilot -> list), "names" (pilot -> display name),
"completed" (pilot -> occurrences with a completed active attempt), "rounds" (pilot -> the
number of server rounds, the receipts' `seq`).

XP of a committed attempt (`award`): the round by the career XP rule the client's ledger writer
applies to its own rounds (an eligible round: resolved and active; 20 for the round, 40 for a
win, 20 for the completed one-round series, actions up to 30, 5 of distinction for a win), plus
the `reward_xp` of each weekly "completed" badge (rewards policy "weekly-rewards-v1") that the
pilot's count of weeks with a completed active attempt newly reaches. It is credited once, into
the cloud copy's ledger (`xp.total`, `weekly.completed` and `weekly.xp`, `unlocked`), whose
version moves on so the pilot's next sync takes it.
"""

import copy
import math
import re
import time
import uuid

import strict_json

CAMPAIGN = "weekly-v1"
REVISION = 2
WEEK = 604800
GRACE = 180
PAGE = 20
REQUEST = re.compile(r"[0-9a-f]{32}")
RESULT_LIMIT = 24000
TICKET_SECONDS = 3600
# The weekly "completed" badges of the rewards policy: (id, target, reward_xp).
COMPLETED_BADGES = [("v2.weekly.completed.1", 1, 25), ("v2.weekly.completed.2", 3, 50),
                    ("v2.weekly.completed.3", 10, 100)]
KING_FACTS = ("distance", "occupied", "defenses", "returns", "attempts", "boardings", "useful_boardings",
              "collisions", "best_hold", "speed_kmh")
COLISEUM_FACTS = ("distance", "damage", "kills", "assists", "health", "survival")

COLISEUM_TAIL = {
    "fr": "Ton meilleur résultat est classé : place, puis éliminations, puis dégâts. Véhicule prêté uniquement "
          "pour ce défi. Une manche, adversaires contrôlés par le jeu, réglages identiques pour tous.",
    "en": "Your best result is ranked by position, then eliminations, then damage. Vehicle loaned for this "
          "challenge only. One round, computer-controlled opponents, identical settings for everyone.",
}
KING_TAIL = {
    "fr": "Seules les victoires sont classées. Le temps le plus court gagne, au centième. Véhicule prêté uniquement "
          "pour ce défi. Une manche, adversaires contrôlés par le jeu, réglages identiques pour tous.",
    "en": "Only wins are ranked. The fastest time wins, to a hundredth of a second. Vehicle loaned for this "
          "challenge only. One round, computer-controlled opponents, identical settings for everyone.",
}
# id, title fr, title en, vehicle, track (King id or arena), duration, short fr, short en, extra bots
ROWS = [
    ("c01", "Choc des arènes", "Arena clash", 4, "earth", 90,
     "Impose le Bison dans l’arène. Vise la première place.", "Dominate the arena in Bison. Aim for first place.",
     [2, 3]),
    ("k01", "Sprint des Docks", "Dock sprint", 3, 0, 60,
     "Prends la rampe en Fusée et gagne le plus vite possible.", "Take the ramp in Fusee and win as fast as you can.",
     None),
    ("c02", "Bataille des dunes", "Dune battle", 2, "dune", 90,
     "Exploite l’adhérence du Gecko pour dominer les dunes.", "Use Gecko’s grip to dominate the dunes.", [0, 2]),
    ("k02", "Couronne du Canyon", "Canyon crown", 5, 2, 60,
     "Faufile-toi avec Léa et conquiers la rampe du Canyon.", "Weave through with Lea and conquer the Canyon ramp.",
     None),
    ("c03", "Glace et impacts", "Ice and impacts", 7, "glacier", 90,
     "Garde tes appuis avec Bot et survis aux chocs sur glace.", "Hold your line in Bot and survive the impacts on ice.",
     [1, 4]),
    ("k03", "Roi de la Carrière", "Quarry king", 6, 1, 90,
     "Fais parler la puissance de Hugo pour prendre la rampe.", "Use Hugo’s strength to take the ramp.", None),
    ("c04", "Carrosse de combat", "Combat carriage", 9, "earth", 90,
     "Prends le volant du Carrosse et repousse tes rivaux.", "Drive the Carrosse and push your rivals aside.", [3, 4]),
    ("k04", "Couronne des glaces", "Ice crown", 2, 4, 90,
     "Domine la rampe gelée avec l’adhérence du Gecko.", "Master the frozen ramp with Gecko’s grip.", None),
    ("c05", "Tempête de sable", "Sandstorm", 4, "dune", 90,
     "Traverse la mêlée en Bison et impose-toi sur le sable.", "Power through the melee in Bison and prevail on sand.",
     [0, 4]),
    ("k05", "Intervention aux Docks", "Dock intervention", 8, 0, 90,
     "Essaie Police et remporte la couronne le plus vite possible.",
     "Try Police and claim the crown as fast as possible.", None),
]


def entry(index, updated=False):
    cid, tfr, ten, vehicle, track, duration, sfr, sen, extra = ROWS[index]
    coliseum = extra is not None
    settings = {"participants": 8 if coliseum else 6, "track": track, "difficulty": 1, "duration": duration,
                "rounds": 1}
    if coliseum:
        settings["count"] = 8
    tail = COLISEUM_TAIL if coliseum else KING_TAIL
    e = {"id": cid, "title": {"fr": tfr, "en": ten}, "mode": "coliseum" if coliseum else "king",
         "vehicle": vehicle, "human_slot": 0,
         "bot_vehicles": [1, 0, 2, 3, 4, 1, 0] if coliseum else [1, 0, 2, 3, 4],
         "seed": 6103001 + 7919 * index, "settings": settings, "overtime_seconds": 30,
         "score_policy": "official_rank_eliminations_damage_v1" if coliseum else "winning_elapsed_centiseconds_v1",
         "short_description": {"fr": sfr, "en": sen},
         "description": {"fr": sfr + " " + tail["fr"], "en": sen + " " + tail["en"]},
         "loan": {"scope": "weekly_attempt", "persist": False, "cosmetics": "base"}}
    if coliseum and updated:
        e["bot_vehicles"] = e["bot_vehicles"] + extra
        settings["participants"] = settings["count"] = 10
        e["bot_policy"] = "arena-varied-v1"
    return e


DEFAULT = {"now": None, "anchor": 1767571200, "coliseum_from_week": None, "available": True, "state": "active"}
CLOCK = dict(DEFAULT)  # test configuration: not stored, like the double's faults


def now():
    return int(CLOCK["now"]) if CLOCK["now"] is not None else int(time.time())


def window(at=None):
    """The week the double's clock is in (or `at`), or {"state": "scheduled"} before the anchor."""
    anchor = int(CLOCK["anchor"])
    t = now() if at is None else at
    if t < anchor:
        return {"state": "scheduled", "starts_at": anchor}
    week = (t - anchor) // WEEK
    return week_window(week)


def week_window(week):
    anchor = int(CLOCK["anchor"])
    index = week % len(ROWS)
    from_week = CLOCK["coliseum_from_week"]
    updated = ROWS[index][8] is not None and from_week is not None and week >= int(from_week)
    occurrence = f"{CAMPAIGN}:r{REVISION}:a{anchor}:w{week}" + (":c2" if updated else "")
    starts = anchor + week * WEEK
    return {"state": "active", "week": week, "index": index, "occurrence": occurrence, "starts_at": starts,
            "ends_at": starts + WEEK, "finalizes_at": starts + WEEK + GRACE, "challenge": entry(index, updated)}


def store(ctx):
    data = ctx.store("weekly")
    for key in ("attempts", "requests", "awards", "names", "completed", "rounds"):
        data.setdefault(key, {})
    return data


def valid_pilot(value):
    return isinstance(value, str) and 1 <= len(value) <= 64


def schedule(ctx, payload):
    if CLOCK["state"] == "disabled":
        return {"catalogue_revision": REVISION, "campaign": CAMPAIGN, "state": "disabled", "available": False}
    w = window()
    answer = {"catalogue_revision": REVISION, "campaign": CAMPAIGN, "state": w["state"], "anchor": CLOCK["anchor"],
              "server_now": now(), "available": bool(CLOCK["available"]) and w["state"] == "active"}
    if CLOCK["coliseum_from_week"] is not None:
        answer["coliseum_from_week"] = CLOCK["coliseum_from_week"]
    if w["state"] == "active":
        answer["occurrence"] = w["occurrence"]
        answer["challenge"] = copy.deepcopy(w["challenge"])
        answer["week"] = w["week"]
        answer["ends_at"] = w["ends_at"]
    return answer


def admit(ctx, payload):
    data = store(ctx)
    pilot, key = payload.get("pilot"), payload.get("request")
    if not valid_pilot(pilot) or not isinstance(key, str) or not REQUEST.fullmatch(key):
        return {"state": "rejected", "reason": "invalid_request"}
    earlier = data["requests"].get(ctx.uid + ":" + key)
    if earlier in data["attempts"]:
        return copy.deepcopy(data["attempts"][earlier]["ticket"])
    w = window()
    if w["state"] != "active" or not CLOCK["available"]:
        return {"state": "unavailable"}
    if payload.get("occurrence") != w["occurrence"]:
        return {"state": "rejected", "reason": "occurrence"}
    t = now()
    attempt_id = str(uuid.uuid4())
    challenge = w["challenge"]
    binding = {"version": 2, "anchor": CLOCK["anchor"], "week": w["week"], "occurrence": w["occurrence"],
               "ends_at": w["ends_at"], "challenge_id": challenge["id"], "started_at": t}
    settings = challenge["settings"]
    profile = {"name": data["names"].get(pilot, "Pilote"), "vehicle": challenge["vehicle"],
               "difficulty": settings["difficulty"], "duration": settings["duration"],
               "participants": settings["participants"], "format": 0}
    if challenge["mode"] == "king":
        profile["track"] = settings["track"]
    ticket = {"state": "ready", "local_version": 1, "simulation": "weekly-local-1", "catalogue_revision": REVISION,
              "pilot": pilot, "ticket": attempt_id, "binding": binding, "preset": copy.deepcopy(challenge),
              "profile": profile, "issued_at": t, "expires_at": t + TICKET_SECONDS}
    data["attempts"][attempt_id] = {"uid": ctx.uid, "pilot": pilot, "ticket": ticket, "state": "open",
                                    "occurrence": w["occurrence"], "week": w["week"], "receipt": None,
                                    "submissions": 0, "result": None}
    data["requests"][ctx.uid + ":" + key] = attempt_id
    return copy.deepcopy(ticket)


def whole(value):
    return isinstance(value, (int, float)) and not isinstance(value, bool) and math.isfinite(value)


def score_of(mode, result):
    """The leaderboard score of a result, or None when it cannot be read."""
    rows = result.get("participants")
    if not isinstance(rows, list) or not rows or not isinstance(rows[0], dict):
        return None
    me = rows[0]
    if result.get("abandoned") is True:
        return {"ranked": False, "reason": "inactive"}
    if mode == "king":
        won = result.get("finish_reason") == "hold" and whole(me.get("best_hold")) and me["best_hold"] >= 5 - 1e-6
        elapsed = result.get("elapsed_cs")
        return {"ranked": bool(won) and whole(elapsed), "elapsed_cs": int(elapsed) if whole(elapsed) else 0}
    survived = [r.get("survival", 0) if isinstance(r, dict) and whole(r.get("survival")) else 0 for r in rows]
    place = 1 + sum(1 for s in survived[1:] if s > survived[0])
    return {"ranked": True, "place": place, "eliminations": int(me.get("kills", 0)) if whole(me.get("kills")) else 0,
            "damage_centi": int(round(me["damage"] * 100)) if whole(me.get("damage")) else 0}


def order(score):
    """Sort key: better first."""
    if "place" in score:
        return (score["place"], -score["eliminations"], -score["damage_centi"])
    return (score["elapsed_cs"],)


def best_scores(data, occurrence):
    """Best ranked score per pilot of one week: {pilot: (score, attempt)}."""
    best = {}
    for attempt_id, a in data["attempts"].items():
        if a["occurrence"] != occurrence or a["state"] != "committed":
            continue
        score = a["receipt"]["weekly"]["score"]
        if not score.get("ranked"):
            continue
        held = best.get(a["pilot"])
        if held is None or order(score) < order(held[0]):
            best[a["pilot"]] = (score, attempt_id)
    return best


def submit(ctx, payload):
    data = store(ctx)
    attempt = data["attempts"].get(payload.get("ticket"))
    if attempt is None or attempt["uid"] != ctx.uid or attempt["pilot"] != payload.get("pilot"):
        return {"state": "rejected", "ticket": payload.get("ticket"), "reason": "unknown_ticket"}
    if attempt["state"] == "committed":
        return copy.deepcopy(attempt["receipt"])  # the first result stands; a resend counts nothing
    if attempt["state"] == "cancelled":
        return {"state": "rejected", "ticket": payload["ticket"], "reason": "cancelled"}
    text = payload.get("result_json")
    try:
        # Strict JSON: a NaN or 1e400 score would be stored and sent back as no JSON at all.
        result = strict_json.loads(text) if isinstance(text, str) and len(text) <= RESULT_LIMIT else None
    except (ValueError, RecursionError):
        result = None
    mode = attempt["ticket"]["preset"]["mode"]
    score = score_of(mode, result) if isinstance(result, dict) and result.get("mode") == mode else None
    if score is None:
        return {"state": "rejected", "ticket": payload["ticket"], "reason": "invalid_result"}
    before = best_scores(data, attempt["occurrence"]).get(attempt["pilot"])
    improved = score.get("ranked", False) and (before is None or order(score) < order(before[0]))
    attempt["submissions"] += 1
    attempt["result"] = result
    attempt["state"] = "committed"
    progression = award(ctx, data, attempt, facts_of(attempt["ticket"]["preset"], result, score))
    attempt["receipt"] = {"state": "committed", "ticket": payload["ticket"], "progression": progression,
                          "weekly": {"state": "committed", "improved": bool(improved),
                                     "occurrence": attempt["occurrence"], "score": score}}
    return copy.deepcopy(attempt["receipt"])


def number(row, key):
    """A measured fact: a finite number of at least 0 (a count stays whole), else 0."""
    value = row.get(key) if isinstance(row, dict) else None
    if not whole(value) or value < 0:
        return 0
    return int(value) if float(value).is_integer() else float(value)


def facts_of(preset, result, score):
    """The round's facts of the player's seat, as the statistics receipts name them."""
    me = result["participants"][0]
    king = preset["mode"] == "king"
    names = KING_FACTS if king else COLISEUM_FACTS
    facts = {name: number(me, name) for name in names}
    abandoned = result.get("abandoned") is True
    won = not abandoned and (score.get("ranked", False) if king else score.get("place") == 1)
    facts.update({"abandoned": abandoned, "won": bool(won), "completed": not abandoned,
                  "vehicle": preset["vehicle"], "statistics_fields": list(names) + ["vehicle"]})
    if king:
        facts["track"] = preset["settings"]["track"]
        facts["statistics_fields"].append("track")
    return facts


def round_xp(mode, facts):
    """The career XP rule's lines for one round (all 0 for a round that is not eligible)."""
    detail = {"round": 0, "win": 0, "actions": 0, "distinction": 0, "party": 0, "badges": 0}
    if mode == "king":
        active = facts["distance"] >= 5 or facts["occupied"] >= 1 or facts["useful_boardings"] + facts["defenses"] > 0
        actions = 5 * (int(facts["useful_boardings"]) + int(facts["defenses"]))
    else:
        active = facts["distance"] >= 5 or facts["damage"] >= 10
        actions = int(facts["damage"] // 20) + 10 * int(facts["kills"]) + 5 * int(facts["assists"])
    if facts["abandoned"] or not active:
        return detail
    detail.update({"round": 20, "win": 40 if facts["won"] else 0, "party": 20 if facts["completed"] else 0,
                   "actions": min(30, actions), "distinction": 5 if facts["won"] else 0})
    return detail


def award(ctx, data, attempt, facts):
    """The attempt's XP receipt: computed and credited to the pilot's cloud copy, once."""
    pilot, mode = attempt["pilot"], attempt["ticket"]["preset"]["mode"]
    detail = round_xp(mode, facts)
    ordinary = sum(detail.values())
    weeks = data["completed"].setdefault(pilot, [])
    if ordinary > 0 and attempt["occurrence"] not in weeks:
        weeks.append(attempt["occurrence"])
    cloud = ctx.state.modules.setdefault("online", {}).get(attempt["uid"], {}).get("pilots", {}).get(pilot)
    ledger = cloud["ledger"] if cloud is not None and isinstance(cloud.get("ledger"), dict) else {}
    unlocked = ledger.get("unlocked") if isinstance(ledger.get("unlocked"), dict) else {}
    stamp = time.strftime("%Y-%m-%dT%H:%M:%S", time.gmtime(now()))
    new_badges = []
    for badge_id, target, reward in COMPLETED_BADGES:
        if len(weeks) >= target and badge_id not in unlocked:
            unlocked[badge_id] = stamp
            new_badges.append(badge_id)
            detail["badges"] += reward
    gain = ordinary + detail["badges"]
    total = gain
    if cloud is not None:
        xp = ledger.get("xp") if isinstance(ledger.get("xp"), dict) else {"total": 0, "modes": {}, "last": {}, "schema": 1}
        held = xp.get("total")
        total = (int(held) if whole(held) and held >= 0 else 0) + gain
        xp["total"] = total
        weekly = ledger.get("weekly") if isinstance(ledger.get("weekly"), dict) else {}
        weekly["completed"] = len(weeks)
        held = weekly.get("xp")
        weekly["xp"] = (int(held) if whole(held) and held >= 0 else 0) + gain
        if gain > 0:
            ledger.update({"xp": xp, "weekly": weekly, "unlocked": unlocked})
            cloud["ledger"] = ledger
            # A new version of the cloud copy: the pilot's next sync takes the credited ledger.
            cloud["seq"] = int(cloud.get("seq", 0)) + 1
            cloud["version"] = f"v{len(cloud['history']) + 1}"
            cloud["history"].append({"version": cloud["version"], "at": int(time.time())})
    seq = data["rounds"].get(pilot, 0) + 1
    data["rounds"][pilot] = seq
    return {"source": "weekly", "pilot": pilot, "receipt": "weekly:" + attempt["ticket"]["ticket"], "seq": seq,
            "mode": mode, "facts": facts, "at": now() * 1000, "total": total, "gain": gain,
            "ordinary_gain": ordinary, "detail": detail, "season": {}, "trial": False, "new_badges": new_badges}


def cancel(ctx, payload):
    data = store(ctx)
    attempt = data["attempts"].get(payload.get("ticket"))
    if attempt is None or attempt["uid"] != ctx.uid:
        return {"state": "rejected", "ticket": payload.get("ticket"), "reason": "unknown_ticket"}
    if attempt["state"] == "committed":
        return copy.deepcopy(attempt["receipt"])
    attempt["state"] = "cancelled"
    return {"state": "cancelled", "ticket": payload["ticket"]}


def board(ctx, payload):
    data = store(ctx)
    current = window()
    if current["state"] != "active":
        return {"rows": [], "own": None, "offset": 0, "next_offset": None, "total": 0, "schedule": {}}
    week = payload.get("week", current["week"])
    if not isinstance(week, int) or isinstance(week, bool) or week < 0 or week > current["week"]:
        week = current["week"]
    offset = payload.get("offset", 0)
    offset = offset if isinstance(offset, int) and not isinstance(offset, bool) and offset >= 0 else 0
    w = week_window(week)
    best = best_scores(data, w["occurrence"])
    ranked = sorted(best.items(), key=lambda item: order(item[1][0]))
    rows, rank, previous = [], 0, None
    for position, (pilot, (score, _)) in enumerate(ranked):
        if order(score) != previous:
            rank, previous = position + 1, order(score)
        rows.append({"rank": rank, "name": data["names"].get(pilot, "Pilote"), "score": score,
                     "self": pilot == payload.get("pilot"), "_pilot": pilot})
    own = next(({"rank": r["rank"], "score": r["score"]} for r in rows if r["_pilot"] == payload.get("pilot")), None)
    page = [{k: v for k, v in r.items() if k != "_pilot"} for r in rows[offset:offset + PAGE]]
    t = now()
    answer = {"rows": page, "own": own, "offset": offset,
              "next_offset": offset + PAGE if offset + PAGE < len(rows) else None, "total": len(rows),
              "schedule": {"week": week, "ends_at": w["ends_at"], "finalizes_at": w["finalizes_at"],
                           "frozen": t >= w["finalizes_at"], "challenge": {"title": w["challenge"]["title"]}}}
    for award in data["awards"].get(payload.get("pilot"), []):
        if award.get("occurrence") == w["occurrence"]:
            answer["reward"] = {"state": "credited", "gain": award.get("gain", 0)}
    return answer


def attempt_status(ctx, payload):
    data = store(ctx)
    attempt = data["attempts"].get(payload.get("attempt"))
    if attempt is None or attempt["uid"] != ctx.uid:
        return {"attempt": None}
    if attempt["receipt"]:
        return {"attempt": copy.deepcopy(attempt["receipt"]["weekly"])}
    return {"attempt": {"state": "pending", "occurrence": attempt["occurrence"]}}


def notifications(ctx, payload):
    data = store(ctx)
    return {"notifications": [copy.deepcopy(a) for a in data["awards"].get(payload.get("pilot"), [])
                              if not a.get("_acknowledged")]}


def acknowledge(ctx, payload):
    data = store(ctx)
    for award in data["awards"].get(payload.get("pilot"), []):
        if award.get("id") == payload.get("award_id") and not award.get("_acknowledged"):
            award["_acknowledged"] = True
            return {"acknowledged": award["id"]}
    return {"ok": False, "reason": "not_found"}


def set_clock(state, body):
    for key in DEFAULT:
        if key in body:
            CLOCK[key] = body[key]
    if body.get("reset"):
        CLOCK.update(DEFAULT)
    return {"ok": True, "now": now()}


def add_award(state, body):
    award = body.get("award")
    if not isinstance(award, dict) or not valid_pilot(award.get("pilot")):
        return {"ok": False}
    data = state.modules.setdefault("weekly", {})
    data.setdefault("awards", {}).setdefault(award["pilot"], []).append(copy.deepcopy(award))
    if isinstance(body.get("name"), str):
        data.setdefault("names", {})[award["pilot"]] = body["name"]
    return {"ok": True}


ACTIONS = {("qz_online", "weekly_schedule"): schedule, ("qz_online", "weekly_local_admit"): admit,
           ("qz_online", "weekly_local_submit"): submit, ("qz_online", "weekly_local_cancel"): cancel,
           ("qz_online", "weekly_board"): board, ("qz_online", "weekly_attempt"): attempt_status,
           ("qz_online", "weekly_reward_notifications"): notifications,
           ("qz_online", "weekly_reward_ack"): acknowledge}
CONTROLS = {"weekly": set_clock, "weekly_award": add_award}
