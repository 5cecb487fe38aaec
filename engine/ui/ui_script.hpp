// UiScript: the test hooks of the built program, for black-box tests. A script is a text file of
// JSON lines, each one object {"at": <seconds of game time>, <one action>}:
//   "tap": "<name>"        a tap at the centre of the first visible control of that name, in tree order
//   "tap_at": [x, y]       a tap at a window point (pixels)
//   "key": "<key>"         a key press and release: escape, enter, back (the system Back request as
//                          the platform sends it), left, right, up, down, tab, space, backspace,
//                          or one letter or digit
//   "text": "<text>"       text typed into the focused field
//   "dump": "<path>"       the visible control tree written there (see UiDump)
//   "quit": true           the program quits (through its own quit)
//   "wait": "<name or text>"  holds every later action until a visible control of that name, or
//                          a visible label or button showing exactly that text, is there (a
//                          disabled button does not count: the wait is for something a tap can
//                          use); "timeout": <seconds> beside it (default 30, at most 3600) bounds
//                          the wait: at the timeout the run fails and the script goes on.
//                          The script's clock stands still while it waits, so the later times
//                          count from the moment the wait ended; a network join or a round's
//                          loading is not timed by the game.
// Blank lines are skipped; any other line that is not such an object fails the whole script with
// its 1-based line number and a reason word (not_json, not_an_object, at, no_action,
// several_actions, unknown_field, tap, tap_at, key, text, dump, quit, wait, timeout). Actions run in the order of
// their times (file order among equal times) once the game time reaches them, at most one a
// frame, on screens laid out just before.
//
// UiScriptRunner plays a script: a node that runs while the tree is paused too, counting the
// frames' time. An action that cannot run (no visible control of that name, a dump that cannot be
// written) is reported on stderr and marks the run failed; the script goes on.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/input/input_event.hpp"
#include "engine/math/vector2.hpp"

namespace velkstra {

struct UiAction {
    enum class Kind { Tap, TapAt, Key, Text, Dump, Quit, Wait };
    static constexpr double DEFAULT_TIMEOUT = 30.0;
    static constexpr double MAX_TIMEOUT = 3600.0;
    double at = 0.0;
    Kind kind = Kind::Quit;
    std::string value;  // tap: the control name; key: its name; text; dump: the path; wait: name or text
    Vector2 point;      // tap_at
    Key key = Key::None;
    double timeout = DEFAULT_TIMEOUT;  // wait
    int line = 0;       // where it was read
};

struct UiScript {
    std::vector<UiAction> actions;
    int error_line = 0;   // 1-based line of the first fault; 0 with no fault (or an unreadable file)
    std::string reason;   // empty when the script is good; "unreadable" for a file that cannot be read
    bool ok() const { return reason.empty(); }

    static UiScript parse(const std::string& text);
    static UiScript load(const std::filesystem::path& path);
    // The key a script names, Key::None when it names none.
    static Key key_named(const std::string& name);
};

class UiScriptRunner : public Node {
public:
    explicit UiScriptRunner(UiScript script);

    // What "quit" does (default: the tree quits with 0).
    std::function<void()> quit;
    // False once an action could not run.
    bool succeeded() const { return succeeded_; }
    double time() const { return time_; }
    bool finished() const { return next_ >= script_.actions.size() && !waiting_; }
    // True while a wait holds the later actions.
    bool waiting() const { return waiting_ != nullptr; }

protected:
    void process(double delta) override;

private:
    void run(const UiAction& action);
    void tap(Vector2 point);
    void fail(const UiAction& action, const std::string& what);
    // Whether the pending wait is met now; at its timeout the run fails and the wait ends.
    bool wait_over(double delta);

    UiScript script_;
    std::size_t next_ = 0;
    double time_ = 0.0;
    bool succeeded_ = true;
    const UiAction* waiting_ = nullptr;
    double waited_ = 0.0;
};

}  // namespace velkstra
