/*
 * Turns successive friend-graph views into a short list of notices and keeps that list, with the
 * lists last seen, in one JSON file per account and pilot. `bind` has to come first: it empties
 * the state, derives the path and loads what an earlier session saved. Each `observe` then
 * compares the new view with the stored lists, updates the notices and stores the new lists for
 * the next comparison. `observe` and `mark_read` both write through `save`, which does nothing
 * while no binding is set.
 */
#include "game/social/social_inbox.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "engine/core/files.hpp"
#include "engine/core/hash.hpp"

namespace velkstra::game {

namespace {

constexpr const char* FOLDER = "social_notices";

bool has(const std::vector<std::string>& list, const std::string& pilot) {
    return std::find(list.begin(), list.end(), pilot) != list.end();
}

std::vector<std::string> pilots_of(const Record& view, const char* key) {
    std::vector<std::string> out;
    const Record list = records::get_list(view, key);
    for (const Record& row : list)
        if (row.is_object() && SocialInbox::pilot_text(row.value("pilot", Record())))
            out.push_back(row["pilot"].get<std::string>());
    return out;
}

// A list of at most 200 pilot texts, or nothing.
bool read_list(const Record& value, std::vector<std::string>& out) {
    // Exactly 200 entries pass and 201 fail. A bad item returns false with `out` already partly
    // filled, so callers read into temporaries.
    if (!value.is_array() || value.size() > SocialInbox::SEEN_LIMIT) return false;
    out.clear();
    for (const Record& item : value) {
        if (!SocialInbox::pilot_text(item)) return false;
        out.push_back(item.get<std::string>());
    }
    return true;
}

Record list_record(const std::vector<std::string>& list) {
    Record out = Record::array();
    for (const auto& p : list) out.push_back(p);
    return out;
}

}  // namespace

bool SocialInbox::pilot_text(const Record& value) {
    if (!value.is_string()) return false;
    const auto& text = value.get_ref<const std::string&>();
    return text.size() == 34 && text.rfind("p_", 0) == 0;
}

std::string SocialInbox::binding_of(const std::string& owner, const std::string& pilot) {
    // The colon keeps the two parts apart: "ab" with "c" hashes "ab:c", while "a" with "bc" hashes
    // "a:bc".
    return hash::sha256_hex(owner + ":" + pilot);
}

void SocialInbox::bind(const std::string& owner, const std::string& pilot) {
    const std::string next = binding_of(owner, pilot);
    // Binding the same pair again keeps the notices in memory and doesn't read the file a second
    // time.
    if (next == binding_) return;
    clear();
    binding_ = next;
    path_ = (files::user_path(FOLDER) / (binding_ + ".json")).string();
    load();
}

void SocialInbox::load() {
    const files::ReadResult read = files::read_file(path_, FILE_LIMIT);
    if (!read.ok()) return;
    const auto parsed = records::parse_json(read.bytes, FILE_LIMIT);
    if (!parsed || !parsed->is_object()) return;
    const Record& file = *parsed;
    // The stored binding must match too, so a file copied or renamed from another pilot's is
    // ignored.
    if (file.value("schema", Record()) != Record(1) || file.value("binding", Record()) != Record(binding_)) return;
    const Record seen = file.value("seen", Record());
    const Record events = file.value("events", Record());
    if (!seen.is_object() || !events.is_array() || events.size() > LIMIT) return;
    std::vector<std::string> friends, incoming, outgoing;
    if (!read_list(seen.value("friends", Record()), friends) || !read_list(seen.value("incoming", Record()), incoming) ||
        !read_list(seen.value("outgoing", Record()), outgoing))
        return;
    std::vector<Notice> notices;
    for (const Record& e : events) {
        if (!e.is_object()) return;
        const Record kind = e.value("kind", Record());
        // Other kinds are refused because `observe` treats whatever isn't "request" as "accepted"
        // when it prunes.
        if (kind != Record("request") && kind != Record("accepted")) return;
        if (!pilot_text(e.value("pilot", Record()))) return;
        notices.push_back({kind.get<std::string>(), e["pilot"].get<std::string>()});
    }
    // Members change only once the whole file has passed; every early return above leaves the
    // empty state that `bind` prepared.
    friends_ = std::move(friends);
    incoming_ = std::move(incoming);
    outgoing_ = std::move(outgoing);
    events_ = std::move(notices);
    initialized_ = true;
}

void SocialInbox::observe(const Record& view, const std::string& action, const std::string& target) {
    auto friends = pilots_of(view, "friends"), incoming = pilots_of(view, "incoming"), outgoing = pilots_of(view, "outgoing");
    // The view is validated (at most 200 per list); the cap keeps the file readable anyway.
    for (auto* list : {&friends, &incoming, &outgoing})
        if (list->size() > SEEN_LIMIT) list->resize(SEEN_LIMIT);
    // Drops notices the new view no longer supports: a request that left `incoming`, or an
    // accepted pilot who is no longer a friend. Pruning before adding frees places, so with 30
    // notices of which 5 are stale, 5 new ones fit without pushing out a valid one.
    std::erase_if(events_, [&](const Notice& n) {
        return n.kind == "request" ? !has(incoming, n.pilot) : !has(friends, n.pilot);
    });
    // The newest notice goes last, and past 30 the oldest is dropped from the front, which also
    // keeps the saved list within what `load` accepts.
    auto add = [this](Notice n) {
        events_.push_back(std::move(n));
        while (events_.size() > LIMIT) events_.erase(events_.begin());
    };
    // On a first view `incoming_` is empty, so every pending request becomes a notice. "accepted"
    // needs an earlier view that held the pilot in `outgoing_`.
    for (const auto& p : incoming)
        if (!has(incoming_, p)) add({"request", p});
    // A pilot who moved from `outgoing_` to `friends` has accepted our request, unless this very
    // view comes from our own "accept" of that pilot, which is no news to the player.
    for (const auto& p : friends)
        if (has(outgoing_, p) && !has(friends_, p) && !(action == "accept" && p == target)) add({"accepted", p});
    // Comparison includes order, so a reordered list counts as a change. A first view is saved
    // even when its lists are empty.
    const bool changed = !initialized_ || friends != friends_ || incoming != incoming_ || outgoing != outgoing_;
    friends_ = std::move(friends);
    incoming_ = std::move(incoming);
    outgoing_ = std::move(outgoing);
    initialized_ = true;
    if (changed) save();
}

bool SocialInbox::unread_requests() const {
    return std::any_of(events_.begin(), events_.end(), [](const Notice& n) { return n.kind == "request"; });
}

bool SocialInbox::mark_read(const std::string& kind) {
    const auto before = events_.size();
    // Only the notices go; the seen lists stay, so the same request isn't announced again by the
    // next view.
    std::erase_if(events_, [&](const Notice& n) { return n.kind == kind; });
    if (events_.size() == before) return false;
    save();
    return true;
}

void SocialInbox::clear() {
    binding_.clear();
    path_.clear();
    initialized_ = false;
    friends_.clear();
    incoming_.clear();
    outgoing_.clear();
    events_.clear();
}

void SocialInbox::save() const {
    if (binding_.empty()) return;
    Record events = Record::array();
    for (const auto& n : events_) events.push_back(Record{{"kind", n.kind}, {"pilot", n.pilot}});
    const Record file{{"schema", 1},
                      {"binding", binding_},
                      {"seen", Record{{"friends", list_record(friends_)}, {"incoming", list_record(incoming_)},
                                      {"outgoing", list_record(outgoing_)}}},
                      {"events", events}};
    std::error_code ec;
    // The `error_code` overloads report failure without throwing, so a failed write just ends the
    // save.
    std::filesystem::create_directories(files::user_path(FOLDER), ec);
    if (ec) return;
    const std::string tmp = path_ + ".tmp";
    {
        // The text goes to a side file first, so an interrupted write leaves the previous inbox
        // file whole.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) return;
        out << file.dump();
        out.flush();
        // Checked after the flush, since a full disk may show only when buffered bytes are written
        // out. The block then closes the stream before the rename.
        if (!out) return;
    }
    std::filesystem::rename(tmp, path_, ec);
}

}  // namespace velkstra::game
