"""RPC "qz_account": the Google capability check, the sign-in challenge and account linking.

  {"action": "capabilities"}                -> {"google", "auth_policy", "google_client_id"}
  {"action": "google_challenge", "intent"}  -> {"ok": true, "nonce"}
  {"action": "google_link", "token"}        -> {"ok": true, "ticket"} or
                                               {"ok": false, "reason": "google_link_failed"}
A "conflict" fault on this RPC makes the next link answer "google_link_failed".
"""

import secrets


def qz_account(ctx, payload):
    state = ctx.state
    action = payload.get("action")
    if action == "capabilities":
        cfg = state.config
        return {"google": bool(cfg["google"]), "auth_policy": cfg["auth_policy"],
                "google_client_id": cfg["google_client_id"] if cfg["google"] else ""}
    if action == "google_challenge":
        intent = payload.get("intent")
        if intent not in ("link", "login"):
            return {"ok": False, "reason": "invalid_intent"}
        nonce = secrets.token_hex(16)
        state.nonces[nonce] = intent
        return {"ok": True, "nonce": nonce}
    if action == "google_link":
        return link(ctx, payload)
    return {"ok": False, "reason": "unknown_action"}


def link(ctx, payload):
    import __main__ as core
    state = ctx.state
    try:
        claims = core.google_subject(str(payload.get("token", "")))
    except core.Refusal:
        return {"ok": False, "reason": "invalid_token"}
    owner = state.googles.get(claims["sub"])
    if (getattr(ctx, "fault", None) or {}).get("kind") == "conflict" or (owner and owner != ctx.uid):
        return {"ok": False, "reason": "google_link_failed"}
    state.googles[claims["sub"]] = ctx.uid
    state.users[ctx.uid]["google_id"] = claims["sub"]
    state.users[ctx.uid]["email"] = str(claims.get("email", ""))
    ticket = secrets.token_hex(20)
    state.tickets[ticket] = ctx.uid
    return {"ok": True, "ticket": ticket}


RPCS = {"qz_account": qz_account}
