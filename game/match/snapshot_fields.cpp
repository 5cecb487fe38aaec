/*
 * Packs record values into a flat list of whole numbers and reads them back. The list carries no
 * keys or types, so Packer and Unpacker must follow the same rules in the same order. Both record
 * failure in a flag that they never set back to true, so a caller can process a run of fields and
 * check once at the end.
 */
#include "game/match/snapshot_fields.hpp"

#include "engine/math/quat.hpp"

namespace velkstra::game::snapshot_fields {

void Packer::put(double value, double scale) {
    // The limit applies to the scaled value and is tested before llround, which has no defined
    // result for numbers that do not fit. At scale 100, 12.346 is stored as 1235 and read back as
    // 12.35.
    if (!std::isfinite(value) || std::abs(value * scale) > PACKED_LIMIT) {
        ok = false;
        return;
    }
    out.push_back(static_cast<std::int64_t>(std::llround(value * scale)));
}

void Packer::put(const Record& from, const char* key, const Rule& rule) {
    const auto it = from.is_object() ? from.find(key) : from.end();
    if (!from.is_object() || it == from.end()) {
        ok = false;
        return;
    }
    put_value(*it, rule);
}

// A case returns once it has handed its value on; every break leads to the refusal at the end.
// Line, Phase, Any and Nested have no packed form and land there too.
void Packer::put_value(const Record& value, const Rule& rule) {
    const double scale = rule.packing.scale;
    switch (rule.kind) {
        case Kind::Real:
            if (!value.is_number()) break;
            put(value.get<double>(), scale);
            return;
        case Kind::Whole:
            if (!value.is_number()) break;
            put(value.get<double>(), 1.0);
            return;
        case Kind::Flag:
            if (!value.is_boolean()) break;
            out.push_back(value.get<bool>() ? 1 : 0);
            return;
        case Kind::Vector: {
            float n[3];
            if (!numbers(value, 3, PACKED_LIMIT, n)) break;
            put(Vector3(n[0], n[1], n[2]), scale);
            return;
        }
        case Kind::Pose: {
            // Any 12 numbers within the limit: the rotation is taken from the basis made orthonormal.
            float n[12];
            if (!numbers(value, 12, rule.hi, n)) break;
            put(Transform3D(Basis({n[0], n[1], n[2]}, {n[3], n[4], n[5]}, {n[6], n[7], n[8]}), Vector3(n[9], n[10], n[11])),
                rule.packing);
            return;
        }
        case Kind::Text: {
            if (!value.is_string()) break;
            const auto name = std::find(rule.names.begin(), rule.names.end(), value.get_ref<const std::string&>());
            if (name == rule.names.end()) break;
            // Only the index travels, so reordering a rule's names changes the meaning of lists
            // already packed.
            out.push_back(static_cast<std::int64_t>(name - rule.names.begin()));
            return;
        }
        default:
            break;
    }
    ok = false;
}

void Packer::put(const Vector3& v, double scale) {
    for (float c : {v.x, v.y, v.z}) put(c, scale);
}

void Packer::put(const Transform3D& pose, const Packing& packing) {
    for (float c : {pose.origin.x, pose.origin.y, pose.origin.z}) put(c, packing.scale);
    Quat q = pose.basis.orthonormalized().get_quat().normalized();
    // q and -q are the same rotation; with w kept non-negative, equal poses do not pack
    // differently by sign alone.
    if (packing.one_sign && q.w < 0) q = Quat(-q.x, -q.y, -q.z, -q.w);  // one sign for one rotation
    for (float c : {q.x, q.y, q.z, q.w}) put(c, packing.turn);
}

double Unpacker::next(double scale) {
    // The comma expression clears ok and returns 0.0. Later calls then stop here without
    // advancing, so results mean nothing until ok has been checked.
    if (!ok || at >= in.size() || !in[at].is_number()) return ok = false, 0.0;
    const double v = in[at++].get<double>();
    if (!std::isfinite(v) || std::trunc(v) != v || std::abs(v) > PACKED_LIMIT) return ok = false, 0.0;
    return v / scale;
}

Record Unpacker::take(const Rule& rule) {
    const double scale = rule.packing.scale;
    switch (rule.kind) {
        case Kind::Real:
            return Record(next(scale));
        case Kind::Whole:
            return Record(static_cast<std::int64_t>(next(1.0)));
        case Kind::Flag: {
            const double v = next(1.0);
            if (v != 0.0 && v != 1.0) ok = false;
            return Record(v == 1.0);
        }
        case Kind::Vector: {
            // One by one: the order of a call's arguments is not the order they are read in.
            const double x = next(scale), y = next(scale), z = next(scale);
            return Record::array({x, y, z});
        }
        case Kind::Pose: {
            const double x = next(scale), y = next(scale), z = next(scale);
            const double turn = rule.packing.turn;
            const float qx = float(next(turn)), qy = float(next(turn)), qz = float(next(turn)), qw = float(next(turn));
            const Quat q(qx, qy, qz, qw);
            // The dot product is the squared length, so 0.25 refuses anything shorter than 0.5.
            // Rounding error is far smaller and is removed by normalizing below; returning first
            // keeps a zero quaternion away from that step.
            if (q.dot(q) < 0.25f) ok = false;  // far from a unit quaternion: no rotation at all
            if (!ok) return Record();
            return pose_record(Transform3D(Basis(q.normalized()), Vector3(float(x), float(y), float(z))));
        }
        case Kind::Text: {
            const double v = next(1.0);
            // With four names, 0 to 3 are valid; the return below keeps a bad index from reaching
            // the array.
            if (v < 0.0 || v >= static_cast<double>(rule.names.size())) ok = false;
            if (!ok) return Record();
            return std::string(rule.names[static_cast<std::size_t>(v)]);
        }
        default:
            ok = false;
            return Record();
    }
}

// Must match what put_value appends and take consumes: a pose is three origin numbers plus four
// for the quaternion.
std::size_t packed_width(const Rule& rule) {
    return rule.kind == Kind::Pose ? 7 : rule.kind == Kind::Vector ? 3 : 1;
}

}  // namespace velkstra::game::snapshot_fields
