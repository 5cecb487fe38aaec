/*
 * Keeps one checksummed state file per profile and replaces it through a staged copy and a rename.
 * snapshot and compare_exchange test permission, take the process-wide lock and pass on to
 * read_file and write_locked, which take no lock themselves. A caller takes the etag from a
 * snapshot, raises the revision by one in its changed copy and hands both to compare_exchange; an
 * etag that no longer matches is answered with "conflict". encode fixes the payload bytes, and the
 * checksum, the etag and the equality test all rest on them.
 */
#include "game/economy/sandbox_store.hpp"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <system_error>

#include "engine/core/files.hpp"
#include "engine/core/hash.hpp"

namespace velkstra::game {
namespace {

namespace fs = std::filesystem;

// Atomic because permitted reads it before the lock is taken; false until allow is called.
std::atomic<bool> allowed{false};
// One lock for every store of the process: no read sees a half-done write, no writes interleave.
std::mutex coordinator;

Record status(const char* word, const char* reason = nullptr) {
    Record r{{"status", word}};
    if (reason) r["reason"] = reason;
    return r;
}

// Shifts put the low byte first whatever the machine's own order: 300 becomes 2C 01 00 00.
void put_u32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
}
void put_u64(std::string& out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
}

// Lengths and counts come before their content, so texts may hold any byte and need no end mark.
// {"a":1} takes 19 bytes: 'r', count 1 (4), key length 1 (4), "a", 'i' and eight bytes of value.
void encode_into(std::string& out, const Record& v) {
    if (v.is_null()) out.push_back('z');
    else if (v.is_boolean()) out.push_back(v.get<bool>() ? 't' : 'f');
    else if (v.is_number_integer()) {
        out.push_back('i');
        // A record may hold the same whole number as signed or unsigned; both give the same eight
        // bytes, so a state read back as signed still equals the one written.
        put_u64(out, static_cast<std::uint64_t>(v.is_number_unsigned() ? std::int64_t(v.get<std::uint64_t>()) : v.get<std::int64_t>()));
    } else if (v.is_number_float()) {
        out.push_back('d');
        const double d = v.get<double>();
        std::uint64_t bits = 0;
        std::memcpy(&bits, &d, sizeof bits);
        put_u64(out, bits);
    } else if (v.is_string()) {
        out.push_back('s');
        const auto& s = v.get_ref<const std::string&>();
        put_u32(out, std::uint32_t(s.size()));
        out += s;
    } else if (v.is_array()) {
        out.push_back('l');
        put_u32(out, std::uint32_t(v.size()));
        for (const auto& item : v) encode_into(out, item);
    } else if (v.is_object()) {
        out.push_back('r');
        put_u32(out, std::uint32_t(v.size()));
        // Members go out in the record's own iteration order, so `same` and the etag depend on
        // that order.
        for (const auto& [key, item] : v.items()) {
            put_u32(out, std::uint32_t(key.size()));
            out += key;
            encode_into(out, item);
        }
    } else {
        // plain turns down the value kinds that end here, so a state that passed valid_state does
        // not reach this branch.
        out.push_back('z');
    }
}

// A cursor over the bytes. `at` never passes the end, so `bytes.size() - at` cannot wrap, and each
// read is tested against what is left before it moves on. After a false answer the output may be
// half filled and has to be dropped, as decode does.
struct Reader {
    std::string_view bytes;
    std::size_t at = 0;
    bool u32(std::uint32_t& v) {
        if (bytes.size() - at < 4) return false;
        v = 0;
        for (int i = 0; i < 4; ++i) v |= std::uint32_t(std::uint8_t(bytes[at + i])) << (8 * i);
        at += 4;
        return true;
    }
    bool u64(std::uint64_t& v) {
        if (bytes.size() - at < 8) return false;
        v = 0;
        for (int i = 0; i < 8; ++i) v |= std::uint64_t(std::uint8_t(bytes[at + i])) << (8 * i);
        at += 8;
        return true;
    }
    bool text(std::string& s) {
        std::uint32_t n = 0;
        if (!u32(n) || bytes.size() - at < n) return false;
        s.assign(bytes.substr(at, n));
        at += n;
        return true;
    }
    bool value(Record& out, int depth) {
        // Allows one level more than plain, so depth 33 can still be decoded and is then refused
        // by valid_state; deeper input stops here, which bounds the recursion.
        if (depth > SandboxStore::MAX_DEPTH + 1 || at >= bytes.size()) return false;
        const char tag = bytes[at++];
        switch (tag) {
            case 'z': out = nullptr; return true;
            case 'f': out = false; return true;
            case 't': out = true; return true;
            case 'i': {
                std::uint64_t v = 0;
                if (!u64(v)) return false;
                out = static_cast<std::int64_t>(v);
                return true;
            }
            case 'd': {
                std::uint64_t bits = 0;
                if (!u64(bits)) return false;
                double d = 0;
                std::memcpy(&d, &bits, sizeof d);
                out = d;
                return true;
            }
            case 's': {
                std::string s;
                if (!text(s)) return false;
                out = s;
                return true;
            }
            case 'l': {
                std::uint32_t n = 0;
                // A value takes at least one byte, so a count above the bytes left cannot be true:
                // a list claiming 1000 items with 12 bytes left fails before the loop starts.
                if (!u32(n) || n > bytes.size() - at) return false;
                out = Record::array();
                for (std::uint32_t i = 0; i < n; ++i) {
                    Record item;
                    if (!value(item, depth + 1)) return false;
                    out.push_back(std::move(item));
                }
                return true;
            }
            case 'r': {
                std::uint32_t n = 0;
                // A loose bound, as a pair takes at least five bytes; the loop finds any remaining
                // shortage.
                if (!u32(n) || n > bytes.size() - at) return false;
                out = Record::object();
                for (std::uint32_t i = 0; i < n; ++i) {
                    std::string key;
                    Record item;
                    if (!text(key) || !value(item, depth + 1)) return false;
                    // If a key comes twice, the later value replaces the earlier.
                    out[key] = std::move(item);
                }
                return true;
            }
            default: return false;
        }
    }
};

// Equal in value and in type (an integer never equals a real here).
bool same(const Record& a, const Record& b) { return SandboxStore::encode(a) == SandboxStore::encode(b); }

}  // namespace

void SandboxStore::allow(bool value) { allowed = value; }

// Both parts are tested at each call, since case_name is public and may change after construction.
bool SandboxStore::permitted() const { return allowed && valid_name(case_name); }

// One to 64 ASCII letters, digits, '_' or '-'. Without dots and slashes the name stays a single
// folder in path: "run-01" passes, "a/b" does not.
bool SandboxStore::valid_name(std::string_view value) {
    if (value.empty() || value.size() > 64) return false;
    for (char c : value)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-')) return false;
    return true;
}

// Hashing makes a folder name of fixed length from any profile text. read_file tests for the name
// state.qztx, so the two must change together.
fs::path SandboxStore::path(std::string_view profile) const {
    return files::user_path("fugitif_transaction_lab/" + case_name + "/" + hash::sha256_hex(profile) + "/state.qztx");
}

std::string SandboxStore::digest(std::string_view bytes) { return hash::sha256_raw(bytes); }

// The root is depth 0: a number inside 32 nested lists passes, inside 33 it fails. NaN and
// infinities are refused at any depth.
bool SandboxStore::plain(const Record& value, int depth) {
    if (depth > MAX_DEPTH) return false;
    if (value.is_null() || value.is_boolean() || value.is_number_integer() || value.is_string()) return true;
    if (value.is_number_float()) return std::isfinite(value.get<double>());
    if (value.is_array()) {
        for (const auto& item : value)
            if (!plain(item, depth + 1)) return false;
        return true;
    }
    if (value.is_object()) {
        for (const auto& [key, item] : value.items())
            if (!plain(item, depth + 1)) return false;
        return true;
    }
    return false;
}

bool SandboxStore::valid_state(const Record& state, std::string_view profile) {
    if (!state.is_object() || !plain(state)) return false;
    // Gives a null for an absent key, so the type tests below simply fail. The null is static
    // because a reference to it leaves the lambda.
    auto field = [&](const char* key) -> const Record& {
        static const Record absent;
        return state.contains(key) ? state[key] : absent;
    };
    // Each type test stands before its `get`, which would throw on another type.
    return field("schema").is_number_integer() && field("schema").get<std::int64_t>() == 1 && field("profile_id").is_string() &&
           field("profile_id").get<std::string>() == profile && field("revision").is_number_integer() &&
           field("revision").get<std::int64_t>() > 0 && field("ledger").is_object() && field("queue").is_array() &&
           field("receipts").is_object();
}

std::string SandboxStore::encode(const Record& value) {
    std::string out;
    encode_into(out, value);
    return out;
}

std::optional<Record> SandboxStore::decode(std::string_view bytes) {
    Reader reader{bytes};
    Record out;
    // The value must use up all the bytes; anything after it makes the whole input malformed.
    if (!reader.value(out, 0) || reader.at != bytes.size()) return std::nullopt;
    return out;
}

// Builds the same layout that write_locked writes in two pieces and read_file takes apart by
// offset; the three must agree.
std::string SandboxStore::file_bytes(const Record& state) {
    const std::string payload = encode(state);
    std::string out(MAGIC);
    put_u32(out, std::uint32_t(payload.size()));
    out += digest(payload);
    out += payload;
    return out;
}

// The lock is not recursive, so a checkpoint must not call snapshot or compare_exchange on any
// store.
void SandboxStore::mark(const std::string& stage) const {
    if (checkpoint) checkpoint(stage);
}

// Takes no lock and does not ask permitted; that is up to the caller. Also reads the staged file,
// so that copy passes the same tests as a live one.
Record SandboxStore::read_file(const fs::path& filename, std::string_view profile) const {
    std::error_code ec;
    if (!fs::exists(filename, ec)) {
        // The first write makes the folder before its rename. A folder without a state file
        // therefore means that a state is gone or a first write broke off, and neither may pass
        // for a new profile. The staged name is exempt.
        if (filename.filename() == "state.qztx" && fs::is_directory(filename.parent_path(), ec))
            return status("unavailable", "missing_established_state");
        // Etag "" and revision 0 let a first write follow the general rule: it expects "" and
        // carries revision 1.
        return Record{{"status", "missing"}, {"etag", ""}, {"revision", 0}};
    }
    const files::ReadResult read = files::read_file(filename, LIMIT + 1);
    if (read.status == files::ReadStatus::TooLarge) return status("corrupt", "size");
    if (!read.ok()) return status("io_error", "open_read");
    const std::string& bytes = read.bytes;
    // Has to come before the fixed offsets below and before `size - HEADER`, which would wrap on a
    // shorter file.
    if (bytes.size() < HEADER || bytes.size() > LIMIT) return status("corrupt", "size");
    if (std::string_view(bytes).substr(0, 8) != MAGIC) return status("corrupt", "magic");
    std::uint32_t length = 0;
    for (int i = 0; i < 4; ++i) length |= std::uint32_t(std::uint8_t(bytes[8 + i])) << (8 * i);
    // Exact, not a minimum: a payload length of 100 needs a file of 144 bytes, so a cut or
    // lengthened file stops here, before hashing.
    if (length != bytes.size() - HEADER) return status("corrupt", "length");
    const std::string_view payload = std::string_view(bytes).substr(HEADER);
    if (digest(payload) != std::string_view(bytes).substr(12, 32)) return status("corrupt", "checksum");
    const std::optional<Record> state = decode(payload);
    if (!state || !valid_state(*state, profile)) return status("corrupt", "state");
    return Record{{"status", "ok"}, {"state", *state}, {"etag", hash::sha256_hex(bytes)}, {"revision", (*state)["revision"]}};
}

Record SandboxStore::snapshot(std::string_view profile) const {
    if (!permitted()) return status("sandbox_disabled");
    std::lock_guard<std::mutex> lock(coordinator);
    return read_file(path(profile), profile);
}

Record SandboxStore::compare_exchange(std::string_view profile, std::string_view expected_etag, const Record& next) {
    if (!permitted()) return status("sandbox_disabled");
    // Copied before the wait for the lock, so a change to `next` during that wait or in a
    // checkpoint does not reach the file.
    const Record copy = next;
    std::lock_guard<std::mutex> lock(coordinator);
    return write_locked(profile, expected_etag, copy);
}

// The caller must hold the lock. The live file is read three times: to test the expected etag,
// again just before the rename, and after it to confirm the result.
Record SandboxStore::write_locked(std::string_view profile, std::string_view expected_etag, const Record& next) {
    if (!permitted()) return status("sandbox_disabled");
    const fs::path live = path(profile);
    // In the same folder as the live file, so the rename stays within one file system.
    const fs::path staged = fs::path(live).concat(".next");
    const Record before = read_file(live, profile);
    const std::string was = records::get_text(before, "status");
    // A corrupt or unreadable state goes back as the answer and is not overwritten.
    if (was != "ok" && was != "missing") return before;
    if (records::get_text(before, "etag") != expected_etag) return status("conflict", "stale_revision");
    const std::int64_t revision = records::get_int(before, "revision", 0);
    // With revision 4 on disk only 5 is accepted; with no file, only 1.
    if (!valid_state(next, profile) || next["revision"].get<std::int64_t>() != revision + 1) return status("invalid_state");
    const std::string payload = encode(next);
    if (HEADER + payload.size() > LIMIT) return status("capacity", "file_limit");
    std::error_code ec;
    fs::create_directories(live.parent_path(), ec);
    if (ec) return status("io_error", "directory");
    if (fault == "open") return status("io_error", "injected_open");

    // "wb" empties a staged file left by an earlier write that broke off.
    std::FILE* file = std::fopen(staged.c_str(), "wb");
    if (!file) return status("io_error", "open_write");
    std::string header(MAGIC);
    put_u32(header, std::uint32_t(payload.size()));
    header += digest(payload);
    bool failed = std::fwrite(header.data(), 1, header.size(), file) != header.size();
    mark("header_written");
    const std::size_t body = fault == "partial" ? payload.size() / 2 : payload.size();
    // The call stands left of `|| failed`, so it runs even after an earlier failure. The lines
    // below keep this order, otherwise a failed write would skip fclose and leak the handle.
    failed = std::fwrite(payload.data(), 1, body, file) != body || failed;
    failed = std::fflush(file) != 0 || failed;
    failed = std::ferror(file) != 0 || failed;
    failed = std::fclose(file) != 0 || failed;
    // On disk before it can replace anything.
    failed = !files::sync_path(staged) || failed;
    mark("stage_flushed");
    if (failed) return status("io_error", "write");

    const Record check = read_file(staged, profile);
    if (fault == "verify" || records::get_text(check, "status") != "ok" || !same(check["state"], next))
        return status("io_error", "stage_verification");
    mark("stage_verified");

    // The lock covers this process only; another process may have replaced the file while the copy
    // was staged.
    Record again = read_file(live, profile);
    // On a first write the folder made above turns "missing" into "unavailable"; it is turned back
    // here, or no first write could succeed.
    if (was == "missing" && records::get_text(again, "status") == "unavailable") again = Record{{"status", "missing"}, {"etag", ""}};
    const std::string now = records::get_text(again, "status");
    if ((now != "ok" && now != "missing") || records::get_text(again, "etag") != expected_etag)
        return status("conflict", "external_change");
    if (fault == "rename") return status("io_error", "injected_rename");
    fs::rename(staged, live, ec);
    if (ec) return status("io_error", "rename");
    files::sync_path(live.parent_path());
    mark("renamed");
    if (fault == "reply_lost") return status("uncertain", "reply_lost");
    // After the rename a failed check is "uncertain", not "io_error": the new state may already be
    // live, and the caller has to read again to know.
    const Record after = read_file(live, profile);
    if (records::get_text(after, "status") != "ok" || !same(after["state"], next)) return status("uncertain", "commit_verification");
    return Record{{"status", "saved"}, {"revision", next["revision"]}, {"etag", after["etag"]}, {"persisted_lab", true},
                  {"live_credited", false}};
}

}  // namespace velkstra::game
