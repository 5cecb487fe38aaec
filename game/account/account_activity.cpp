/*
 * Reads and appends a bounded list of account events, kept in one config file per account. Writing
 * goes through reading: a new event is added to the rows that passed the read filter, the list is
 * trimmed from the front and the whole file is rewritten, so a row the filter rejects is gone
 * after the next successful write.
 */
#include "game/account/account_activity.hpp"

#include <array>

#include "engine/core/clock.hpp"
#include "engine/core/files.hpp"
#include "engine/core/hash.hpp"
#include "game/core/settings_writer.hpp"

namespace velkstra::game::account_activity {

namespace {

constexpr std::size_t LIMIT = 32;
constexpr std::size_t MAX_BYTES = 32768;
constexpr std::array<std::string_view, 6> ACTIONS = {"guest_connected", "google_sign_in", "google_linked",
                                                     "sign_out",        "sign_in",        "email_linked"};

template <std::size_t N>
bool among(const std::array<std::string_view, N>& set, std::string_view v) {
    for (const auto s : set)
        if (s == v) return true;
    return false;
}

}  // namespace

// The hash gives a name of fixed length, valid as a file name whatever characters the id holds.
std::string file_name(std::string_view account) { return "account_activity_" + hash::sha256_hex(account) + ".cfg"; }

Record entries(std::string_view account) {
    Record out = Record::array();
    if (account.empty()) return out;
    const auto loaded = profiles::load_main(file_name(account), MAX_BYTES);
    if (!loaded.loaded()) return out;
    const auto events = loaded.config.get_value("activity", "events");
    if (!events.is_array()) return out;
    // With 40 stored rows start is 8, so rows 8 to 39 are examined. The window is cut before the
    // filter: a bad row inside it uses up a place and no older row fills in.
    const std::size_t start = events.size() > LIMIT ? events.size() - LIMIT : 0;
    for (std::size_t i = start; i < events.size(); ++i) {
        const auto& row = events[i];
        if (!row.is_object()) continue;
        const auto action = row.value("action", Record());
        const auto at = row.value("at", Record());
        // The order matters: the text is taken out only once the value is known to be a string.
        if (!action.is_string() || !among(ACTIONS, action.get<std::string>()) || !at.is_number_integer()) continue;
        // Copying just these two fields drops whatever else a stored row carried.
        out.push_back(Record{{"action", action}, {"at", at}});
    }
    return out;
}

bool record(std::string_view account, std::string_view action) {
    if (account.empty() || !among(ACTIONS, action)) return false;
    auto events = entries(account);
    // The list read has at most 32 rows, so this makes at most 33 and the trim drops the oldest
    // one.
    events.push_back(Record{{"action", std::string(action)}, {"at", clock::unix_seconds()}});
    while (events.size() > LIMIT) events.erase(events.begin());
    ConfigFile settings;
    settings.set_value("activity", "events", events);
    return ok(profiles::save_config(settings, file_name(account)));
}

}  // namespace velkstra::game::account_activity
