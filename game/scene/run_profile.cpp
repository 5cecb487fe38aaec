#include "game/scene/run_profile.hpp"

#include <algorithm>
#include <charconv>

namespace velkstra::game {

const std::vector<std::string>& RunProfile::known_scenes() {
    static const std::vector<std::string> names = {"coliseum/lab", "coliseum/diagnostics/inventory", "fugitif/match", "fugitif/garage"};
    return names;
}

Result<RunProfile> RunProfile::from_args(const std::vector<std::string>& args, bool display_available) {
    RunProfile p;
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
            const std::string text = arg.substr(7);
            int value = 0;
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
            p.cars = (error == std::errc() && end == text.data() + text.size() && value > 0) ? value : 0;
        } else if (arg.rfind("--ui-script=", 0) == 0) p.ui_script_path = arg.substr(12);
        else if (arg.rfind("--ui-dump=", 0) == 0) p.ui_dump_path = arg.substr(10);
        else if (arg == "--real-time") p.real_time = true;
        else if (arg.rfind("--job=", 0) == 0) p.job_source = arg.substr(6);
        else if (arg.rfind("--capture=", 0) == 0) {
            capture = true;
            p.capture_path = arg.substr(10);
        }
    }
    p.display = server ? Display::Server : (headless || !display_available ? Display::Headless : Display::Window);
    if (p.help || p.version) return Result<RunProfile>::success(p);
    // "--capture=" with nothing after it asks for no picture.
    capture = capture && !p.capture_path.empty();
    // A capture pictures the diagnostic round, a Coliseum lab round or a Fugitif round: without
    // one no round would ever start to picture.
    if (capture && !p.diagnostic && p.scene != "coliseum/lab" && p.scene != "fugitif/match")
        return Result<RunProfile>::failure("capture_needs_diagnostic");
    if (capture && server) return Result<RunProfile>::failure("capture_on_server");
    // The server plays only the match of its job; a job means nothing to any other run.
    if (server && p.job_source.empty()) return Result<RunProfile>::failure("server_needs_job");
    if (!server && !p.job_source.empty()) return Result<RunProfile>::failure("job_needs_server");
    if (server && !p.scene.empty()) return Result<RunProfile>::failure("scene_on_server");
    const auto& names = known_scenes();
    if (!p.scene.empty() && std::find(names.begin(), names.end(), p.scene) == names.end())
        return Result<RunProfile>::failure("unknown_scene");
    return Result<RunProfile>::success(p);
}

std::string RunProfile::explain(const std::string& reason) {
    if (reason == "capture_needs_diagnostic") return "--capture= pictures the diagnostic round or a Fugitif round: add --diagnostic or --scene=fugitif/match";
    if (reason == "capture_on_server") return "the dedicated server draws nothing: --capture= cannot be used with --server";
    if (reason == "server_needs_job") return "--server plays the match of a job: add --job=FILE (or --job=- to read it from standard input)";
    if (reason == "job_needs_server") return "--job= is the dedicated server's match job: add --server";
    if (reason == "scene_on_server") return "the dedicated server plays only its job's match: --scene= cannot be used with --server";
    if (reason == "unknown_scene") {
        std::string list;
        for (const std::string& name : known_scenes()) list += (list.empty() ? "" : ", ") + name;
        return "unknown --scene= name; known scenes: " + list;
    }
    return reason;
}

std::string RunProfile::usage() {
    return "usage: velkstra [options]\n"
           "  (no option)       the game, in a window where a display exists\n"
           "  --headless        no window (implied without a display); draws nothing\n"
           "  --server          the dedicated match server (no window, no sound): plays the\n"
           "                    match of its job, prints one report line, exits 0 (2 when the\n"
           "                    job cannot be hosted or its link fails)\n"
           "  --job=FILE        with --server: the match job, from FILE or (-) standard input\n"
           "  --diagnostic      play an automatic King round, print its status line, quit\n"
           "  --capture=PATH    with --diagnostic or --scene=fugitif/match: save a PNG of the round\n"
           "                    4.8 s in, then quit\n"
           "  --scene=NAME      run a stand-alone scene: coliseum/lab, coliseum/diagnostics/inventory,\n"
           "                    fugitif/match, fugitif/garage\n"
           "  --cars=N          with --scene=coliseum/lab: the number of cars\n"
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
           "  --version         print the version and quit\n"
           "  --help            print this text and quit\n";
}

}  // namespace velkstra::game
