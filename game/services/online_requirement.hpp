// The update requirement: the process-wide switch that turns connected play off once this build
// learns it is out of date (a newer verified release, or a game-server refusal "update_required"),
// while solo stays open.
//
// Pending (a release held, or the server required an update) makes the menu refuse its connected
// pages and show the required-update notice; active (set once by the update panel while the menu
// is on screen outside any match) makes the age gate refuse `network`, `lan`, `account`,
// `google`, `cloud` and `social` — never `updates`.
//
// Invariants: neither pending nor active is ever cleared while the process lives; a held release
// is only ever replaced by one with a greater version code; nothing here talks to the network.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/core/record.hpp"

namespace velkstra {
class Node;
class SceneTree;
}  // namespace velkstra

namespace velkstra::game {

// What a node of the group `REQUIRED_UPDATE_GROUP` offers (the update panel): show the
// required-update notice unless a match runs.
class RequiredUpdateUi {
public:
    virtual ~RequiredUpdateUi() = default;
    virtual void show_required_notice(bool startup) = 0;
};

namespace online_requirement {

inline constexpr const char* REQUIRED_UPDATE_GROUP = "required_update_ui";
inline constexpr const char* NOTICE_NAME = "RequiredUpdateNotice";

bool pending();
bool active();
// The newest verified release newer than this build; an empty object when none.
const Record& release();

// Shows the notice through `show_notice(false)` and answers true while pending; else false.
// The menu calls it before opening "online", "local", "local-create", "weekly", "weekly_board".
bool gate(const std::function<void(bool startup)>& show_notice);
// Asks every `RequiredUpdateUi` of the group to show the notice (deferred by `observe`).
void prompt(SceneTree& tree);
// False when `value` is no refusal. A refusal with `state` "update_required" makes the
// requirement pending; any refusal prompts the notice (deferred, when a tree is given).
bool observe(const Record& value, SceneTree* tree);
// `state` "update_required", or `reason` "build_update_required" / "arena_update_required".
bool is_refusal(const Record& value);
// A copy of `payload` with `app_version` set to this build's version code.
Record client_payload(const Record& payload);
// Holds `verified` when the channel is on, direct updates are allowed and its version code is
// greater than this build's and than the held release's.
void offer(const Record& verified);
// False when already active or not pending; otherwise becomes active and answers true.
bool activate();
bool blocks(std::string_view feature);
// Short and long notice texts in the current language.
std::string notice();
std::string startup_notice();
// "verified_update_<package>_<channel>.json" with both names made safe.
std::string cache_path();
// Each of : / \ ? * " | % < > becomes "_".
std::string safe_file_name(std::string_view name);

// Forgets the process-wide state (tests).
void reset();

}  // namespace online_requirement
}  // namespace velkstra::game
