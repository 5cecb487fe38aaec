/*
 * Checks configuration envelopes from the server, keeps the accepted one in a single process-wide
 * State and answers queries from it. observe() validates, applies and then caches a live envelope,
 * while load_cache() fills the same State from disk only if nothing was applied or tried before.
 * tips(), revision() and interval_seconds() trigger that load themselves; availability() reads
 * just the capabilities passed to it, and banner_text() just what observe() stored. Validation
 * comes before the fields are used, which is why later code can index and dereference them
 * directly.
 */
#include "game/services/remote_config.hpp"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <set>
#include <vector>

#include "engine/core/clock.hpp"
#include "engine/core/files.hpp"
#include "engine/core/utf8.hpp"
#include "game/core/settings_writer.hpp"

namespace velkstra::game::remote_config {
namespace {

struct State {
    Record applied = Record::object();  // empty: the embedded defaults
    std::int64_t applied_revision = 0;
    // Set by the first cache attempt as well as by apply(), so a late load_cache() cannot
    // overwrite a live envelope.
    bool loaded = false;
    Record banner = Record::object();
    std::uint64_t banner_deadline_ms = 0;
    std::optional<Record> reference;  // parsed once it parses
};

State& state() {
    static State s;
    return s;
}

const Record& empty_object() {
    static const Record e = Record::object();
    return e;
}

std::optional<std::int64_t> whole(const Record& v) {
    // Booleans are turned away before the conversion, so true cannot pass as 1 for a schema or a
    // revision.
    if (v.is_boolean()) return std::nullopt;
    return records::as_integer(v);
}

bool whole_in(const Record& r, const char* key, std::int64_t lo, std::int64_t hi) {
    if (!r.contains(key)) return false;
    const auto v = whole(r[key]);
    return v && *v >= lo && *v <= hi;
}

// Keys exactly `required`, plus any of `optional`.
bool keys_are(const Record& r, std::initializer_list<const char*> required, std::initializer_list<const char*> optional = {}) {
    if (!r.is_object()) return false;
    for (const char* k : required)
        if (!r.contains(k)) return false;
    for (const auto& [key, value] : r.items()) {
        bool known = false;
        for (const char* k : required) known = known || key == k;
        for (const char* k : optional) known = known || key == k;
        if (!known) return false;
    }
    return true;
}

// A code point from U+10000 up counts as two units, a surrogate pair, and any other as one: "é"
// gives 1, U+1F600 gives 2.
std::size_t utf16_units(std::string_view text) {
    std::size_t units = 0;
    for (const auto cp : utf8::decode(text)) units += cp.value >= 0x10000 ? 2 : 1;
    return units;
}

bool valid_text(const Record& v, std::size_t limit) {
    if (!v.is_string()) return false;
    const std::string& s = v.get_ref<const std::string&>();
    if (!utf8::valid(s)) return false;
    bool visible = false;
    for (const char c : s) {
        // The cast matters: where char is signed, the bytes of an accented letter are negative and
        // would be refused as control characters.
        const auto u = static_cast<unsigned char>(c);
        if (u < 32 || u == 127 || c == '<' || c == '>') return false;
        if (c != ' ') visible = true;
    }
    return visible && utf16_units(s) <= limit;
}

bool bilingual(const Record& v, std::size_t limit) {
    return keys_are(v, {"fr", "en"}) && valid_text(v["fr"], limit) && valid_text(v["en"], limit);
}

// An array of at most `max` distinct entries among `allowed`; whole numbers 0 to 100 count as
// integers, booleans never match.
bool filter_list(const Record& v, const Record& allowed, std::size_t max, bool may_be_empty) {
    if (!v.is_array() || v.size() > max || (!may_be_empty && v.empty())) return false;
    std::vector<Record> seen;
    for (const Record& entry : v) {
        if (entry.is_boolean()) return false;
        Record value = entry;
        // Rewriting 3.0 as 3 before the search makes the list [3, 3.0] fail as a duplicate. Whole
        // numbers outside 0 to 100 are compared as they came.
        if (const auto n = whole(entry); n && *n >= 0 && *n <= 100) value = *n;
        bool listed = false;
        for (const Record& a : allowed) listed = listed || (!a.is_boolean() && a == value);
        if (!listed || std::find(seen.begin(), seen.end(), value) != seen.end()) return false;
        seen.push_back(value);
    }
    return true;
}

// Whole numbers become integers, so 4.0 turns into 4. With texts_stay false, a number that whole()
// rejects loses its fraction, 2.7 becoming 2; with true it is kept as it is. Texts are kept either
// way, and anything but an array yields an empty list.
Record normalised(const Record& list, bool texts_stay) {
    Record out = Record::array();
    if (!list.is_array()) return out;
    for (const Record& v : list) {
        if (const auto n = whole(v)) out.push_back(*n);
        else if (texts_stay || !v.is_number()) out.push_back(v);
        else out.push_back(static_cast<std::int64_t>(v.get<double>()));
    }
    return out;
}

// An empty override passes, since no key is required. An empty modes list is refused, while empty
// tracks and vehicles are accepted. The permitted tracks and vehicles come from the reference,
// normalised with the same flags that tips() uses on merged entries.
bool valid_override(const Record& o, const Record& reference) {
    if (!keys_are(o, {}, {"enabled", "title", "text", "modes", "tracks", "vehicles"})) return false;
    if (o.contains("enabled") && !o["enabled"].is_boolean()) return false;
    if (o.contains("title") && !bilingual(o["title"], 60)) return false;
    if (o.contains("text") && !bilingual(o["text"], 180)) return false;
    static const Record MODES = Record::array({"king", "coliseum", "fugitif"});
    if (o.contains("modes") && !filter_list(o["modes"], MODES, 3, false)) return false;
    if (o.contains("tracks") && !filter_list(o["tracks"], normalised(records::get_list(reference, "tracks"), true), 11, true))
        return false;
    if (o.contains("vehicles") &&
        !filter_list(o["vehicles"], normalised(records::get_list(reference, "vehicles"), false), 14, true))
        return false;
    return true;
}

bool valid_banner(const Record& b) {
    if (!keys_are(b, {"enabled", "text"}) || !b["enabled"].is_boolean() || !keys_are(b["text"], {"fr", "en"}))
        return false;
    const bool enabled = b["enabled"].get<bool>();
    for (const char* lang : {"fr", "en"}) {
        const Record& t = b["text"][lang];
        if (!t.is_string()) return false;
        // A switched-off banner may leave a language empty, but a text that is present is still
        // checked. With enabled true, an empty text goes on to valid_text() and fails.
        if (t.get_ref<const std::string&>().empty() && !enabled) continue;
        if (!valid_text(t, 240)) return false;
    }
    return true;
}

// Needs an envelope that valid_envelope() accepted: only then are document and revision sure to be
// there when enabled is true. A disabled envelope empties the applied document, which puts readers
// back on the defaults at revision 0.
void apply(const Record& envelope) {
    State& s = state();
    if (envelope["enabled"].get<bool>()) {
        s.applied = envelope["document"];
        s.applied_revision = *whole(envelope["revision"]);
    } else {
        s.applied = Record::object();
        s.applied_revision = 0;
    }
    s.loaded = true;
}

const Record& live_envelope(const Record& capabilities) {
    if (!capabilities.is_object() || !capabilities.contains("remote_config")) return empty_object();
    return capabilities["remote_config"];
}

}  // namespace

const Record& reference_data() {
    State& s = state();
    // Once parsed, the result lives in State, so a reference returned from here must not be held
    // across reset().
    if (s.reference) return *s.reference;
    const auto read = files::read_file(files::asset_path("remote_config/reference.json"), 1u << 20);
    if (read.ok()) {
        auto parsed = records::parse_json(read.bytes, 1u << 20);
        if (parsed && parsed->is_object()) s.reference = std::move(*parsed);
    }
    // A missing or broken reference stays empty and is tried again at the next need.
    return s.reference ? *s.reference : empty_object();
}

bool valid(const Record& d) {
    if (!keys_are(d, {"schema", "catalogue_sha256", "modes", "weekly_admissions_open", "messages",
                      "tip_interval_seconds", "tips"},
                  {"home_banner"}))
        return false;
    const Record& reference = reference_data();
    // Without the reference no enabled envelope is accepted, live or cached. A disabled one still
    // is, because valid_envelope() returns before it gets here.
    if (reference.empty()) return false;
    const Record defaults = records::get_record(reference, "defaults");
    if (!whole_in(d, "schema", 1, 1) || !d["catalogue_sha256"].is_string() ||
        !defaults.contains("catalogue_sha256") || d["catalogue_sha256"] != defaults["catalogue_sha256"])
        return false;
    if (!keys_are(d["modes"], {"king", "coliseum", "fugitif"})) return false;
    for (const auto& [mode, value] : d["modes"].items())
        if (!value.is_string() || (value != "inherit" && value != "maintenance" && value != "coming_soon")) return false;
    if (!d["weekly_admissions_open"].is_boolean() || !whole_in(d, "tip_interval_seconds", 5, 30)) return false;
    if (!keys_are(d["messages"], {"maintenance", "coming_soon"}) || !bilingual(d["messages"]["maintenance"], 140) ||
        !bilingual(d["messages"]["coming_soon"], 140))
        return false;
    if (!d["tips"].is_object()) return false;
    const Record tip_ids = records::get_list(reference, "tip_ids");
    for (const auto& [id, override_] : d["tips"].items()) {
        if (std::find(tip_ids.begin(), tip_ids.end(), Record(id)) == tip_ids.end()) return false;
        if (!valid_override(override_, reference)) return false;
    }
    if (d.contains("home_banner") && !valid_banner(d["home_banner"])) return false;
    // Each unit takes two bytes, so the limit of 48000 bytes allows 24000 units. Measuring the
    // canonical form keeps the spacing and key order of the received text out of the count.
    return utf16_units(records::canonical_json(d)) * 2 <= MAX_DOCUMENT_UTF16_BYTES;
}

bool valid_envelope(const Record& e) {
    if (!keys_are(e, {"schema", "enabled"}, {"revision", "document"})) return false;
    if (!whole_in(e, "schema", 1, 1) || !e["enabled"].is_boolean()) return false;
    // A disabled envelope may carry anything under revision and document, since apply() does not
    // read them in that case.
    if (!e["enabled"].get<bool>()) return true;
    return whole_in(e, "revision", 1, 1000000) && e.contains("document") && valid(e["document"]);
}

bool observe(const Record& value, std::string_view path) {
    // Turning null into a disabled envelope sends it down the ordinary path, which clears the
    // overrides and caches that state, so the next start does not revive the old ones.
    const Record envelope = value.is_null() ? Record{{"schema", 1}, {"enabled", false}} : value;
    if (!valid_envelope(envelope)) return false;
    apply(envelope);
    State& s = state();
    const bool enabled = envelope["enabled"].get<bool>();
    // Replaced on every accepted envelope, so one that is disabled or has no home_banner removes
    // the previous announcement at once.
    s.banner = enabled && envelope["document"].contains("home_banner") ? envelope["document"]["home_banner"]
                                                                         : Record::object();
    s.banner_deadline_ms = clock::monotonic_msec() + BANNER_MS;
    profiles::save_text(records::to_json(envelope), path);  // a failed write keeps the old cache, silently
    return true;
}

void load_cache(std::string_view path) {
    State& s = state();
    if (s.loaded) return;
    // Set before the read, so a missing or invalid cache is tried only once and leaves the
    // defaults in force until a live envelope arrives.
    s.loaded = true;
    const auto read = files::read_file(files::user_path(path), MAX_CACHE_BYTES);
    if (!read.ok()) return;
    const auto parsed = records::parse_json(read.bytes, MAX_CACHE_BYTES);
    if (!parsed || !valid_envelope(*parsed)) return;
    apply(*parsed);
}

Record availability(const Record& capabilities, std::string_view mode, bool english) {
    const Record& rc = live_envelope(capabilities);
    // Validated afresh, because these capabilities need not have passed through observe(). An
    // invalid or disabled envelope, a mode it does not list and the value "inherit" all fall
    // through to the built-in answers below.
    if (valid_envelope(rc) && rc["enabled"].get<bool>()) {
        const Record& modes = rc["document"]["modes"];
        const std::string key(mode);
        const std::string state = modes.contains(key) ? modes[key].get<std::string>() : "inherit";
        if (state != "inherit")
            return Record{{"state", state}, {"notice", rc["document"]["messages"][state][english ? "en" : "fr"]}};
    }
    if (mode == "fugitif" && capabilities.is_object() && capabilities.contains("public_match_enabled") &&
        capabilities["public_match_enabled"] == true)
        return Record{{"state", "coming_soon"}, {"notice", english ? "Coming soon" : "Bientôt disponible"}};
    return Record::object();
}

std::string notice(const Record& capabilities, std::string_view mode, bool english) {
    return records::get_text(availability(capabilities, mode, english), "notice");
}

Record tips(const Record& base) {
    load_cache();
    const State& s = state();
    if (s.applied.empty() || !base.is_object()) return base;
    Record out = base;
    if (!out.contains("tips") || !out["tips"].is_array()) return out;
    const Record& overrides = s.applied["tips"];
    for (Record& entry : out["tips"]) {
        if (!entry.is_object()) continue;
        const std::string id = records::get_text(entry, "id");
        // An override replaces whole fields: its tracks list takes the place of the base list and
        // is not added to it. Overrides whose id is not in the base catalogue have no effect.
        // Normalising follows the merge, so it covers values from both sides.
        if (!id.empty() && overrides.contains(id))
            for (const auto& [key, value] : overrides[id].items()) entry[key] = value;
        if (entry.contains("tracks")) entry["tracks"] = normalised(entry["tracks"], true);
        if (entry.contains("vehicles")) entry["vehicles"] = normalised(entry["vehicles"], false);
    }
    return out;
}

std::int64_t revision() {
    load_cache();
    return state().applied_revision;
}

double interval_seconds() {
    load_cache();
    const State& s = state();
    if (s.applied.empty()) return 10.0;
    // The dereference relies on valid(), which lets a document through only with a whole interval
    // from 5 to 30.
    return static_cast<double>(*whole(s.applied["tip_interval_seconds"]));
}

std::string banner_text(bool english) {
    const State& s = state();
    // The deadline itself is already too late: an envelope accepted at 5000 ms shows its banner up
    // to 94999 ms and gives an empty text from 95000 ms.
    if (clock::monotonic_msec() >= s.banner_deadline_ms || !s.banner.is_object() || !s.banner.contains("enabled") ||
        s.banner["enabled"] != true)
        return {};
    return records::get_text(records::get_record(s.banner, "text"), english ? "en" : "fr");
}

// Also drops the parsed reference and the loaded flag, so both files are read again when next
// needed.
void reset() { state() = State(); }

}  // namespace velkstra::game::remote_config
