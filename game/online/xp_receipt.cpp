/*
 * Turns an untyped record into a typed receipt and guards the sync that a receipt may start.
 * `clean` fills a local XpReceipt and returns it only after its checks, so a caller gets a
 * complete receipt or nothing. `report` combines those values with a progress record. ReceiptSyncs
 * keeps two sets of receipt names: after a `begin` that returned true, `finish` must follow, or
 * that name stays refused until `reset`.
 */
#include "game/online/xp_receipt.hpp"

namespace velkstra::game {

namespace {

// Both bounds are inclusive and nothing is clamped: 0 and 1000000000 pass, -1 and 1000000001 give
// nullopt.
std::optional<std::int64_t> whole_xp(const Record& value) {
    const std::optional<std::int64_t> n = records::as_integer(value);
    if (!n || *n < 0 || *n > XpReceipt::MAX_XP) return std::nullopt;
    return n;
}

// Null means the key is absent. The pointer refers into `record`, so it must not outlive it.
const Record* field(const Record& record, const char* key) {
    const auto it = record.find(key);
    return it == record.end() ? nullptr : &*it;
}

}  // namespace

std::optional<XpReceipt> XpReceipt::clean(const Record& value, std::string_view pilot, std::string_view session,
                                          std::int64_t epoch) {
    if (!value.is_object() || pilot.empty()) return std::nullopt;
    XpReceipt out;
    const Record* p = field(value, "pilot");
    const Record* r = field(value, "receipt");
    if (!p || !p->is_string() || p->get_ref<const std::string&>() != pilot) return std::nullopt;
    // The whole text must match: session "abc" with epoch 7 accepts only "abc:7".
    if (!r || !r->is_string() || r->get_ref<const std::string&>() != std::string(session) + ":" + std::to_string(epoch))
        return std::nullopt;
    out.pilot = p->get<std::string>();
    out.receipt = r->get<std::string>();
    const Record* total = field(value, "total");
    const Record* gain = field(value, "gain");
    if (!total || !gain) return std::nullopt;
    const std::optional<std::int64_t> t = whole_xp(*total);
    const std::optional<std::int64_t> g = whole_xp(*gain);
    // A gain equal to the total passes, and `total_before` is then 0; total 500 with gain 600 is
    // refused.
    if (!t || !g || *g > *t) return std::nullopt;
    out.total = *t;
    out.gain = *g;
    const Record* detail = field(value, "detail");
    if (detail && !detail->is_object()) return std::nullopt;
    const Record lines = detail ? *detail : Record::object();
    // The second name is tried only when the first is absent. With round -1 and participation 20,
    // the bad round fails the receipt instead of falling back.
    const auto line = [&](const char* key, const char* other) -> std::optional<std::int64_t> {
        const Record* v = field(lines, key);
        if (!v && other) v = field(lines, other);
        if (!v) return std::int64_t{0};
        return whole_xp(*v);
    };
    for (const auto& [key, other] : {std::pair<const char*, const char*>{"round", "participation"},
                                     {"win", nullptr},
                                     {"actions", nullptr},
                                     {"distinction", nullptr},
                                     {"party", "completion"},
                                     {"badges", nullptr}}) {
        const auto n = line(key, other);
        if (!n) return std::nullopt;
        // Stored under the first name whichever one was read, so participation 20 ends up as round
        // 20.
        out.detail[key] = *n;
    }
    // A season that is not an object is ignored, but an invalid gain inside one rejects the whole
    // receipt.
    if (const Record* season = field(value, "season"); season && season->is_object()) {
        const Record* sg = field(*season, "gain");
        if (sg) {
            const auto n = whole_xp(*sg);
            if (!n) return std::nullopt;
            out.season["gain"] = *n;
        }
    }
    if (const Record* trial = field(value, "trial")) {
        if (!trial->is_boolean()) return std::nullopt;
        out.trial = trial->get<bool>();
    }
    if (const Record* weekly = field(value, "weekly"); weekly && weekly->is_object()) out.weekly = *weekly;
    return out;
}

Record XpReceipt::report(const Record& after) const {
    const Record progress = after.is_object() ? after : Record::object();
    return Record{{"gain", gain},
                  {"total", total},
                  {"detail", detail},
                  {"season", season},
                  {"trial", trial},
                  {"after", progress},
                  {"unlocks", unlocks(records::get_int(progress, "level", 1))}};
}

bool ReceiptSyncs::begin(const std::string& receipt) {
    // After a failed sync the name is in neither set, so the next copy passes this test.
    if (receipt.empty() || running_.count(receipt) || done_.count(receipt)) return false;
    running_.insert(receipt);
    return true;
}

void ReceiptSyncs::finish(const std::string& receipt, bool succeeded) {
    running_.erase(receipt);
    if (succeeded) done_.insert(receipt);
}

}  // namespace velkstra::game
