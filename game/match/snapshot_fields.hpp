// The record form of a mode's snapshot, written and read from one table per record: each field
// is its key, the member it holds and the rule its value keeps (a range, a set of names, a
// nested record). One loop writes a record in table order; one loop reads it, and refuses it on
// a missing key, a wrong type, a number that is not finite, a whole number that is not whole or
// anything out of its range. A reader fills a fresh value: the caller throws it away on a
// refusal, so a snapshot is refused whole before anything changes.
//
// A vector is [x, y, z], a pose 12 numbers (the basis rows, then the origin). Floats widen to
// doubles exactly, so a record read back gives the same bits.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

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
    Real,    // finite, within [lo, hi]
    Whole,   // whole, within [lo, hi]; `hi` may count from the record's slots
    Flag,    // true or false
    Vector,  // three finite numbers within ±hi
    Pose,    // a pose within ±hi (see pose_of)
    Text,    // one of `names`
    Phase,   // a match phase under the record's own names
    Any,     // present; its own reader checks it
    Nested,  // a record of its own table
};

// How a record names its phases: nothing from `from_name` for a name it does not use.
struct PhaseNames {
    std::string_view (*to_name)(MatchPhase) = nullptr;
    std::optional<MatchPhase> (*from_name)(std::string_view) = nullptr;
};

template <class T>
struct Field {
    using Member = std::variant<double T::*, int T::*, std::int64_t T::*, std::uint64_t T::*, bool T::*, Vector3 T::*,
                                Transform3D T::*, std::string T::*, Record T::*, MatchPhase T::*>;
    const char* key = "";
    Kind kind = Kind::Any;
    Member member{};
    double lo = 0.0;
    double hi = 0.0;
    // A whole number's upper bound is then the reader's slot count plus `hi`.
    bool hi_from_count = false;
    std::span<const std::string_view> names{};
    PhaseNames phases{};
    Record (*write_nested)(const T&) = nullptr;
    bool (*read_nested)(const Record&, T&, std::int64_t count) = nullptr;
};

namespace detail {

template <class M>
struct member_of;
template <class C, class V>
struct member_of<V C::*> {
    using owner = C;
    using value = V;
};

template <class T>
Record write_value(const T& from, const Field<T>& f) {
    if (f.kind == Kind::Nested) return f.write_nested(from);
    return std::visit(
        [&](auto m) -> Record {
            using V = typename member_of<decltype(m)>::value;
            const V& v = from.*m;
            if constexpr (std::is_same_v<V, Vector3>) return vector_record(v);
            else if constexpr (std::is_same_v<V, Transform3D>) return pose_record(v);
            else if constexpr (std::is_same_v<V, MatchPhase>) return std::string(f.phases.to_name(v));
            else return Record(v);
        },
        f.member);
}

template <class T>
bool read_value(const Record& value, const Field<T>& f, T& into, std::int64_t count) {
    switch (f.kind) {
        case Kind::Real: {
            if (!value.is_number()) return false;
            const double d = value.get<double>();
            if (!std::isfinite(d) || d < f.lo || d > f.hi) return false;
            into.*std::get<double T::*>(f.member) = d;
            return true;
        }
        case Kind::Whole: {
            const auto n = records::as_integer(value);
            const double hi = f.hi_from_count ? static_cast<double>(count) + f.hi : f.hi;
            if (!n || static_cast<double>(*n) < f.lo || static_cast<double>(*n) > hi) return false;
            return std::visit(
                [&](auto m) {
                    using V = typename member_of<decltype(m)>::value;
                    if constexpr (std::is_integral_v<V> && !std::is_same_v<V, bool>) {
                        into.*m = static_cast<V>(*n);
                        return true;
                    } else {
                        return false;
                    }
                },
                f.member);
        }
        case Kind::Flag:
            if (!value.is_boolean()) return false;
            into.*std::get<bool T::*>(f.member) = value.get<bool>();
            return true;
        case Kind::Vector: {
            float c[3] = {};
            if (!numbers(value, 3, f.hi, c)) return false;
            into.*std::get<Vector3 T::*>(f.member) = Vector3(c[0], c[1], c[2]);
            return true;
        }
        case Kind::Pose: {
            const auto pose = pose_of(value, f.hi);
            if (!pose) return false;
            into.*std::get<Transform3D T::*>(f.member) = *pose;
            return true;
        }
        case Kind::Text:
            if (!value.is_string()) return false;
            for (std::string_view name : f.names)
                if (value.get<std::string>() == name) {
                    into.*std::get<std::string T::*>(f.member) = std::string(name);
                    return true;
                }
            return false;
        case Kind::Phase: {
            if (!value.is_string()) return false;
            const auto phase = f.phases.from_name(value.get<std::string>());
            if (!phase) return false;
            into.*std::get<MatchPhase T::*>(f.member) = *phase;
            return true;
        }
        case Kind::Any:
            into.*std::get<Record T::*>(f.member) = value;
            return true;
        case Kind::Nested:
            return f.read_nested(value, into, count);
    }
    return false;
}

}  // namespace detail

// --- the fields ---

template <class T>
constexpr Field<T> real(const char* key, double T::*member, double lo, double hi) {
    return {.key = key, .kind = Kind::Real, .member = member, .lo = lo, .hi = hi};
}

template <class T, class V>
    requires(std::is_integral_v<V> && !std::is_same_v<V, bool>)
constexpr Field<T> whole(const char* key, V T::*member, double lo, double hi) {
    return {.key = key, .kind = Kind::Whole, .member = member, .lo = lo, .hi = hi};
}

// A whole number from `lo` up to the reader's slot count plus `offset` (a slot: offset -1).
template <class T, class V>
    requires(std::is_integral_v<V> && !std::is_same_v<V, bool>)
constexpr Field<T> whole_to_count(const char* key, V T::*member, double lo, double offset) {
    return {.key = key, .kind = Kind::Whole, .member = member, .lo = lo, .hi = offset, .hi_from_count = true};
}

template <class T>
constexpr Field<T> flag(const char* key, bool T::*member) {
    return {.key = key, .kind = Kind::Flag, .member = member};
}

template <class T>
constexpr Field<T> vector(const char* key, Vector3 T::*member, double limit) {
    return {.key = key, .kind = Kind::Vector, .member = member, .hi = limit};
}

template <class T>
constexpr Field<T> pose(const char* key, Transform3D T::*member, double limit) {
    return {.key = key, .kind = Kind::Pose, .member = member, .hi = limit};
}

template <class T>
constexpr Field<T> text(const char* key, std::string T::*member, std::span<const std::string_view> names) {
    return {.key = key, .kind = Kind::Text, .member = member, .names = names};
}

template <class T>
constexpr Field<T> phase(const char* key, MatchPhase T::*member, PhaseNames names) {
    return {.key = key, .kind = Kind::Phase, .member = member, .phases = names};
}

template <class T>
constexpr Field<T> any(const char* key, Record T::*member) {
    return {.key = key, .kind = Kind::Any, .member = member};
}

// --- the loops ---

// A table as the loops take it (a plain array of fields converts to it).
template <class T>
using Table = std::type_identity_t<std::span<const Field<T>>>;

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

// Every field of `table` from the object `record`; false at the first one missing or out of its
// rule. `count` is the slot count the bounds that follow it are taken from.
template <class T>
bool read(const Record& record, T& into, Table<T> table, std::int64_t count = 0) {
    if (!record.is_object()) return false;
    for (const Field<T>& f : table) {
        const auto it = record.find(f.key);
        if (it == record.end() || !detail::read_value(*it, f, into, count)) return false;
    }
    return true;
}

// The same fields as a list in table order, for records short enough to go without keys.
template <class T>
Record write_list(const T& from, Table<T> table) {
    Record out = Record::array();
    for (const Field<T>& f : table) out.push_back(detail::write_value(from, f));
    return out;
}

template <class T>
bool read_list(const Record& list, T& into, Table<T> table, std::int64_t count = 0) {
    if (!list.is_array() || list.size() != table.size()) return false;
    for (std::size_t i = 0; i < table.size(); ++i)
        if (!detail::read_value(list[i], table[i], into, count)) return false;
    return true;
}

// A member that is a record of its own: `nested<&Rig::distance, DISTANCE>("distance")`.
template <auto Member, const auto& Fields>
constexpr auto nested(const char* key) {
    using Owner = typename detail::member_of<decltype(Member)>::owner;
    using Value = typename detail::member_of<decltype(Member)>::value;
    Field<Owner> f{.key = key, .kind = Kind::Nested};
    f.write_nested = [](const Owner& from) { return write<Value>(from.*Member, Fields); };
    f.read_nested = [](const Record& r, Owner& into, std::int64_t count) { return read<Value>(r, into.*Member, Fields, count); };
    return f;
}

}  // namespace velkstra::game::snapshot_fields
