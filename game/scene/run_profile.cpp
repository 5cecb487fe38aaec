/*
 * Turns the user arguments into a RunProfile, or into a short reason code that explain() makes a
 * readable sentence. from_args() first walks the arguments and stops at the first malformed or
 * unknown one, then checks how the accepted ones combine. explain() finds the argument to quote by
 * running from_args() again on single arguments, so both sides depend on the same reason strings.
 * The lab's car counts and the scene names each come from one list, used for the check and for the
 * error sentence alike.
 */
#include "game/scene/run_profile.hpp"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>

#include "engine/core/os.hpp"
#include "game/coliseum/coliseum_config.hpp"

namespace velkstra::game {
namespace {

// Options that other parts of the program read through os::user_args; a name ending in "="
// takes a value, which its reader checks (the debug builds' loopback routes skip a port they
// do not take, as their readers say).
constexpr std::string_view READ_ELSEWHERE[] = {
    "--fugitif-duel",   "--fugitif-host",     "--fugitif-join=",     "--fugitif-no-ui",
    "--fugitif-progression-preview",          "--fugitif-transaction-tests",
    "--qz-net-metrics", "--qz-private-local=", "--qz-global-local=", "--qz-global-beta",
    "--qz-state-cache",
};

// A name ending in "=" matches as a prefix, any other name only as the whole argument. So
// "--fugitif-join=" passes even with an empty value, while "--fugitif-join" without the sign is
// refused as unknown, and so is "--fugitif-hostx".
bool read_elsewhere(std::string_view arg) {
    for (std::string_view name : READ_ELSEWHERE)
        if (name.ends_with('=') ? arg.starts_with(name) : arg == name) return true;
    return false;
}

// The whole decimal number `text` is, or nothing.
std::optional<int> whole_number(std::string_view text) {
    int value = 0;
    // from_chars takes a leading minus but no plus sign and no leading space, so "-1" is a number
    // here and callers must check the range themselves.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Comparing `end` refuses trailing characters: "8x" parses as 8 but stops one character early.
    // A number too large for int sets `error` instead of wrapping.
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

// Membership is exact: a number between two offered counts is refused, never rounded to a
// neighbour.
bool lab_count(int cars) {
    const auto& counts = coliseum_config::SOLO_COUNTS;
    return std::find(counts.begin(), counts.end(), cars) != counts.end();
}

// The first argument from_args would refuse for `reason`, or "".
std::string refused_argument(const std::string& reason, const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
        // Parsing one argument alone gives the same answer only for reasons that rest on a single
        // argument, which are the three explain() quotes it for. Combination reasons can be
        // misattributed this way: "--server" alone already fails with "server_needs_job". The
        // display flag is false because it only decides `display`, not a reason.
        const Result<RunProfile> alone = RunProfile::from_args({arg}, false);
        if (!alone.ok() && alone.reason() == reason) return arg;
    }
    return {};
}

std::string counts_text() {
    std::string text;
    // The separator goes before every count but the first, so 6 and 8 become "6, 8".
    for (const int count : coliseum_config::SOLO_COUNTS) text += (text.empty() ? "" : ", ") + std::to_string(count);
    return text;
}

}  // namespace

// Built on the first call and kept until the program ends, so callers may hold the reference. A
// name added here is accepted by --scene= and listed by explain(), but usage() and the capture
// check spell their scene names out themselves.
const std::vector<std::string>& RunProfile::known_scenes() {
    static const std::vector<std::string> names = {"coliseum/lab", "coliseum/diagnostics/inventory", "fugitif/match", "fugitif/garage"};
    return names;
}

// The first bad argument in command-line order decides the reason, even when --help is also given.
// A repeated option overwrites the earlier value: "--cars=8 --cars=10" gives 10, provided both
// counts are offered.
Result<RunProfile> RunProfile::from_args(const std::vector<std::string>& args, bool display_available) {
    RunProfile p;
    // Kept apart from the profile until the loop ends, because the display mode and the capture
    // checks need the whole command line. The order of "--server" and "--headless" therefore makes
    // no difference.
    bool server = false, headless = false, capture = false;
    for (const std::string& arg : args) {
        if (arg == "--server") server = true;
        else if (arg == "--headless") headless = true;
        else if (arg == "--diagnostic") p.diagnostic = true;
        else if (arg == "--help" || arg == "-h") p.help = true;
        else if (arg == "--version") p.version = true;
        else if (arg == "--coliseum-auto") p.coliseum_auto = true;
        else if (arg == "--qz-crash-trace") p.crash_trace = true;
        else if (arg == "--qz-performance-profile") p.performance_profile = true;
        else if (arg == "--qz-coliseum-profile") p.coliseum_profile = true;
        else if (arg.rfind("--qz-diagnostic-upload-local=", 0) == 0) p.diagnostic_upload_local = arg.substr(29);
        else if (arg.rfind("--scene=", 0) == 0) p.scene = arg.substr(8);
        else if (arg.rfind("--cars=", 0) == 0) {
            const std::optional<int> cars = whole_number(std::string_view(arg).substr(7));
            // An empty "--cars=" also lands here, since whole_number() gives nothing for empty
            // text. The 0 that means "not given" thus stays in `cars` only when the option is
            // absent.
            if (!cars || !lab_count(*cars)) return Result<RunProfile>::failure("bad_cars");
            p.cars = *cars;
        } else if (arg.rfind("--fugitif-port=", 0) == 0) {
            // Read by the Fugitif scene; refused here so a mistyped port never runs a round first.
            const std::optional<int> port = whole_number(std::string_view(arg).substr(15));
            // 0 is accepted and asks for any free port. The number is only checked, not stored in
            // the profile.
            if (!port || *port < 0 || *port > 65535) return Result<RunProfile>::failure("bad_fugitif_port");
        } else if (arg.rfind("--ui-script=", 0) == 0) p.ui_script_path = arg.substr(12);
        else if (arg.rfind("--ui-dump=", 0) == 0) p.ui_dump_path = arg.substr(10);
        else if (arg == "--real-time") p.real_time = true;
        else if (arg.rfind("--job=", 0) == 0) p.job_source = arg.substr(6);
        else if (arg.rfind("--capture=", 0) == 0) {
            // Remembers that the option was seen; whether a picture is wanted is settled after the
            // loop from the last path given, so "--capture=a.png --capture=" captures nothing.
            capture = true;
            p.capture_path = arg.substr(10);
        } else if (!read_elsewhere(arg)) {
            // Must stay behind every option handled above, since read_elsewhere() does not know
            // those. An option it does know passes on to the next branch, and most have no effect
            // on the profile.
            return Result<RunProfile>::failure("unknown_option");
        } else if (arg == "--fugitif-host" || arg.rfind("--fugitif-join=", 0) == 0) {
            // Recorded although the Fugitif scene reads the option itself, because unpaced() needs
            // it: without the flag a headless duel over the LAN would run faster than the clock
            // its link is timed by.
            p.fugitif_link = true;
        }
    }
    // Server outranks the rest: "--server --headless" gives Server, and so does "--server" on a
    // machine with a display. Without it, a missing display turns a plain start into Headless.
    p.display = server ? Display::Server : (headless || !display_available ? Display::Headless : Display::Window);
    // Leaves before the combination checks, so "--server --help" prints the help instead of asking
    // for a job.
    if (p.help || p.version) return Result<RunProfile>::success(p);
    // "--capture=" with nothing after it asks for no picture.
    capture = capture && !p.capture_path.empty();
    // A capture pictures the diagnostic round, a Coliseum lab round or a Fugitif round: without
    // one no round would ever start to picture.
    if (capture && !p.diagnostic && p.scene != "coliseum/lab" && p.scene != "fugitif/match")
        return Result<RunProfile>::failure("capture_needs_diagnostic");
    // Reached only when the capture has a round to picture: "--server --capture=a.png" alone
    // already failed above with "capture_needs_diagnostic".
    if (capture && server) return Result<RunProfile>::failure("capture_on_server");
    // The server plays only the match of its job; a job means nothing to any other run.
    // Under the cluster's orchestrator the job comes from its GameServer, never from a file.
    const bool orchestrated = !os::env("AGONES_SDK_HTTP_PORT").value_or("").empty();
    // An environment variable that is set but empty counts as no orchestrator, and an empty
    // "--job=" as no job. Once these three checks pass, `job_source` is filled exactly when this
    // is a server outside the orchestrator.
    if (server && orchestrated && !p.job_source.empty()) return Result<RunProfile>::failure("job_under_orchestrator");
    if (server && !orchestrated && p.job_source.empty()) return Result<RunProfile>::failure("server_needs_job");
    if (!server && !p.job_source.empty()) return Result<RunProfile>::failure("job_needs_server");
    // Comes before the name check, so a server given a misspelt scene is told that it takes no
    // scene at all.
    if (server && !p.scene.empty()) return Result<RunProfile>::failure("scene_on_server");
    const auto& names = known_scenes();
    // An empty name is the main scene, so "--scene=" behaves as if the option were absent.
    if (!p.scene.empty() && std::find(names.begin(), names.end(), p.scene) == names.end())
        return Result<RunProfile>::failure("unknown_scene");
    return Result<RunProfile>::success(p);
}

std::string RunProfile::explain(const std::string& reason, const std::vector<std::string>& args) {
    // Stays empty when the caller passes no arguments; the sentences below then leave out the
    // quoted part.
    const std::string refused = refused_argument(reason, args);
    if (reason == "unknown_option")
        return refused.empty() ? "unknown option" : "unknown option \"" + refused + "\"";
    if (reason == "bad_cars")
        return "--cars= takes a number of cars among " + counts_text() + (refused.empty() ? "" : " (not \"" + refused + "\")");
    if (reason == "bad_fugitif_port")
        return "--fugitif-port= takes a port number from 0 to 65535" + (refused.empty() ? std::string() : " (not \"" + refused + "\")");
    if (reason == "capture_needs_diagnostic") return "--capture= pictures the diagnostic round or a Fugitif round: add --diagnostic or --scene=fugitif/match";
    if (reason == "capture_on_server") return "the dedicated server draws nothing: --capture= cannot be used with --server";
    if (reason == "server_needs_job") return "--server plays the match of a job: add --job=FILE (or --job=- to read it from standard input)";
    if (reason == "job_under_orchestrator")
        return "with AGONES_SDK_HTTP_PORT set the job comes from the GameServer's annotation: drop --job=";
    if (reason == "job_needs_server") return "--job= is the dedicated server's match job: add --server";
    if (reason == "scene_on_server") return "the dedicated server plays only its job's match: --scene= cannot be used with --server";
    if (reason == "unknown_scene") {
        std::string list;
        for (const std::string& name : known_scenes()) list += (list.empty() ? "" : ", ") + name;
        return "unknown --scene= name; known scenes: " + list;
    }
    // A reason without a sentence comes back as its bare code, so a code added to from_args()
    // still tells the user something.
    return reason;
}

std::string RunProfile::usage() {
    // One literal, with the scene names, the car counts and the default port written by hand. They
    // do not follow known_scenes() or SOLO_COUNTS, so a change to either list has to be repeated
    // here.
    return "usage: velkstra [options]\n"
           "  (no option)       the game, in a window where a display exists\n"
           "  --headless        no window (implied without a display); draws nothing\n"
           "  --server          the dedicated match server (no window, no sound): hosts the match\n"
           "                    of its job and prints its one report as a line on standard output,\n"
           "                    \"QZ_GLOBAL_RESULT \" then a JSON object (the final result, or\n"
           "                    {\"abandoned\": true} for a job it cannot host, a failed link or a\n"
           "                    match nobody plays); then waits until SIGTERM ends it (exit 0).\n"
           "                    Its worker identity is read from QZ_WORKER_DEVICE_ID. With\n"
           "                    AGONES_SDK_HTTP_PORT set it speaks the orchestrator's SDK instead:\n"
           "                    Ready, Health, the job from the GameServer annotation velkstra/job,\n"
           "                    the report as the annotation velkstra-result, then Shutdown\n"
           "  --job=FILE        with --server: the match job, from FILE or (-) standard input\n"
           "  --diagnostic      play an automatic King round, print its status line, quit\n"
           "  --capture=PATH    with --diagnostic or --scene=fugitif/match: save a PNG of the round\n"
           "                    4.8 s in, then quit\n"
           "  --scene=NAME      run a stand-alone scene: coliseum/lab, coliseum/diagnostics/inventory,\n"
           "                    fugitif/match, fugitif/garage\n"
           "  --cars=N          with --scene=coliseum/lab: the number of cars (6, 8, 10, 12, 15, 20\n"
           "                    or 25)\n"
           "  --coliseum-auto   with --scene=coliseum/lab: play at once, slot 0 by its bot\n"
           "  --fugitif-duel    with --scene=fugitif/match: a duel of two trucks\n"
           "  --fugitif-no-ui   with --scene=fugitif/match: build no picture; print the status line\n"
           "  --fugitif-host    with --scene=fugitif/match: host a duel on the LAN and print its invitation\n"
           "  --fugitif-join=INVITATION  with --scene=fugitif/match: join a duel with the host's invitation\n"
           "  --fugitif-port=N  the port a duel host listens on (default 29909; 0: any free port)\n"
           "  --ui-script=FILE  test hook: play the timed UI actions of FILE (JSON lines)\n"
           "  --ui-dump=FILE    test hook: write the visible control tree to FILE at exit\n"
           "  --real-time       test hook: a scripted headless run keeps the real pace (a room\n"
           "                    between two programs)\n"
           "  --qz-crash-trace  record a crash trace from the start (also QZ_CRASH_TRACE=1)\n"
           "  --qz-performance-profile, --qz-coliseum-profile\n"
           "                    capture the frame times of every game scene (or Coliseum's only)\n"
           "  --fugitif-progression-preview, --fugitif-transaction-tests, --qz-net-metrics,\n"
           "  --qz-state-cache, and in debug builds --qz-diagnostic-upload-local=PORT\n"
           "                    developer switches of the parts they name\n"
           "  --qz-global-local=PORT, --qz-private-local=PORT\n"
           "                    every build but the shipped package: the game server on this\n"
           "                    machine's PORT (tools/game_server); private-local: its private rooms\n"
           "  --qz-global-beta  every build but the shipped package: online play switched on\n"
           "  --version         print the version and quit\n"
           "  --help            print this text and quit\n"
           "\n"
           "Settings, pilots and reports are kept in $XDG_DATA_HOME/velkstra, or ~/.local/share/velkstra\n"
           "when XDG_DATA_HOME is not set: run with XDG_DATA_HOME=DIR to keep them in DIR/velkstra.\n";
}

}  // namespace velkstra::game
