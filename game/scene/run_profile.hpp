// RunProfile: how this run of the program is watched and what it is for, decided once from the
// command line and handed down. The main scene and the program's loop read it; no simulation
// code does (a match is told what it needs as options: who drives slot 0, whether anything is
// saved), so a round plays the same in a window, headless and on the server.
//
// Command line:
//   --server            the dedicated match server: no window, no GL, no audio device; it
//                       hosts the match of its job and prints its one report line
//   --job=FILE          with --server: the match job (WorkerJob) in FILE, or on standard input
//                       for "-"; required there (refused under the orchestrator, where
//                       AGONES_SDK_HTTP_PORT is set and the job is the GameServer's), refused elsewhere
//   --headless          no window; also implied when no display exists
//   --diagnostic        an automatic King round on the docks that prints one status line at its
//                       1080th racing step and quits (non-zero, with a reason on stderr, when
//                       the round ends before)
//   --capture=PATH      with --diagnostic or --scene=fugitif/match: a PNG of the round 4.8 s in,
//                       then quit (with --scene=coliseum/lab: of the first round 3 s in, HUD
//                       included)
//   --scene=NAME        a stand-alone scene as the main loop instead of the main scene; an
//                       unknown name cannot run (reason "unknown_scene", the known names listed)
//   --cars=N            the Coliseum lab's car count, one of the counts it offers offline
//   --coliseum-auto     the Coliseum lab plays at once with slot 0 bot-driven; headless it ends
//                       after its series with one status line
//   --fugitif-duel, --fugitif-no-ui  the Fugitif scene's duel and picture-less run; headless the
//                       Fugitif scene plays as fast as the machine allows and prints its line,
//                       at the real pace when it hosts or joins a duel over the LAN
//                       (--fugitif-host, --fugitif-join=)
//   --fugitif-port=N    the duel host's port, 0..65535: read by the Fugitif scene, checked here
//                       so a mistyped port is refused before any round starts
//   --ui-script=FILE    test hook: JSON lines of timed UI actions played at start (engine/ui/ui_script)
//   --ui-dump=FILE      test hook: the visible control tree written there at exit (engine/ui/ui_dump)
//   --real-time         test hook: a scripted headless run keeps the real pace, as a phone does;
//                       a room between two programs needs it (its links and silences are timed
//                       by the clock, and a host running ahead would flood its guests)
//   --qz-crash-trace    a crash trace from the start (as QZ_CRASH_TRACE=1 does)
//   --qz-performance-profile, --qz-coliseum-profile
//                       a performance capture of every game scene, or of Coliseum scenes only
//   --qz-diagnostic-upload-local=PORT
//                       debug builds: diagnostic reports go to plain http on 127.0.0.1:PORT
//   --help, --version
// Options read by a stand-alone scene or a platform service ("--fugitif-host", "--qz-net-metrics",
// the debug builds' loopback routes, ...) are accepted here and left to their readers, which
// take them through os::user_args. Any other argument is refused: a mistyped option that runs
// the game as if nothing had been asked hides the mistake.
#pragma once

#include <string>
#include <vector>

#include "engine/core/result.hpp"

namespace velkstra::game {

struct RunProfile {
    enum class Display { Window, Headless, Server };

    Display display = Display::Window;
    bool diagnostic = false;
    std::string capture_path;
    bool help = false;
    bool version = false;
    // Empty: the main scene.
    std::string scene;
    // 0 when not given.
    int cars = 0;
    bool coliseum_auto = false;
    // Diagnostics asked for on the command line.
    bool crash_trace = false;
    bool performance_profile = false;
    bool coliseum_profile = false;
    // The text after "--qz-diagnostic-upload-local=" (checked by the uploader); empty when absent.
    std::string diagnostic_upload_local;

    // The server's job: a file, or "-" for standard input; empty when not given.
    std::string job_source;

    // The stand-alone scenes --scene= accepts.
    static const std::vector<std::string>& known_scenes();
    // Test hooks; empty when not asked for.
    std::string ui_script_path;
    std::string ui_dump_path;
    bool real_time = false;
    // "--fugitif-host" or "--fugitif-join=": the Fugitif scene meets another program over the LAN.
    bool fugitif_link = false;

    bool server() const { return display == Display::Server; }
    bool headless() const { return display != Display::Window; }
    // Someone sees the frames: a window, a picture to capture, or a test reading the screens.
    bool draws() const {
        return display == Display::Window ||
               (!server() && (!capture_path.empty() || !ui_script_path.empty() || !ui_dump_path.empty()));
    }
    // The run wants its result as fast as the machine allows (no one plays along in real time).
    // A duel between two programs keeps the real pace: its link's waits and silences are timed by
    // the clock, and a side running ahead would give up on the other before it even started.
    bool unpaced() const { return diagnostic || coliseum_auto || (headless() && scene == "fugitif/match" && !fugitif_link) ||
                                 (!ui_script_path.empty() && !real_time); }

    // Reads the user arguments. `display_available`: a display server exists for a window.
    // Reasons: "unknown_option" (an argument no part of the program reads), "bad_cars" (--cars=
    // not one of the lab's counts), "bad_fugitif_port" (--fugitif-port= not a port number),
    // "capture_needs_diagnostic", "capture_on_server", "unknown_scene", "server_needs_job",
    // "job_needs_server", "job_under_orchestrator", "scene_on_server". An empty "--capture=" asks for no picture.
    static Result<RunProfile> from_args(const std::vector<std::string>& args, bool display_available);
    // The sentence a person reads for a reason of from_args; `args`, the same arguments, let it
    // name the one refused.
    static std::string explain(const std::string& reason, const std::vector<std::string>& args = {});
    // The command line, for --help.
    static std::string usage();
};

}  // namespace velkstra::game
