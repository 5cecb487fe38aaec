/*
 * Turns a text of one JSON object per line into a time-sorted list of UI actions and plays them
 * back as input inside the running tree. Parsing accepts the whole text or none of it: a bad line
 * clears the actions and leaves a reason and a line number. The runner, itself a node, adds up
 * frame time and starts at most one due action per frame, through Input or the tree. A wait
 * freezes that clock until its target shows or its timeout runs out, and both waits and named taps
 * look controls up by the same visible-tree search.
 */
#include "engine/ui/ui_script.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <sstream>

#include "engine/core/files.hpp"
#include "engine/core/record.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/base_button.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/canvas_layer.hpp"
#include "engine/ui/control.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/ui_dump.hpp"
#include "engine/ui/ui_root.hpp"

namespace velkstra {

namespace {

constexpr std::size_t MAX_SCRIPT_BYTES = 1u << 20;

// The first control in tree order that is visible (itself, its ancestors, its layer) and meets `wanted`.
// A layer nested under a hidden control is still shown: its visibility is its own.
Control* first_visible(Node* node, const std::function<bool(const Control&)>& wanted, bool shown = true) {
    for (const auto& child : node->children()) {
        bool child_shown = shown;
        if (auto* layer = dynamic_cast<CanvasLayer*>(child.get())) {
            // Skips the layer's whole subtree, so a layer nested inside a hidden one is not found
            // either.
            if (!layer->visible) continue;
            child_shown = true;
        }
        auto* c = dynamic_cast<Control*>(child.get());
        if (c) child_shown = child_shown && c->is_visible();
        if (c && child_shown && wanted(*c)) return c;
        // The search goes on below a hidden control with child_shown false, because a visible
        // CanvasLayer further down sets it back to true. A parent is tested before its children,
        // so of two visible controls sharing a name the outer or earlier one wins.
        if (Control* found = first_visible(child.get(), wanted, child_shown)) return found;
    }
    return nullptr;
}

// Matches by name alone: unlike awaited, it compares no displayed text and does not pass over
// disabled buttons.
Control* first_visible(Node* node, const std::string& name) {
    return first_visible(node, [&name](const Control& c) { return c.name() == name; });
}

// What a wait looks for: a control of that name or a label or button showing that text, either
// one able to take a tap (not a disabled button).
bool awaited(const Control& c, const std::string& value) {
    // Comes before the name test, so waiting for a button by name also waits until it is enabled.
    if (const auto* b = dynamic_cast<const BaseButton*>(&c); b && b->disabled()) return false;
    if (c.name() == value) return true;
    if (const auto* l = dynamic_cast<const Label*>(&c)) return l->displayed_text() == value;
    if (const auto* b = dynamic_cast<const Button*>(&c)) return b->displayed_text() == value;
    return false;
}

// Stream formatting drops trailing zeros: 2.0 reads "2" and 0.25 reads "0.25" in the failure
// message.
std::string seconds_text(double seconds) {
    std::ostringstream out;
    out << seconds;
    return out.str();
}

bool finite_number(const Record& v) { return v.is_number() && std::isfinite(v.get<double>()); }

}  // namespace

// Names are matched exactly and in lower case: "escape" is found, while "Escape" falls through to
// Key::None, which parse rejects.
Key UiScript::key_named(const std::string& name) {
    static const std::map<std::string, Key> named = {
        {"escape", Key::Escape}, {"enter", Key::Enter},         {"back", Key::Back},   {"left", Key::Left},
        {"right", Key::Right},   {"up", Key::Up},               {"down", Key::Down},   {"tab", Key::Tab},
        {"space", Key::Space},   {"backspace", Key::Backspace}, {"delete", Key::Delete}, {"home", Key::Home},
        {"end", Key::End},
    };
    if (const auto it = named.find(name); it != named.end()) return it->second;
    if (name.size() == 1) {
        const char c = name[0];
        // Letter keys carry their upper-case character code, so "a" gives 97 - 97 + 65 = 65, the
        // same key as "A".
        if (c >= 'a' && c <= 'z') return static_cast<Key>(c - 'a' + 'A');
        if (c >= 'A' && c <= 'Z') return static_cast<Key>(c);
        if (c >= '0' && c <= '9') return static_cast<Key>(c);
    }
    return Key::None;
}

UiScript UiScript::parse(const std::string& text) {
    UiScript script;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    // Drops the actions already read, so a script with an error never runs halfway. The line
    // number is captured by reference and is the one being read at the time of the call.
    auto fail = [&](const char* reason) {
        script.actions.clear();
        script.error_line = number;
        script.reason = reason;
        return script;
    };
    while (std::getline(in, line)) {
        ++number;
        // getline cuts at the newline only, so a file with CRLF endings leaves a carriage return
        // that would keep a blank line from being seen as blank.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Blank lines are skipped after being counted, so reported numbers match the file.
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        const std::optional<Record> parsed = records::parse_json(line);
        if (!parsed) return fail("not_json");
        if (!parsed->is_object()) return fail("not_an_object");
        const Record& r = *parsed;
        const auto at = r.find("at");
        if (at == r.end() || !finite_number(*at) || at->get<double>() < 0.0) return fail("at");
        UiAction action;
        action.at = at->get<double>();
        action.line = number;
        int actions = 0;
        const Record* timeout = nullptr;
        for (const auto& [key, value] : r.items()) {
            if (key == "at") continue;
            if (key == "timeout") {
                // Kept aside until the loop ends: the action's kind may not be known yet when this
                // field comes up.
                timeout = &value;
                continue;
            }
            ++actions;
            if (key == "tap") {
                if (!value.is_string() || value.get<std::string>().empty()) return fail("tap");
                action.kind = UiAction::Kind::Tap;
                action.value = value.get<std::string>();
            } else if (key == "tap_at") {
                if (!value.is_array() || value.size() != 2 || !finite_number(value[0]) || !finite_number(value[1]))
                    return fail("tap_at");
                action.kind = UiAction::Kind::TapAt;
                action.point = {value[0].get<float>(), value[1].get<float>()};
            } else if (key == "key") {
                if (!value.is_string()) return fail("key");
                action.kind = UiAction::Kind::Key;
                action.value = value.get<std::string>();
                action.key = key_named(action.value);
                if (action.key == Key::None) return fail("key");
            } else if (key == "text") {
                // An empty string is accepted here, unlike for tap, dump and wait.
                if (!value.is_string()) return fail("text");
                action.kind = UiAction::Kind::Text;
                action.value = value.get<std::string>();
            } else if (key == "dump") {
                if (!value.is_string() || value.get<std::string>().empty()) return fail("dump");
                action.kind = UiAction::Kind::Dump;
                action.value = value.get<std::string>();
            } else if (key == "wait") {
                if (!value.is_string() || value.get<std::string>().empty()) return fail("wait");
                action.kind = UiAction::Kind::Wait;
                action.value = value.get<std::string>();
            } else if (key == "quit") {
                // Only a literal true is accepted; {"at": 1, "quit": false} is an error rather
                // than an action that does nothing.
                if (!value.is_boolean() || !value.get<bool>()) return fail("quit");
                action.kind = UiAction::Kind::Quit;
            } else {
                return fail("unknown_field");
            }
        }
        if (actions == 0) return fail("no_action");
        if (actions > 1) return fail("several_actions");
        if (timeout) {
            if (action.kind != UiAction::Kind::Wait || !finite_number(*timeout) || timeout->get<double>() <= 0.0 ||
                timeout->get<double>() > UiAction::MAX_TIMEOUT)
                return fail("timeout");
            action.timeout = timeout->get<double>();
        }
        script.actions.push_back(std::move(action));
    }
    // Lines may stand in any order in the file. The sort is stable, so actions with equal times
    // run in file order, and each keeps its own line number for messages.
    std::stable_sort(script.actions.begin(), script.actions.end(),
                     [](const UiAction& a, const UiAction& b) { return a.at < b.at; });
    return script;
}

UiScript UiScript::load(const std::filesystem::path& path) {
    const files::ReadResult read = files::read_file(path, MAX_SCRIPT_BYTES);
    if (!read.ok()) {
        UiScript script;
        script.reason = "unreadable";
        return script;
    }
    return parse(read.bytes);
}

UiScriptRunner::UiScriptRunner(UiScript script) : Node("UiScriptRunner"), script_(std::move(script)) {
    set_process_mode(ProcessMode::Always);
    set_process_priority(-1000);  // before the scene reads this frame's input
    set_process(true);
}

void UiScriptRunner::process(double delta) {
    // A NaN added to time_ would stay there and make every later comparison false, so no further
    // action would start.
    const double step = std::isfinite(delta) && delta > 0.0 ? delta : 0.0;
    // A wait holds the script's clock; the frame it ends in runs nothing else.
    if (waiting_) {
        wait_over(step);
        return;
    }
    // Not reached while waiting: after a wait begun at 1.0 that takes 3 s, an action at 1.5 still
    // comes half a second after the wait ends. The 1e-9 below absorbs rounding, since ten steps of
    // 0.1 add up to slightly less than 1.0.
    time_ += step;
    // One action a frame: each sees what the one before did (deferred calls run, screens laid
    // out), however long a frame took.
    if (next_ < script_.actions.size() && script_.actions[next_].at <= time_ + 1e-9) run(script_.actions[next_++]);
}

bool UiScriptRunner::wait_over(double delta) {
    if (UiRoot* ui = tree()->find_service<UiRoot>()) ui->layout();
    const std::string& value = waiting_->value;
    // Checked before the timeout, so a target that appears on the very frame the time runs out
    // still counts as found.
    if (first_visible(tree()->root(), [&value](const Control& c) { return awaited(c, value); })) {
        waiting_ = nullptr;
        return true;
    }
    waited_ += delta;
    if (waited_ + 1e-9 < waiting_->timeout) return false;
    // The action is held by reference because waiting_ is cleared before fail uses it; value
    // refers into the same action.
    const UiAction& action = *waiting_;
    waiting_ = nullptr;
    fail(action, "waited " + seconds_text(action.timeout) + " s for \"" + value + "\", which did not show");
    return true;
}

// Records the failure without stopping the script: the next action still runs when due.
void UiScriptRunner::fail(const UiAction& action, const std::string& what) {
    succeeded_ = false;
    std::fprintf(stderr, "velkstra: ui script line %d: %s\n", action.line, what.c_str());
}

void UiScriptRunner::tap(Vector2 point) {
    Input& input = tree()->service<Input>();
    input.dispatch(InputEvent::touch(0, point, true));
    input.dispatch(InputEvent::touch(0, point, false));
}

void UiScriptRunner::run(const UiAction& action) {
    Input& input = tree()->service<Input>();
    // Places as the player would see them now, pop-ups opened this frame included.
    if (UiRoot* ui = tree()->find_service<UiRoot>()) ui->layout();
    switch (action.kind) {
        case UiAction::Kind::Tap: {
            Control* c = first_visible(tree()->root(), action.value);
            if (!c) return fail(action, "no visible control named \"" + action.value + "\"");
            // The control is not called directly; the tap enters Input as a press and release at
            // the middle of its rectangle.
            tap(c->global_rect().center());
            break;
        }
        case UiAction::Kind::TapAt:
            tap(action.point);
            break;
        case UiAction::Kind::Key:
            input.dispatch(InputEvent::key_event(action.key, true));
            input.dispatch(InputEvent::key_event(action.key, false));
            // The platform raises the Back request after the key, as a phone's back button does.
            if (action.key == Key::Back) input.notify_back_request();
            break;
        case UiAction::Kind::Text:
            input.dispatch(InputEvent::text_input(action.value));
            break;
        case UiAction::Kind::Dump:
            if (!ui_dump::write(*tree(), action.value)) fail(action, "the dump could not be written to " + action.value);
            break;
        case UiAction::Kind::Quit:
            // A quit handler, when set, replaces the tree's own quit.
            if (quit) quit();
            else tree()->quit(0);
            break;
        case UiAction::Kind::Wait:
            // Points into script_.actions, so that vector must not change while a wait runs. It
            // has to be set before wait_over, which reads it; the call with zero time ends the
            // wait at once if the target already shows.
            waiting_ = &action;
            waited_ = 0.0;
            wait_over(0.0);
            break;
    }
}

}  // namespace velkstra
