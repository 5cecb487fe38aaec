#!/usr/bin/env python3
"""A friends room of three phones on one Wi-Fi as phones meet it, in each mode: three runs of the
built program, each on a host of its own on one bridge; the guests' links delayed 40 ms ± 15 ms
each way and dropping 3 % of their frames each way. Each makes its first start; the host creates
a room of the mode, the guests find it by broadcast discovery (no address given) and ask to join,
the host admits them, they get ready, the host starts, and the round plays to its results on
every member: the same seats on each results screen, each phone naming its own, and each
member's pilot credited the round's XP once. A Fugitif room is a duel: the second guest, looking
once it is full, is offered no room, and the duel goes on. A King round is also recorded once on each
phone under one id. Every program is killed at its limit; the network, with what runs in it, is
removed after the test, failed or not.

Run: lan_room_test.py VELKSTRA_BINARY [MODE]   (MODE: king, coliseum or fugitif; all without)
"""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "game_server"))
import netns  # noqa: E402

BINARY = sys.argv.pop(1) if len(sys.argv) > 1 and not sys.argv[1].startswith("-") else os.environ.get("VELKSTRA_BINARY", "")
MODE = sys.argv.pop(1) if len(sys.argv) > 1 and sys.argv[1] in ("king", "coliseum", "fugitif") else None
DELAY_MS, JITTER_MS, LOSS = 40, 15, 0.03


def wait(name, seconds):
    return {"wait": name, "timeout": seconds}


def tap(name):
    return {"tap": name}


def to_local_lobby():
    return [wait("Language_fr", 30), tap("Language_fr"), wait("ContinueGuest", 30), tap("ContinueGuest"),
            wait("AgeRange_25_34", 30), tap("AgeRange_25_34"), tap("AgeConfirm"), wait("HomePlay", 30),
            tap("HomePlay"), wait("HomeMode_local", 30), tap("HomeMode_local"), wait("CreateWifiRoom", 30)]


def controls(dump):
    out = []

    def walk(node):
        if isinstance(node, dict):
            out.append(node)
            for child in node.get("children", node.get("controls", [])):
                walk(child)
        elif isinstance(node, list):
            for child in node:
                walk(child)

    walk(dump)
    return out


def read(path):
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError):
        return {}


class Phone:
    def __init__(self, root, name):
        self.name = name
        self.data = os.path.join(root, name)
        os.makedirs(self.data)
        self.script = os.path.join(self.data, "script.jsonl")
        self.out_path = os.path.join(self.data, "out.txt")

    def file(self, name):
        return os.path.join(self.data, name)

    def write_script(self, steps):
        """Each action a tenth of a second after the one before (a wait holds the clock), a pause later."""
        at = 0.1
        with open(self.script, "w", encoding="utf-8") as f:
            for step in steps:
                if "pause" in step:
                    at += step["pause"]
                    continue
                f.write(json.dumps(dict(step, at=round(at, 2))) + "\n")
                at += 0.1

    def start(self, net, host, seconds):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env.update({"SDL_AUDIODRIVER": "dummy", "MESA_SHADER_CACHE_DISABLE": "true", "XDG_DATA_HOME": self.data})
        self.out = open(self.out_path, "w", encoding="utf-8")
        self.proc = net.popen(host, ["timeout", "-k", "5", str(seconds), BINARY, "--headless", "--real-time",
                                     "--ui-script=" + self.script], env=env, stdout=self.out, stderr=subprocess.STDOUT,
                              stdin=subprocess.DEVNULL)

    def wait(self, seconds):
        code = self.proc.wait(seconds + 30)
        self.out.close()
        with open(self.out_path, encoding="utf-8") as f:
            self.output = f.read()
        return code

    def results(self):
        """The rounds this phone recorded."""
        return read(os.path.join(self.data, "velkstra", "multiplayer_results.json"))

    def own_seat(self):
        """The name the results screen marks as this phone's ("VOUS · ")."""
        for c in controls(read(self.file("results.json"))):
            if c.get("name") == "PilotButton" and c.get("text", "").startswith("VOUS · "):
                return c["text"][len("VOUS · "):]
        return None



# Per mode: the room page's tab (None: its first, King), what a guest brings to ask to join, the
# results screen a round ends on (a control or a shown text), how many members the room holds
# (a Fugitif room is a duel: the second guest finds none to join), the program's limit, and the mode's
# name in a pilot's ledger.
MODES = {
    "king": dict(tab=None, bring="CourseButton", results="RoundResults", members=3, seconds=260, ledger="ramp"),
    "coliseum": dict(tab="Mode_coliseum", bring="CourseButton", results="CLASSEMENT DE LA MANCHE", members=3,
                     seconds=300, ledger="coliseum"),
    "fugitif": dict(tab="Mode_fugitive", bring="TruckGarageLaunch", results="FugitifResults", members=2, seconds=320,
                    ledger="fugitive"),
}


def seats(dump):
    """The results screen's seat names, and the one marked as this phone's ("VOUS · ")."""
    names, own = [], None
    for c in controls(dump):
        if c.get("name") != "PilotButton":
            continue
        name = c.get("text", "")
        if name.startswith("VOUS · "):
            name = name[len("VOUS · "):]
            own = name
        names.append(name)
    return names, own


def ledger_xp(folder):
    """The XP records ({total, modes, ...}) of the phone's local pilot ledgers."""
    folder = os.path.join(folder, "velkstra")
    out = []
    for name in sorted(os.listdir(folder)):
        if re.fullmatch(r"achievements_[0-9a-f]+\.cfg", name):
            with open(os.path.join(folder, name), encoding="utf-8") as f:
                for line in f:
                    if line.startswith("data="):
                        out.append(json.loads(line[5:]).get("xp", {}))
    return out


class LanRoomOnPhoneNetworks(unittest.TestCase):
    def play(self, mode):
        if not os.path.exists(BINARY):
            self.skipTest("no program built")
        shape = MODES[mode]
        seconds = shape["seconds"]
        net = netns.Network()
        self.addCleanup(net.close)
        root = tempfile.mkdtemp(prefix="velkstra-netns-room-")
        self.addCleanup(shutil.rmtree, root, True)
        hosts = [net.host("host")] + [net.host("guest%d" % n, delay_ms=DELAY_MS, jitter_ms=JITTER_MS, loss=LOSS)
                                      for n in (1, 2)]
        phones = [Phone(root, name) for name in ("host", "guest1", "guest2")]
        round_seconds = seconds - 60
        host, guests = phones[0], phones[1:]
        playing = guests[:shape["members"] - 1]
        room = [tap("CreateWifiRoom"), wait("ModeAction", 30)] + ([tap(shape["tab"])] if shape["tab"] else []) + \
            [tap("ModeAction"), wait("SALON PRIVÉ", 30)]
        # Each guest admitted by hand as its request shows.
        admit = [step for _ in playing for step in (wait("JoinRequestAccept", 90), tap("JoinRequestAccept"))]
        host.write_script(to_local_lobby() + room + admit + [
            {"pause": 1}, {"dump": host.file("ready.json")},
            wait("RoomStart", 90), tap("RoomStart"), wait(shape["results"], round_seconds),
            {"dump": host.file("results.json")}, {"quit": True}])
        for guest in playing:
            guest.write_script(to_local_lobby() + [
                wait("NearbyJoin", 90), tap("NearbyJoin"), wait(shape["bring"], 30), tap(shape["bring"]),
                wait("RoomReady", 90), tap("RoomReady"), wait(shape["results"], round_seconds),
                {"dump": guest.file("results.json")}, {"quit": True}])
        turned_away = guests[len(playing):]
        for guest in turned_away:
            # Looks for rooms once the duel is full and under way: none is offered to it.
            guest.write_script(to_local_lobby() + [{"pause": 60}, {"dump": guest.file("nearby.json")}, {"quit": True}])
        for phone, where in zip(phones, hosts):
            phone.start(net, where, seconds)
        codes = [phone.wait(seconds) for phone in phones]
        for phone, code in zip(phones, codes):
            # A failed action ends the program with 4; its limit, with 124.
            self.assertEqual(code, 0, phone.name + ": " + phone.output[-4000:])
            self.assertNotIn("ui script line", phone.output)

        # The same seats on every member's results screen, the members among them, each phone
        # naming its own, a different one each; the room's bots fill the rest.
        members = [host] + playing
        tables = [seats(read(phone.file("results.json"))) for phone in members]
        names = tables[0][0]
        self.assertTrue(names, tables)
        for other, _ in tables[1:]:
            self.assertEqual(sorted(other), sorted(names))
        own = [seat for _, seat in tables]
        self.assertEqual(len(set(own)), len(members), own)
        for seat in own:
            self.assertIn(seat, names)
        if mode == "king":
            # One round, under one id, with the same seats on every phone.
            rounds = [phone.results() for phone in members]
            for phone, recorded in zip(members, rounds):
                self.assertTrue(isinstance(recorded, list) and len(recorded) == 1, (phone.name, recorded))
            self.assertEqual(len({r[0]["id"] for r in rounds}), 1, [r[0]["id"] for r in rounds])
            self.assertEqual(sum(1 for n in rounds[0][0]["names"] if not n.startswith("[BOT] ")), len(members))
        # Each member's pilot took the round's XP once: all it holds is this mode's, and the
        # round's own commit (its gain, which an idle pilot may leave at 0) is the whole of it.
        for phone in members:
            xp = ledger_xp(phone.data)
            self.assertEqual(len(xp), 1, (phone.name, xp))
            total, last = xp[0].get("total"), xp[0].get("last", {})
            self.assertEqual(last.get("status"), "committed", (phone.name, xp))
            self.assertEqual(last.get("gain"), total, (phone.name, xp))
            self.assertEqual(xp[0].get("modes"), {shape["ledger"]: total}, (phone.name, xp))
            # The scripts do not drive: a car no bot pushed 5 m earns nothing (the activity rule),
            # which the commit says; any other round gives its XP.
            if mode != "fugitif" and last.get("eligible") is not False:
                self.assertGreater(total, 0, (phone.name, xp))
        for guest in turned_away:
            lobby = read(guest.file("nearby.json"))
            self.assertTrue(any(c.get("name") == "CreateWifiRoom" for c in controls(lobby)), "in the lobby")
            self.assertFalse([c for c in controls(lobby) if c.get("name") == "NearbyJoin" and c.get("visible", True)],
                             "a full room is not offered")
            self.assertFalse(ledger_xp(guest.data) and ledger_xp(guest.data)[0].get("total"), "played nothing")

    @unittest.skipIf(MODE not in (None, "king"), "another mode asked for")
    def test_three_phones_play_a_king_room_round_through_delay_and_loss(self):
        self.play("king")

    @unittest.skipIf(MODE not in (None, "coliseum"), "another mode asked for")
    def test_three_phones_play_a_coliseum_room_round_through_delay_and_loss(self):
        self.play("coliseum")

    @unittest.skipIf(MODE not in (None, "fugitif"), "another mode asked for")
    def test_a_fugitif_duel_room_plays_through_delay_and_loss_and_offers_a_third_phone_no_room(self):
        self.play("fugitif")


if __name__ == "__main__":
    netns.main()
