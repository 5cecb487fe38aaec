// Two runs of the built program meet in a friends room over loopback, as two phones on one Wi-Fi:
// each from a first start (language, guest login, age), the host goes from the local lobby to the
// room page, picks the room's mode there and creates it, the guest finds it through LAN discovery
// and asks to join from the nearby room card, the host admits it by hand, the guest gets ready,
// the host starts, and the round plays to its results on both (bots in the free seats, the two
// human vehicles left idle). One test per mode. Every port is a free one of its test, so these
// tests run side by side; both programs are killed at their time limit. Headless, at the real
// pace (the room's links and silences are timed by the clock).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "engine/core/record.hpp"
#include "engine/net/udp_socket.hpp"
#include "support/program_run.hpp"
#include "support/temp_dir.hpp"
#include "support/ui_dump_reader.hpp"
#include "program_paths.hpp"

using velkstra::Record;
using velkstra::test_support::controls_named;
using velkstra::test_support::read_dump;
using velkstra::test_support::shows_text;
using velkstra::test_support::TempDir;

namespace {

// Each program's limit, and its test's: a King round lasts at most its 60 s and overtime, a
// Coliseum one its 90 s, a Fugitif one its 120 s; the rest is the way in and the loading.
constexpr int KING_SECONDS = 220;
constexpr int COLISEUM_SECONDS = 240;
constexpr int FUGITIF_SECONDS = 270;

std::string text_of(const std::filesystem::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A UDP port free a moment ago (the room's link is UDP too).
std::uint16_t free_port() {
    velkstra::net::UdpSocket probe;
    return probe.bind("127.0.0.1", 0) ? probe.local_port() : 0;
}

std::string text_of_control(const Record& dump, const std::string& name) {
    const Record* c = velkstra::test_support::find_control(dump, name);
    return c ? c->value("text", "") : "";
}

// The seats of a results table: each name, and which one this phone calls its own ("VOUS · ").
struct Table {
    std::vector<std::string> names;
    std::string own;
};

Table results_table(const Record& dump) {
    Table t;
    for (const Record& row : controls_named(dump, "PilotButton")) {
        std::string name = row.value("text", "");
        const std::string mine = "VOUS · ";
        if (name.rfind(mine, 0) == 0) {
            name = name.substr(mine.size());
            t.own = name;
        }
        t.names.push_back(name);
    }
    return t;
}

const std::string PAUSE = "pause ";
std::string pause(double seconds) { return PAUSE + std::to_string(seconds); }

// One phone: its data folder, its script and what it left.
struct Phone {
    TempDir data;
    int limit = KING_SECONDS;
    std::string name;
    std::filesystem::path script = data / "script.jsonl";
    std::filesystem::path out = data / "out.txt";
    std::filesystem::path code = data / "code.txt";

    std::string dump(const std::string& file) const { return "\"dump\": \"" + (data / file).string() + "\""; }
    void write_script(const std::vector<std::string>& lines) const {
        std::ofstream s(script);
        double at = 0.1;
        // Each action a tenth of a second after the one before (a wait holds the clock meanwhile),
        // a pause later.
        for (const std::string& line : lines) {
            if (line.rfind(PAUSE, 0) == 0) {
                at += std::stod(line.substr(PAUSE.size()));
                continue;
            }
            s << "{\"at\": " << at << ", " << line << "}\n";
            at += 0.1;
        }
    }
    // The program's command line, in the background of a shell, its exit code written down.
    std::string command(const std::string& environment) const {
        return "( env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy MESA_SHADER_CACHE_DISABLE=true XDG_DATA_HOME='" +
               data.path().string() + "' " + environment + " timeout -k 5 " + std::to_string(limit) + " '" +
               VELKSTRA_BINARY + "' --headless --real-time --ui-script='" + script.string() + "' > '" + out.string() +
               "' 2>&1; echo $? > '" + code.string() + "' ) &";
    }
    int exit_code() const {
        const std::string text = text_of(code);
        return text.empty() ? -1 : std::stoi(text);
    }
    Record results_file() const {
        return velkstra::records::parse_json(text_of(data.path() / "velkstra" / "multiplayer_results.json")).value_or(Record());
    }
};

std::string wait(const std::string& what, int seconds) {
    return "\"wait\": \"" + what + "\", \"timeout\": " + std::to_string(seconds);
}
std::string tap(const std::string& name) { return "\"tap\": \"" + name + "\""; }

// From the first start to the local lobby's entry screen.
std::vector<std::string> to_local_lobby() {
    return {wait("Language_fr", 30), tap("Language_fr"),   wait("ContinueGuest", 30), tap("ContinueGuest"),
            wait("AgeRange_25_34", 30), tap("AgeRange_25_34"), tap("AgeConfirm"),      wait("HomePlay", 30),
            tap("HomePlay"),          wait("HomeMode_local", 30), tap("HomeMode_local"), wait("CreateWifiRoom", 30)};
}

std::vector<std::string> then(std::vector<std::string> lines, const std::vector<std::string>& more) {
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
}

// The host's way from the lobby to a room of the mode of that room page tab ("ramp" is the
// page's first tab), and the room screen once it is there.
std::vector<std::string> create_room(const Phone& host, const std::string& tab) {
    std::vector<std::string> lines{tap("CreateWifiRoom"), wait("ModeAction", 30)};
    if (tab != "ramp") lines.push_back(tap("Mode_" + tab));
    lines.insert(lines.end(), {host.dump("page.json"), tap("ModeAction"), wait("SALON PRIVÉ", 30), host.dump("room.json")});
    return lines;
}

// One room round between two phones: the host creates the room on `tab`, admits the guest and
// starts; both wait for `results` (a control's name or a shown text) and dump that screen.
struct RoomRound {
    Phone host, guest;
    std::string host_out, guest_out;
    // The vehicle step's button the guest pressed to send its join.
    std::string bring;
    Record page, room, request, ready, nearby, vehicle_step, host_screen, guest_screen;

    RoomRound(const std::string& tab, const std::string& results, int limit) {
        host.limit = guest.limit = limit;
        const std::uint16_t host_discovery = free_port(), guest_discovery = free_port(), room_port = free_port();
        EXPECT_TRUE(host_discovery && guest_discovery && room_port);
        const int round = limit - 40;
        host.write_script(then(then(to_local_lobby(), create_room(host, tab)),
                               {// The host admits by hand, once the request shows.
                                wait("JoinRequestAccept", 60), host.dump("request.json"), tap("JoinRequestAccept"),
                                // Enabled once every member is ready.
                                wait("RoomStart", 60), host.dump("ready.json"), tap("RoomStart"), wait(results, round),
                                host.dump("results.json"), pause(2), "\"quit\": true"}));
        // The guest picks what it brings before the join goes: the truck for a Fugitif room, else
        // a car on the garage page, whose course button then sends the join.
        bring = tab == "fugitive" ? "TruckGarageLaunch" : "CourseButton";
        guest.write_script(then(to_local_lobby(), {wait("NearbyJoin", 60), guest.dump("nearby.json"), tap("NearbyJoin"), wait(bring, 30),
                                                   guest.dump("vehicle.json"), tap(bring), wait("RoomReady", 60), tap("RoomReady"),
                                                   wait(results, round), guest.dump("results.json"), pause(2), "\"quit\": true"}));
        const std::string loopback = "127.0.0.1:";
        const std::string both =
            host.command("VELKSTRA_LAN_DISCOVERY=" + std::to_string(host_discovery) + "," + loopback + std::to_string(guest_discovery) +
                         " VELKSTRA_LAN_ROOM_PORT=" + std::to_string(room_port)) +
            " " +
            guest.command("VELKSTRA_LAN_DISCOVERY=" + std::to_string(guest_discovery) + "," + loopback + std::to_string(host_discovery)) +
            " wait";
        velkstra::test_support::run_command(both);
        host_out = text_of(host.out);
        guest_out = text_of(guest.out);
        page = read_dump(host.data / "page.json");
        room = read_dump(host.data / "room.json");
        request = read_dump(host.data / "request.json");
        ready = read_dump(host.data / "ready.json");
        nearby = read_dump(guest.data / "nearby.json");
        vehicle_step = read_dump(guest.data / "vehicle.json");
        host_screen = read_dump(host.data / "results.json");
        guest_screen = read_dump(guest.data / "results.json");
    }

    // Both programs ran their scripts to the end: every wait met, every action done, their quit.
    void expect_played() const {
        // A failed action would make the exit code 4; the limit, 124.
        EXPECT_EQ(host.exit_code(), 0) << host_out;
        EXPECT_EQ(guest.exit_code(), 0) << guest_out;
        for (const std::string* out : {&host_out, &guest_out}) {
            std::size_t lines = 0;
            for (std::size_t at = out->find("ui script line"); at != std::string::npos; at = out->find("ui script line", at + 1)) ++lines;
            EXPECT_EQ(lines, 0u) << *out;
        }
        EXPECT_FALSE(controls_named(nearby, "NearbyJoin").empty()) << nearby.dump(1);
        EXPECT_EQ(text_of_control(vehicle_step, bring), bring == "CourseButton" ? "REJOINDRE CE SALON  ›" : "VALIDER CE CAMION  ›")
            << vehicle_step.dump(1);
        EXPECT_EQ(text_of_control(room, "LobbyTitle"), "SALON PRIVÉ");
        EXPECT_EQ(controls_named(request, "JoinRequestAccept").size(), 1u);
        // Nothing of the room's invitation reached a screen, a dump or the programs' output.
        for (const std::string& seen : {host_out, guest_out, room.dump(), request.dump(), ready.dump(), nearby.dump(), vehicle_step.dump()})
            EXPECT_EQ(seen.find("QZ14@"), std::string::npos) << seen;
    }

    // The room's members as the host's room screen names them, host first: the name on each
    // pilot card of its roster.
    std::vector<std::string> members() const {
        std::vector<std::string> names;
        for (const Record& roster : controls_named(ready, "RoomRoster"))
            for (const Record& card : roster["children"])
                if (card["name"] == "PilotCard")
                    for (const Record& name : controls_named(Record{{"controls", Record::array({card})}}, "PilotName"))
                        names.push_back(name.value("text", ""));
        return names;
    }

    // Both results screens list the same seats, every member among them, and each phone marks
    // its own member's seat: the host's is the first member, the guest's the second.
    void expect_same_seats_each_its_own() const {
        const std::vector<std::string> people = members();
        ASSERT_EQ(people.size(), 2u) << ready.dump(1);
        const Table host_table = results_table(host_screen), guest_table = results_table(guest_screen);
        ASSERT_FALSE(host_table.names.empty()) << host_screen.dump(1);
        const std::multiset<std::string> host_seats(host_table.names.begin(), host_table.names.end());
        EXPECT_EQ(std::multiset<std::string>(guest_table.names.begin(), guest_table.names.end()), host_seats) << guest_screen.dump(1);
        for (const std::string& person : people) EXPECT_EQ(host_seats.count(person), 1u) << person;
        EXPECT_EQ(host_table.own, people[0]) << host_screen.dump(1);
        EXPECT_EQ(guest_table.own, people[1]) << guest_screen.dump(1);
        EXPECT_TRUE(shows_text(request, people[1] + " souhaite rejoindre")) << request.dump(1);
    }
};

}  // namespace

TEST(RoomPrograms, AKingRoundPlaysToItsResultOnBothPhones) {
    const RoomRound r("ramp", "RoundResults", KING_SECONDS);
    r.expect_played();
    EXPECT_EQ(text_of_control(r.page, "ModeAction"), "CRÉER CE SALON  ›");

    // Both wrote the same round, under the host's session and the first epoch, with the same
    // seats: the host, the guest, then the room's bots.
    const Record host_results = r.host.results_file(), guest_results = r.guest.results_file();
    ASSERT_TRUE(host_results.is_array() && host_results.size() == 1) << host_results.dump(1);
    ASSERT_TRUE(guest_results.is_array() && guest_results.size() == 1) << guest_results.dump(1);
    EXPECT_EQ(host_results[0]["id"], guest_results[0]["id"]);
    EXPECT_TRUE(host_results[0].value("id", "").ends_with(":1")) << host_results[0]["id"];
    const Record names = host_results[0]["names"];
    EXPECT_EQ(names, guest_results[0]["names"]);
    ASSERT_TRUE(names.is_array() && names.size() == 6) << names.dump();
    EXPECT_EQ(names[0], r.members().at(0));
    EXPECT_EQ(names[1], r.members().at(1));
    for (std::size_t i = 2; i < names.size(); ++i) EXPECT_TRUE(names[i].get<std::string>().starts_with("[BOT] ")) << names.dump();

    // Each results screen shows those seats, and names this phone's own.
    r.expect_same_seats_each_its_own();
    std::multiset<std::string> seats;
    for (const Record& n : names) seats.insert(n.get<std::string>());
    const Table host_table = results_table(r.host_screen);
    EXPECT_EQ(std::multiset<std::string>(host_table.names.begin(), host_table.names.end()), seats) << r.host_screen.dump(1);
    EXPECT_EQ(text_of_control(r.host_screen, "ResultsStage"), text_of_control(r.guest_screen, "ResultsStage"));
    EXPECT_EQ(text_of_control(r.host_screen, "ResultsSubtitle"), text_of_control(r.guest_screen, "ResultsSubtitle"));
    EXPECT_EQ(text_of_control(r.guest_screen, "ResultsNext"), "EN ATTENTE DE L’HÔTE") << "a guest waits for its host's next round";
}

// A Coliseum room: the arena's cars are the two members and the arena's bots, and the round ends
// on the round's standings on both phones (a battle still going on would read "COMBAT EN COURS").
TEST(RoomPrograms, AColiseumRoundPlaysToItsResultOnBothPhones) {
    const RoomRound r("coliseum", "CLASSEMENT DE LA MANCHE", COLISEUM_SECONDS);
    r.expect_played();
    r.expect_same_seats_each_its_own();
    EXPECT_EQ(text_of_control(r.host_screen, "ResultEyebrow"), "COLISEUM · MANCHE 1 / 1");
    EXPECT_EQ(text_of_control(r.guest_screen, "ResultEyebrow"), "COLISEUM · MANCHE 1 / 1");
    // The host's default arena holds 8 cars: the two members and six bots.
    EXPECT_EQ(results_table(r.host_screen).names.size(), 8u) << r.host_screen.dump(1);
}

// A Fugitif room: the two trucks are the two members (the host's under its pilot's card), the
// pursuers are bots, and both phones reach the match's results.
TEST(RoomPrograms, AFugitifRoundPlaysToItsResultOnBothPhones) {
    const RoomRound r("fugitive", "FugitifResults", FUGITIF_SECONDS);
    r.expect_played();
    r.expect_same_seats_each_its_own();
    EXPECT_EQ(results_table(r.host_screen).names.size(), 2u) << r.host_screen.dump(1);
}

// The command-line Fugitif duel between two programs, each after a first start that declared an
// age of 25–34: the host opens its room and prints its invitation, the guest joins with it, and
// both play the duel to its end with the same status line; neither closes LAN play on its pilot
// (the stand-alone scene restores the declaration as the main scene does), and the link keeps the
// guest past the room's admission window. A data folder and a port of their own; each program is
// killed at its limit.
TEST(RoomPrograms, ACommandLineFugitifDuelOpensForPilotsWhoDeclaredTheirAge) {
    constexpr int DUEL_SECONDS = 200;
    Phone host, guest;
    for (Phone* phone : {&host, &guest}) {
        phone->limit = 60;
        phone->write_script({wait("Language_fr", 30), tap("Language_fr"), wait("ContinueGuest", 30), tap("ContinueGuest"),
                             wait("AgeRange_25_34", 30), tap("AgeRange_25_34"), tap("AgeConfirm"), wait("HomePlay", 30),
                             "\"quit\": true"});
        velkstra::test_support::run_command(phone->command("") + " wait");
        ASSERT_EQ(phone->exit_code(), 0) << text_of(phone->out);
        ASSERT_NE(text_of(phone->data.path() / "velkstra" / "age_access.cfg").find("\"25_34\""), std::string::npos);
    }
    const std::uint16_t port = free_port();
    ASSERT_NE(port, 0);
    const auto program = [](const Phone& phone, const std::string& args) {
        return "env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy MESA_SHADER_CACHE_DISABLE=true XDG_DATA_HOME='" +
               phone.data.path().string() + "' timeout -k 5 " + std::to_string(DUEL_SECONDS) + " '" + VELKSTRA_BINARY +
               "' --headless --scene=fugitif/match " + args + " > '" + phone.out.string() + "' 2>&1; echo $? > '" +
               phone.code.string() + "'";
    };
    // The host in the background; the guest starts once the host's invitation line is out.
    const std::string invitation = "$(sed -n 's/^QZ_FUGITIF_INVITATION //p' '" + host.out.string() + "')";
    velkstra::test_support::run_command(
        "( " + program(host, "--fugitif-host --fugitif-port=" + std::to_string(port)) + " ) & " +
        "for i in $(seq 150); do grep -q '^QZ_FUGITIF_INVITATION ' '" + host.out.string() + "' 2>/dev/null && break; sleep 0.2; done; " +
        program(guest, "\"--fugitif-join=" + invitation + "\"") + "; wait");
    const std::string host_out = text_of(host.out), guest_out = text_of(guest.out);
    EXPECT_NE(host_out.find("QZ_FUGITIF_INVITATION QZ14@"), std::string::npos) << host_out;
    for (const std::string* out : {&host_out, &guest_out}) {
        EXPECT_EQ(out->find("LAN play is closed"), std::string::npos) << *out;
        EXPECT_EQ(out->find("Fugitif duel refused"), std::string::npos) << *out;
    }
    EXPECT_EQ(host.exit_code(), 0) << host_out;
    EXPECT_EQ(guest.exit_code(), 0) << guest_out;
    // The round is played to its own end (not to a lost link), and the guest's line is the host's.
    const auto status_line = [](const std::string& out) {
        const std::size_t at = out.find("FUGITIF_MATCH variant=duel ");
        return at == std::string::npos ? std::string() : out.substr(at, out.find('\n', at) - at);
    };
    const std::string line = status_line(host_out);
    EXPECT_TRUE(line.find(" reason=elimination ") != std::string::npos || line.find(" reason=time_limit ") != std::string::npos)
        << host_out;
    EXPECT_EQ(status_line(guest_out), line) << guest_out;
}
