// The record form of a mode's snapshot, written and read from one table per record: each field
// is its key, the member it holds and the rule its value keeps (a range, a set of names, a
// nested record). One loop writes a record in table order; one loop reads it, and refuses it on
// a missing key, a wrong type, a number that is not finite, a whole number that is not whole or
// anything out of its range. A member may also be a column: a list of one value per slot. A
// reader fills a fresh value: the caller throws it away on a refusal, so a snapshot is refused
// whole before anything changes.
//
// A vector is [x, y, z], a pose 12 numbers (the basis rows, then the origin). Floats widen to
// doubles exactly, so a record read back gives the same bits.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "engine/core/record.hpp"
#include "engine/math/transform3d.hpp"
#include "game/match/match_phase.hpp"

namespace velkstra::game::snapshot_fields {

inline Record vector_record(const Vector3& v) { return Record::array({double(v.x), double(v.y), double(v.z)}); }

inline Record pose_record(const Transform3D& t) {
    Record out = Record::array();
    for (const Vector3& row : t.basis.rows)
        for (float c : {row.x, row.y, row.z}) out.push_back(double(c));
    for (float c : {t.origin.x, t.origin.y, t.origin.z}) out.push_back(double(c));
    return out;
}

// `count` finite numbers within ±`limit`, narrowed into `out`.
inline bool numbers(const Record& list, std::size_t count, double limit, float* out) {
    if (!list.is_array() || list.size() != count) return false;
    for (std::size_t i = 0; i < count; ++i) {
        if (!list[i].is_number()) return false;
        const double d = list[i].get<double>();
        if (!std::isfinite(d) || std::abs(d) > limit) return false;
        out[i] = static_cast<float>(d);
    }
    return true;
}

inline bool numbers(const Record& r, const char* key, std::size_t count, double limit, float* out) {
    return r.is_object() && r.contains(key) && numbers(r[key], count, limit, out);
}

// A pose within ±`limit` whose basis holds unit rows (up to rounding): anything else would scale
// or shear a body.
inline std::optional<Transform3D> pose_of(const Record& value, double limit) {
    float c[12] = {};
    if (!numbers(value, 12, limit, c)) return std::nullopt;
    for (int i = 0; i < 9; ++i)
        if (std::abs(c[i]) > 1.001f) return std::nullopt;
    return Transform3D(Basis({c[0], c[1], c[2]}, {c[3], c[4], c[5]}, {c[6], c[7], c[8]}), Vector3(c[9], c[10], c[11]));
}

enum class Kind {
    Real,    // finite, within [lo, hi] (kept cut toward zero in a whole member)
    Whole,   // whole, within [lo, hi]
    Flag,    // true or false
    Vector,  // three finite numbers within ±hi
    Pose,    // a pose within ±hi (see pose_of)
    Text,    // one of `names`
    Line,    // any text of at most `hi` bytes, without control characters
    Phase,   // a match phase under the record's own names
    Any,     // present; its own reader checks it
    Nested,  // a record of its own table
};

// How a record names its phases: nothing from `from_name` for a name it does not use.
struct PhaseNames {
    std::string_view (*to_name)(MatchPhase) = nullptr;
    std::optional<MatchPhase> (*from_name)(std::string_view) = nullptr;
};

// Where a field travels in a record's packed form (a flat list of whole numbers), if it does: in
// which part of the list, at which place of that part, and the factor its numbers are multiplied
// by before rounding. A field without a part travels in the record form only.
struct Packing {
    int part = -1;
    int place = 0;
    double scale = 1.0;
    // A pose's rotation: the factor of its quaternion, and whether its sign is made one (w >= 0)
    // or left as the basis gives it.
    double turn = 1000.0;
    bool one_sign = true;
};

// What a value must be, whatever member holds it.
struct Rule {
    Kind kind = Kind::Any;
    double lo = 0.0;
    double hi = 0.0;
    // When set, the upper bound is the reader's count of that index plus `hi`.
    int bound = -1;
    std::span<const std::string_view> names{};
    PhaseNames phases{};
    Packing packing{};
    // When set, a real is written rounded to 1/`round` (a number that is not finite as 0): what
    // travels keeps no more than a peer can show, whatever the record holds.
    double round = 0.0;
};

template <class T>
struct Field : Rule {
    using Member = std::variant<double T::*, int T::*, std::int64_t T::*, std::uint64_t T::*, bool T::*, Vector3 T::*,
                                Transform3D T::*, std::string T::*, Record T::*, MatchPhase T::*, std::vector<double> T::*,
                                std::vector<std::int64_t> T::*, std::vector<bool> T::*, std::vector<Record> T::*>;
    const char* key = "";
    Member member{};
    // A member that is a list is a column: one value per slot, as many as the reader's count of
    // this index, each under the rule.
    int column = -1;
    // An optional field may be absent (an older peer's record); its member is then left as it is.
    bool optional = false;
    Record (*write_nested)(const T&) = nullptr;
    bool (*read_nested)(const Record&, T&, std::span<const std::int64_t> counts) = nullptr;
};

namespace detail {

template <class M>
struct member_of;
template <class C, class V>
struct member_of<V C::*> {
    using owner = C;
    using value = V;
};

template <class V>
struct element_of {
    using type = V;
    static constexpr bool list = false;
};
template <class E>
struct element_of<std::vector<E>> {
    using type = E;
    static constexpr bool list = true;
};

template <class V>
Record write_element(const V& v, const Rule& rule) {
    if constexpr (std::is_same_v<V, double>) {
        if (rule.round > 0.0) return std::isfinite(v) ? std::round(v * rule.round) / rule.round : 0.0;
        return v;
    } else if constexpr (std::is_same_v<V, Vector3>) return vector_record(v);
    else if constexpr (std::is_same_v<V, Transform3D>) return pose_record(v);
    else if constexpr (std::is_same_v<V, MatchPhase>) return std::string(rule.phases.to_name(v));
    else return Record(v);
}

// The rule's upper bound; nothing when it counts from a count the reader did not give.
inline std::optional<double> upper(const Rule& rule, std::span<const std::int64_t> counts) {
    if (rule.bound < 0) return rule.hi;
    if (static_cast<std::size_t>(rule.bound) >= counts.size()) return std::nullopt;
    return static_cast<double>(counts[static_cast<std::size_t>(rule.bound)]) + rule.hi;
}

template <class V>
bool read_element(const Record& value, const Rule& rule, V& out, std::span<const std::int64_t> counts) {
    if constexpr (std::is_same_v<V, double>) {
        if (rule.kind != Kind::Real || !value.is_number()) return false;
        const double d = value.get<double>();
        const auto hi = upper(rule, counts);
        if (!hi || !std::isfinite(d) || d < rule.lo || d > *hi) return false;
        out = d;
        return true;
    } else if constexpr (std::is_same_v<V, bool>) {
        if (rule.kind != Kind::Flag || !value.is_boolean()) return false;
        out = value.get<bool>();
        return true;
    } else if constexpr (std::is_integral_v<V>) {
        // A real rule on a whole member takes any number in range, cut toward zero.
        std::optional<std::int64_t> whole;
        std::optional<double> n;
        if (rule.kind == Kind::Whole) {
            whole = records::as_integer(value);
            if (whole) n = static_cast<double>(*whole);
        } else if (rule.kind == Kind::Real) {
            n = records::as_number(value);
        }
        const auto hi = upper(rule, counts);
        if (!n || !hi || *n < rule.lo || *n > *hi) return false;
        out = whole ? static_cast<V>(*whole) : static_cast<V>(*n);
        return true;
    } else if constexpr (std::is_same_v<V, Vector3>) {
        float c[3] = {};
        if (rule.kind != Kind::Vector || !numbers(value, 3, rule.hi, c)) return false;
        out = Vector3(c[0], c[1], c[2]);
        return true;
    } else if constexpr (std::is_same_v<V, Transform3D>) {
        const auto pose = rule.kind == Kind::Pose ? pose_of(value, rule.hi) : std::nullopt;
        if (!pose) return false;
        out = *pose;
        return true;
    } else if constexpr (std::is_same_v<V, std::string>) {
        if (rule.kind == Kind::Line) {
            if (!value.is_string()) return false;
            const std::string& text = value.get_ref<const std::string&>();
            if (static_cast<double>(text.size()) > rule.hi) return false;
            for (unsigned char c : text)
                if (c < 0x20 || c == 0x7F) return false;
            out = text;
            return true;
        }
        if (rule.kind != Kind::Text || !value.is_string()) return false;
        for (std::string_view name : rule.names)
            if (value.get<std::string>() == name) {
                out = std::string(name);
                return true;
            }
        return false;
    } else if constexpr (std::is_same_v<V, MatchPhase>) {
        if (rule.kind != Kind::Phase || !value.is_string()) return false;
        const auto phase = rule.phases.from_name(value.get<std::string>());
        if (!phase) return false;
        out = *phase;
        return true;
    } else {
        static_assert(std::is_same_v<V, Record>);
        if (rule.kind != Kind::Any) return false;
        out = value;
        return true;
    }
}

template <class T>
Record write_value(const T& from, const Field<T>& f) {
    if (f.kind == Kind::Nested) return f.write_nested(from);
    return std::visit(
        [&](auto m) -> Record {
            using V = typename member_of<decltype(m)>::value;
            if constexpr (element_of<V>::list) {
                Record out = Record::array();
                for (const auto& e : from.*m) out.push_back(write_element<typename element_of<V>::type>(e, f));
                return out;
            } else {
                return write_element(from.*m, f);
            }
        },
        f.member);
}

template <class T>
bool read_value(const Record& value, const Field<T>& f, T& into, std::span<const std::int64_t> counts) {
    if (f.kind == Kind::Nested) return f.read_nested(value, into, counts);
    return std::visit(
        [&](auto m) {
            using V = typename member_of<decltype(m)>::value;
            if constexpr (element_of<V>::list) {
                using E = typename element_of<V>::type;
                if (f.column < 0 || static_cast<std::size_t>(f.column) >= counts.size()) return false;
                const auto length = counts[static_cast<std::size_t>(f.column)];
                if (!value.is_array() || static_cast<std::int64_t>(value.size()) != length) return false;
                V list;
                for (const Record& element : value) {
                    E e{};
                    if (!read_element(element, f, e, counts)) return false;
                    list.push_back(e);
                }
                into.*m = std::move(list);
                return true;
            } else {
                return read_element(value, f, into.*m, counts);
            }
        },
        f.member);
}

template <class T, class M>
constexpr Field<T> make(const char* key, M T::*member, Kind kind, double lo = 0.0, double hi = 0.0) {
    Field<T> f;
    f.key = key;
    f.member = member;
    f.kind = kind;
    f.lo = lo;
    f.hi = hi;
    return f;
}

template <class M, class E>
concept holds = std::is_same_v<typename element_of<M>::type, E>;

template <class M>
concept holds_whole = std::is_integral_v<typename element_of<M>::type> && !std::is_same_v<typename element_of<M>::type, bool>;

}  // namespace detail

// --- the fields ---
// Each takes a member holding one value, or a list of them (then give it its count with `per`).

template <class T, detail::holds<double> M>
constexpr Field<T> real(const char* key, M T::*member, double lo, double hi) {
    return detail::make(key, member, Kind::Real, lo, hi);
}

// Any number within [lo, hi], whole or not, kept cut toward zero in a whole member: for peers
// whose whole numbers were never checked as whole. `count` as for whole_to_count, when set.
template <class T, detail::holds_whole M>
constexpr Field<T> truncated(const char* key, M T::*member, double lo, double hi, int count = -1) {
    Field<T> f = detail::make(key, member, Kind::Real, lo, hi);
    f.bound = count;
    return f;
}

template <class T, detail::holds_whole M>
constexpr Field<T> whole(const char* key, M T::*member, double lo, double hi) {
    return detail::make(key, member, Kind::Whole, lo, hi);
}

// A whole number from `lo` up to the reader's count of index `count` plus `offset` (a slot:
// offset -1).
template <class T, detail::holds_whole M>
constexpr Field<T> whole_to_count(const char* key, M T::*member, double lo, double offset, int count = 0) {
    Field<T> f = detail::make(key, member, Kind::Whole, lo, offset);
    f.bound = count;
    return f;
}

template <class T, detail::holds<bool> M>
constexpr Field<T> flag(const char* key, M T::*member) {
    return detail::make(key, member, Kind::Flag);
}

template <class T>
constexpr Field<T> vector(const char* key, Vector3 T::*member, double limit) {
    return detail::make(key, member, Kind::Vector, 0.0, limit);
}

template <class T>
constexpr Field<T> pose(const char* key, Transform3D T::*member, double limit) {
    return detail::make(key, member, Kind::Pose, 0.0, limit);
}

template <class T>
constexpr Field<T> text(const char* key, std::string T::*member, std::span<const std::string_view> names) {
    Field<T> f = detail::make(key, member, Kind::Text);
    f.names = names;
    return f;
}

// Free text (a caption, a line a person reads) of at most `max_bytes` bytes.
template <class T>
constexpr Field<T> line(const char* key, std::string T::*member, double max_bytes) {
    return detail::make(key, member, Kind::Line, 0.0, max_bytes);
}

template <class T>
constexpr Field<T> phase(const char* key, MatchPhase T::*member, PhaseNames names) {
    Field<T> f = detail::make(key, member, Kind::Phase);
    f.phases = names;
    return f;
}

template <class T, detail::holds<Record> M>
constexpr Field<T> any(const char* key, M T::*member) {
    return detail::make(key, member, Kind::Any);
}

// A list member: one value per slot, as many as the reader's count of index `count`.
template <class T>
constexpr Field<T> per(int count, Field<T> f) {
    f.column = count;
    return f;
}

template <class T>
constexpr Field<T> optional(Field<T> f) {
    f.optional = true;
    return f;
}

// A real written rounded to 1/`scale` (hundredths: 100).
template <class T>
constexpr Field<T> rounded(double scale, Field<T> f) {
    f.round = scale;
    return f;
}

// A field that also travels packed: at `place` of `part`, its numbers times `scale` (a pose: its
// origin times `scale`, its rotation in thousandths).
template <class T>
constexpr Field<T> packed(int part, int place, double scale, Field<T> f) {
    f.packing.part = part;
    f.packing.place = place;
    f.packing.scale = scale;
    return f;
}

// A pose that travels packed with its own rotation rule.
template <class T>
constexpr Field<T> packed_pose(int part, int place, double scale, double turn, bool one_sign, Field<T> f) {
    f = packed(part, place, scale, f);
    f.packing.turn = turn;
    f.packing.one_sign = one_sign;
    return f;
}

// --- the loops ---

// A table as the loops take it (a plain array of fields converts to it).
template <class T>
using Table = std::type_identity_t<std::span<const Field<T>>>;

// The counts a reader gives: slot counts for bounds, list lengths for columns.
using Counts = std::span<const std::int64_t>;

// The fields of `table` into `out`, an object, in table order.
template <class T>
void write_into(Record& out, const T& from, Table<T> table) {
    for (const Field<T>& f : table) out[f.key] = detail::write_value(from, f);
}

template <class T>
Record write(const T& from, Table<T> table) {
    Record out = Record::object();
    write_into(out, from, table);
    return out;
}

// Every field of `table` from the object `record`; false at the first one missing (and not
// optional) or out of its rule.
template <class T>
bool read(const Record& record, T& into, Table<T> table, Counts counts = {}) {
    if (!record.is_object()) return false;
    for (const Field<T>& f : table) {
        const auto it = record.find(f.key);
        if (it == record.end()) {
            if (f.optional) continue;
            return false;
        }
        if (!detail::read_value(*it, f, into, counts)) return false;
    }
    return true;
}

// With one count: the number of slots the bounds count from.
template <class T>
bool read(const Record& record, T& into, Table<T> table, std::int64_t count) {
    const std::int64_t counts[] = {count};
    return read(record, into, table, Counts(counts));
}

// The same fields as a list in table order, for records short enough to go without keys.
template <class T>
Record write_list(const T& from, Table<T> table) {
    Record out = Record::array();
    for (const Field<T>& f : table) out.push_back(detail::write_value(from, f));
    return out;
}

template <class T>
bool read_list(const Record& list, T& into, Table<T> table, Counts counts = {}) {
    if (!list.is_array() || list.size() != table.size()) return false;
    for (std::size_t i = 0; i < table.size(); ++i)
        if (!detail::read_value(list[i], table[i], into, counts)) return false;
    return true;
}

// A member that is a record of its own: `nested<&Rig::distance, DISTANCE>("distance")`.
template <auto Member, const auto& Fields>
constexpr auto nested(const char* key) {
    using Owner = typename detail::member_of<decltype(Member)>::owner;
    using Value = typename detail::member_of<decltype(Member)>::value;
    Field<Owner> f;
    f.key = key;
    f.kind = Kind::Nested;
    f.write_nested = [](const Owner& from) { return write<Value>(from.*Member, Fields); };
    f.read_nested = [](const Record& r, Owner& into, Counts counts) { return read<Value>(r, into.*Member, Fields, counts); };
    return f;
}

// --- the packed form ---
// A record's fields as whole numbers in one flat list, part after part, each part's fields in
// their places: a number times its field's scale and rounded, a flag 1 or 0, a name its index in
// its field's set, a vector its three numbers, a pose its origin then its rotation as a unit
// quaternion x, y, z, w (w >= 0) in thousandths unless its field says otherwise. Packing reads
// the record form (so a record refused by its table is not packed) or the typed record itself;
// unpacking gives the record form back, its keys in the packed order, each number within half a
// step of the one packed.

// Whole numbers past this are refused either way.
inline constexpr double PACKED_LIMIT = 1e12;

// Builds one packed list; `ok` turns false at the first value it cannot take.
struct Packer {
    Record out = Record::array();
    bool ok = true;
    void put(double value, double scale);
    // The value under `key` of the record `from` by its field's rule.
    void put(const Record& from, const char* key, const Rule& rule);
    // A field's value, as its record form holds it, by its rule.
    void put_value(const Record& value, const Rule& rule);
    void put(const Vector3& v, double scale);
    void put(const Transform3D& pose, const Packing& packing);
};

// Reads one packed list back in the order it was built; `ok` turns false on anything but whole
// numbers within the limit, or on a wrong length.
struct Unpacker {
    const Record& in;
    std::size_t at = 0;
    bool ok;
    // A list whose length lies within [least, most]; `done` tells whether all of it was read.
    Unpacker(const Record& list, std::size_t least, std::size_t most)
        : in(list), ok(list.is_array() && list.size() >= least && list.size() <= most) {}
    bool done() const { return ok && at == in.size(); }
    double next(double scale);
    Record whole() { return Record(static_cast<std::int64_t>(next(1.0))); }
    // The next value as its field's rule writes it in the record form.
    Record take(const Rule& rule);
};

// How many whole numbers a value of this rule takes packed.
std::size_t packed_width(const Rule& rule);

// The fields of one part of a table, in their places.
template <class T>
std::vector<const Field<T>*> layout(std::span<const Field<T>> table, int part) {
    std::vector<const Field<T>*> out;
    for (const Field<T>& f : table)
        if (f.packing.part == part) out.push_back(&f);
    std::stable_sort(out.begin(), out.end(),
                     [](const Field<T>* a, const Field<T>* b) { return a->packing.place < b->packing.place; });
    return out;
}

template <class T>
std::size_t packed_width(const std::vector<const Field<T>*>& part) {
    std::size_t n = 0;
    for (const Field<T>* f : part) n += packed_width(*f);
    return n;
}

// One part of the record `from` (a record form of T) into the packer.
template <class T>
void pack(Packer& p, const Record& from, const std::vector<const Field<T>*>& part) {
    for (const Field<T>* f : part) p.put(from, f->key, *f);
}

namespace detail {

template <class V>
void put_member(Packer& p, const V& v, const Rule& rule) {
    if constexpr (std::is_same_v<V, double>) p.put(v, rule.packing.scale);
    else if constexpr (std::is_same_v<V, bool>) p.out.push_back(v ? 1 : 0);
    else if constexpr (std::is_integral_v<V>) p.put(static_cast<double>(v), 1.0);
    else if constexpr (std::is_same_v<V, Vector3>) p.put(v, rule.packing.scale);
    else if constexpr (std::is_same_v<V, Transform3D>) p.put(v, rule.packing);
    else p.ok = false;  // names, phases, lists and records travel packed from the record form only
}

}  // namespace detail

// One part of the typed record `from` into the packer, without its record form.
template <class T>
void pack_typed(Packer& p, const T& from, const std::vector<const Field<T>*>& part) {
    for (const Field<T>* f : part) std::visit([&](auto m) { detail::put_member(p, from.*m, *f); }, f->member);
}

namespace detail {

// What put_value gives for the record form of `v` (write_element), without making that form
// where the member is a number, a flag, a vector or a pose: the same checks, the same numbers.
template <class V>
void put_as_written(Packer& p, const V& v, const Rule& rule) {
    if constexpr (std::is_same_v<V, double>) {
        if (rule.kind == Kind::Real || rule.kind == Kind::Whole) {
            const double written = rule.round > 0.0 ? (std::isfinite(v) ? std::round(v * rule.round) / rule.round : 0.0) : v;
            p.put(written, rule.kind == Kind::Real ? rule.packing.scale : 1.0);
            return;
        }
    } else if constexpr (std::is_same_v<V, bool>) {
        if (rule.kind == Kind::Flag) {
            p.out.push_back(v ? 1 : 0);
            return;
        }
    } else if constexpr (std::is_same_v<V, int> || std::is_same_v<V, std::int64_t>) {
        if (rule.kind == Kind::Real || rule.kind == Kind::Whole) {
            p.put(static_cast<double>(v), rule.kind == Kind::Real ? rule.packing.scale : 1.0);
            return;
        }
    } else if constexpr (std::is_same_v<V, Vector3>) {
        if (rule.kind == Kind::Vector) {
            for (float c : {v.x, v.y, v.z})
                if (!std::isfinite(double(c)) || std::abs(double(c)) > PACKED_LIMIT) return void(p.ok = false);
            p.put(v, rule.packing.scale);
            return;
        }
    } else if constexpr (std::is_same_v<V, Transform3D>) {
        if (rule.kind == Kind::Pose) {
            for (const Vector3& row : v.basis.rows)
                for (float c : {row.x, row.y, row.z})
                    if (!std::isfinite(double(c)) || std::abs(double(c)) > rule.hi) return void(p.ok = false);
            for (float c : {v.origin.x, v.origin.y, v.origin.z})
                if (!std::isfinite(double(c)) || std::abs(double(c)) > rule.hi) return void(p.ok = false);
            p.put(v, rule.packing);
            return;
        }
    }
    p.put_value(write_element(v, rule), rule);
}

}  // namespace detail

// One part of the typed record `from` into the packer, exactly as `pack` takes it from
// `write(from, table)`, without making that record.
template <class T>
void pack_written(Packer& p, const T& from, const std::vector<const Field<T>*>& part) {
    for (const Field<T>* f : part) {
        if (f->kind == Kind::Nested) {
            p.put_value(f->write_nested(from), *f);
            continue;
        }
        std::visit(
            [&](auto m) {
                using V = typename detail::member_of<decltype(m)>::value;
                if constexpr (detail::element_of<V>::list) p.put_value(detail::write_value(from, *f), *f);
                else detail::put_as_written(p, from.*m, *f);
            },
            f->member);
    }
}

// One part back as a record, its keys in the packed order.
template <class T>
Record unpack(Unpacker& u, const std::vector<const Field<T>*>& part) {
    Record out = Record::object();
    for (const Field<T>* f : part) out[f->key] = u.take(*f);
    return out;
}

}  // namespace velkstra::game::snapshot_fields
