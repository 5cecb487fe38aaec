// The weekly outbox: every admitted weekly attempt and every captured result waits here, on
// disk, until the game server has answered it, so a phone that loses the network, changes
// account or is killed between admission and submission loses nothing and sends nothing twice.
//
// File "weekly_local_v1.cfg" in the per-user data directory, INI-style, one section "queue":
//   entries   map request key (32 lower-case hex) -> WeeklyOutboxEntry, in first-written order
//             {account, pilot, local_profile, kind, request | ticket, result_json?, receipt?}
//   receipts  map "<account>:<pilot>" -> the last WeeklyReceipt kept for that pair (at most 32,
//             the first-stored dropped first)
// kind is "admission" (request), "ready", "cancel", "result", "confirmed" (ticket; "result" and
// "confirmed" with result_json of at most 24000 characters; "confirmed" with a receipt whose
// `progression` is a record). `local_profile` names a file later, so it must be a pilot id
// ("legacy" or 16 lower-case hex), never any other text.
//
// Every write goes through the atomic settings writer (temporary file fsynced, old file copied to
// ".bak", rename, directory fsynced) and only then becomes the current content; the file size
// (8 MiB) is checked before anything is parsed. A file and backup that both fail leave the
// outbox unhealthy: it refuses every write for the rest of the run, so a damaged queue is never
// overwritten.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/core/record.hpp"
#include "game/core/status.hpp"

namespace velkstra::game {

class LocalOutbox {
public:
    static constexpr const char* PATH = "weekly_local_v1.cfg";
    static constexpr std::size_t LIMIT = 128;
    static constexpr std::size_t MAX_BYTES = 8u * 1024u * 1024u;
    static constexpr std::size_t RECEIPTS = 32;
    static constexpr std::size_t RESULT_CHARS = 24000;

    Record entries = Record::object();
    Record receipts = Record::object();
    bool healthy = true;

    // Once per run: the file, else its backup, else empty (healthy only when neither exists).
    void load_file();
    static bool valid(const Record& entries, const Record& receipts);
    static bool valid_entry(const Record& entry);
    // Writes a whole new content; InvalidData when unhealthy or invalid, Failed when the text
    // would pass 8 MiB, else the writer's status. Only a successful write is kept.
    Status persist(const Record& new_entries, const Record& new_receipts);
    Status put(std::string_view key, const Record& entry);
    // Removes the entry; a non-empty receipt is first kept under the entry's pair key.
    Status finish(std::string_view key, const Record& receipt = Record::object());
    Record entry(std::string_view key) const;
};

}  // namespace velkstra::game
