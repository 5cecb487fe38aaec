/*
 * Holds the weekly queue as two maps in memory, entries and receipts, mirrored in one settings
 * file. load_file fills them, then put and finish edit copies and pass them to persist, which
 * checks the whole content, writes it and swaps it in once the write has succeeded. The maps are
 * public, but a change made to them directly skips both the checks and the disk. Reading and
 * writing share the same validation, so both keep the same rules.
 */
#include "game/weekly_local/local_outbox.hpp"

#include <array>

#include "engine/core/config_file.hpp"
#include "engine/core/files.hpp"
#include "engine/core/utf8.hpp"
#include "game/core/pilot_id.hpp"
#include "game/core/settings_writer.hpp"

namespace velkstra::game {
namespace {

constexpr const char* SECTION = "queue";
constexpr std::array<std::string_view, 5> KINDS{"admission", "ready", "cancel", "result", "confirmed"};

bool text(const Record& r, const char* key) {
    const auto it = r.find(key);
    return it != r.end() && it->is_string() && !it->get_ref<const std::string&>().empty();
}

ConfigFile file_of(const Record& entries, const Record& receipts) {
    ConfigFile file;
    file.set_value(SECTION, "entries", entries);
    file.set_value(SECTION, "receipts", receipts);
    return file;
}

// Has to match the key WeeklyLocal::latest builds to look a receipt up; another format here would
// hide the receipts already kept.
std::string pair_key(const Record& entry) {
    return records::get_text(entry, "account") + ":" + records::get_text(entry, "pilot");
}

}  // namespace

// Each kind must hold what its next step uses: the stored request for an admission, the ticket id
// for the other kinds, then the result text, then the receipt. A confirmed entry passes through
// all the later checks, so it needs ticket, result_json and receipt together.
bool LocalOutbox::valid_entry(const Record& e) {
    if (!e.is_object() || !text(e, "account") || !text(e, "pilot") || !text(e, "local_profile") || !text(e, "kind"))
        return false;
    // The local pilot names its ledger and statistics files: only a real pilot id may stand here.
    if (!pilot_id::names_pilot(e["local_profile"].get_ref<const std::string&>())) return false;
    const std::string& kind = e["kind"].get_ref<const std::string&>();
    bool known = false;
    for (auto k : KINDS) known = known || kind == k;
    if (!known) return false;
    if (kind == "admission") {
        if (!e.contains("request") || !e["request"].is_object()) return false;
    } else {
        if (!e.contains("ticket") || !e["ticket"].is_object()) return false;
        const auto id = e["ticket"].find("ticket");
        if (id == e["ticket"].end() || !id->is_string()) return false;
    }
    if (kind == "result" || kind == "confirmed") {
        const auto r = e.find("result_json");
        if (r == e.end() || !r->is_string()) return false;
        // Counts characters, not bytes: 24000 four-byte characters take 96000 bytes, and 128 such
        // entries exceed 8 MiB, which is why persist also measures the encoded file.
        if (utf8::length(r->get_ref<const std::string&>()) > RESULT_CHARS) return false;
    }
    if (kind == "confirmed") {
        const auto r = e.find("receipt");
        if (r == e.end() || !r->is_object()) return false;
        const auto p = r->find("progression");
        if (p == r->end() || !p->is_object()) return false;
    }
    return true;
}

// A single bad entry or receipt rejects the whole content; nothing is dropped or repaired one by
// one.
bool LocalOutbox::valid(const Record& new_entries, const Record& new_receipts) {
    if (!new_entries.is_object() || new_entries.size() > LIMIT) return false;
    if (!new_receipts.is_object() || new_receipts.size() > RECEIPTS) return false;
    for (const auto& [key, value] : new_receipts.items())
        if (key.empty() || !value.is_object()) return false;
    for (const auto& [key, value] : new_entries.items())
        if (key.empty() || !valid_entry(value)) return false;
    return true;
}

void LocalOutbox::load_file() {
    entries = Record::object();
    receipts = Record::object();
    healthy = true;
    // The reader checks the size before it parses anything, and falls back to the backup.
    const profiles::LoadedConfig loaded = profiles::load_config(PATH, MAX_BYTES);
    if (loaded.source == profiles::LoadSource::Absent) return;
    // Assigns the members only after both maps have passed, so a refused main file leaves nothing
    // behind when the backup is tried. Missing receipts count as an empty map, while missing
    // entries are a refusal.
    auto accept = [&](const ConfigFile& file) {
        if (!file.has_section_key(SECTION, "entries")) return false;
        const Record e = file.get_value(SECTION, "entries");
        const Record r = file.get_value(SECTION, "receipts", Record::object());
        if (!valid(e, r)) return false;
        entries = e;
        receipts = r;
        return true;
    };
    if (loaded.loaded() && accept(loaded.config)) return;
    // A file that parses but lost its entries or holds them ill-typed (an empty or cut file, a
    // damaged one) is said so, whether or not the backup saves the day.
    if (loaded.loaded())
        profiles::warn_lost_content(PATH, loaded.source == profiles::LoadSource::Main ? "entries or receipts missing or ill-typed"
                                                                                       : "its backup's entries or receipts missing or ill-typed");
    // A main file that parses but fails validation: the backup may still be good.
    if (loaded.source == profiles::LoadSource::Main) {
        ConfigFile backup;
        if (backup.load(files::user_path(std::string(PATH) + ".bak"), MAX_BYTES) && accept(backup))
            return;
    }
    entries = Record::object();
    receipts = Record::object();
    healthy = false;
}

Status LocalOutbox::persist(const Record& new_entries, const Record& new_receipts) {
    if (!healthy || !valid(new_entries, new_receipts)) return Status::InvalidData;
    const ConfigFile file = file_of(new_entries, new_receipts);
    if (file.encode_to_text().size() > MAX_BYTES) return Status::Failed;  // would not fit the file limit
    const Status s = profiles::save_config(file, PATH);
    if (!ok(s)) return s;
    // Memory follows the disk: after a failed write the old maps still stand, and the caller can
    // try again.
    entries = new_entries;
    receipts = new_receipts;
    return Status::Ok;
}

// Adds or replaces. With 128 entries queued a new key would make 129 and gets InvalidData, while a
// key already present can still be rewritten.
Status LocalOutbox::put(std::string_view key, const Record& entry) {
    Record next = entries;
    next[std::string(key)] = entry;
    return persist(next, receipts);
}

// The receipt is stored and the entry removed in one write, so the file never shows the entry gone
// and its receipt missing. The pair comes from the entry, so for an unknown key the receipt is
// ignored, though the file is still written.
Status LocalOutbox::finish(std::string_view key, const Record& receipt) {
    Record next = entries;
    Record kept = receipts;
    const std::string k(key);
    const auto it = next.find(k);
    if (it != next.end()) {
        if (receipt.is_object() && !receipt.empty()) kept[pair_key(*it)] = receipt;
        next.erase(k);
    }
    while (kept.size() > RECEIPTS) kept.erase(kept.begin());
    return persist(next, kept);
}

Record LocalOutbox::entry(std::string_view key) const {
    const auto it = entries.find(std::string(key));
    return it == entries.end() ? Record::object() : *it;
}

}  // namespace velkstra::game
