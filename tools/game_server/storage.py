"""The game server double's storage: one SQLite file, so a restart loses no account, pilot or match.

Layout: one table, one row per entry of the server's state,

    rows(section TEXT, key TEXT, value TEXT, PRIMARY KEY (section, key))

`value` is the entry's JSON text. Sections: "server" (the signing secret), "users", "devices",
"customs", "googles", "tickets" (one-time login tickets), "nonces", "revoked" (session ids),
"revoked_before" (uid -> time), and "module:<name>" for every module's store (`ctx.store(name)`),
keyed by that store's own keys (the matchmaker's "queue" by request, "matches" by match id...).

`save` writes, in one transaction, only the rows whose text changed since the last save and
deletes the rows that went away, so a save after each request stays cheap. It keeps a copy of
each section as last written and compares the state with it, section by section, then row by
row where a section differs, serialising only the rows that no longer equal their copy: with
hundreds of accounts, serialising every row after every request cost more than the requests.
(Equality is Python's: 1, 1.0 and true are equal, so a value that only changes among those
keeps its earlier text until the row changes otherwise; the state never relies on that.) Whoever calls
`save` or `load` holds the state's lock. Faults, the request log and the test configuration are
not kept: they belong to one run of a test.
"""

import json
import sqlite3

SECTIONS = ("users", "devices", "customs", "googles", "tickets", "nonces", "revoked_before")


class Storage:
    def __init__(self, path):
        self.path = path
        self.db = sqlite3.connect(path, check_same_thread=False, isolation_level=None)
        self.db.execute("PRAGMA journal_mode=WAL")
        self.db.execute("PRAGMA synchronous=NORMAL")
        self.db.execute("CREATE TABLE IF NOT EXISTS rows (section TEXT NOT NULL, key TEXT NOT NULL, "
                        "value TEXT NOT NULL, PRIMARY KEY (section, key))")
        self.written = {}  # (section, key) -> text last written
        # section -> {key: the value as last written}: what the state is compared with.
        self.sections = {}

    def tables(self, state):
        """The state as {section: {key: value}} (the sets as records of 1)."""
        out = {name: getattr(state, name) for name in SECTIONS}
        out["revoked"] = {tid: 1 for tid in state.revoked}
        out["server"] = {"secret": state.secret.hex()}
        for module, store in state.modules.items():
            out["module:" + module] = store
        return out

    def load(self, state):
        """Fills `state` from the file; a new file keeps the state as made (its secret included)."""
        rows = {}
        for section, key, value in self.db.execute("SELECT section, key, value FROM rows"):
            try:
                rows.setdefault(section, {})[key] = json.loads(value)
            except ValueError:
                continue  # a damaged row is dropped; the rest of the state still loads
            self.written[(section, key)] = value
            self.sections.setdefault(section, {})[key] = json.loads(value)  # a copy of its own
        secret = rows.get("server", {}).get("secret")
        if isinstance(secret, str) and len(secret) == 64:
            state.secret = bytes.fromhex(secret)
        for name in SECTIONS:
            getattr(state, name).update(rows.get(name, {}))
        state.revoked.update(rows.get("revoked", {}))
        for section, entries in rows.items():
            if section.startswith("module:"):
                state.modules.setdefault(section[len("module:"):], {}).update(entries)

    def save(self, state):
        changed, gone = [], []
        tables = self.tables(state)
        for section in [name for name in self.sections if name not in tables]:
            gone += [(section, key) for key in self.sections.pop(section)]
        for section, entries in tables.items():
            kept = self.sections.get(section)
            # One comparison (in C) settles a section that did not change, as most do.
            if kept is not None and kept == entries:
                continue
            kept = self.sections.setdefault(section, {})
            keys = set()
            for key, value in entries.items():
                key = str(key)
                keys.add(key)
                if key in kept and kept[key] == value:
                    continue
                text = json.dumps(value, separators=(",", ":"), sort_keys=True, allow_nan=False)
                if self.written.get((section, key)) != text:
                    changed.append((section, key, text))
                kept[key] = json.loads(text)
            for key in [k for k in kept if k not in keys]:
                del kept[key]
                gone.append((section, key))
        if not changed and not gone:
            return
        with self.db:
            self.db.execute("BEGIN")
            self.db.executemany("INSERT OR REPLACE INTO rows (section, key, value) VALUES (?, ?, ?)", changed)
            self.db.executemany("DELETE FROM rows WHERE section = ? AND key = ?", gone)
        for section, key, value in changed:
            self.written[(section, key)] = value
        for row in gone:
            self.written.pop(row, None)

    def close(self):
        self.db.close()
