// SandboxStore: the Fugitif XP transaction journal's state, one file per pilot, changed only by
// compare-and-exchange. A write names the entity tag (etag) it expects to replace, is staged
// beside the live file, synced to disk, read back and verified, then renamed over it (and the
// directory synced); every outcome, including those where the answer may be lost, is a status
// word, so the journal above can always tell what is on disk. The live file is never opened for
// writing, so until the rename it holds the previous state and after it the new one.
//
// It works only in the transaction sandbox: the program allowed it (environment variable
// QZ_FUGITIF_TRANSACTION_SANDBOX=1 and the argument --fugitif-transaction-tests, checked at
// start-up) and the store has a valid case name; otherwise every operation answers
// "sandbox_disabled" and touches nothing.
//
// File: <user data>/fugitif_transaction_lab/<case>/<sha256 of the profile id>/state.qztx, staged
// as state.qztx.next. Layout: bytes 0-7 "QZFUGTX1"; 8-11 payload length N, unsigned 32-bit
// little-endian; 12-43 the payload's SHA-256, raw; 44.. the payload, the TransactionState in a
// self-describing binary encoding (below). Exactly 44 + N bytes, at most 16 MiB. The etag is the
// SHA-256 hex of the whole file; a missing file has etag "".
//
// Payload encoding, one tag byte then: 'z' null; 'f'/'t' false/true; 'i' int64 little-endian;
// 'd' IEEE double little-endian; 's' u32 length + UTF-8 bytes; 'l' u32 count + values; 'r' u32
// count + (u32 length + key bytes, value) pairs. Integers and reals stay apart, so a state reads
// back equal in value and type.
//
// TransactionState: {schema 1, profile_id, revision > 0, ledger {}, queue [], receipts {}}.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/record.hpp"

namespace velkstra::game {

class SandboxStore {
public:
    static constexpr std::string_view MAGIC = "QZFUGTX1";
    static constexpr std::uintmax_t LIMIT = 16u * 1024u * 1024u;
    static constexpr std::size_t HEADER = 44;
    static constexpr int MAX_DEPTH = 32;

    explicit SandboxStore(std::string case_name = "") : case_name(std::move(case_name)) {}

    std::string case_name;
    // "", "open", "partial", "verify", "rename" or "reply_lost".
    std::string fault;
    // Called after each stage of a write, with the lock held.
    std::function<void(const std::string& stage)> checkpoint;

    // Set once at start-up from the environment and the command line.
    static void allow(bool value);
    bool permitted() const;
    static bool valid_name(std::string_view value);
    std::filesystem::path path(std::string_view profile) const;
    static std::string digest(std::string_view bytes);
    static bool plain(const Record& value, int depth = 0);
    static bool valid_state(const Record& state, std::string_view profile);

    // The payload encoding; decode answers nothing for malformed bytes.
    static std::string encode(const Record& value);
    static std::optional<Record> decode(std::string_view bytes);
    // The bytes of a whole state file for `state`.
    static std::string file_bytes(const Record& state);

    Record snapshot(std::string_view profile) const;
    Record read_file(const std::filesystem::path& filename, std::string_view profile) const;
    Record compare_exchange(std::string_view profile, std::string_view expected_etag, const Record& next);
    Record write_locked(std::string_view profile, std::string_view expected_etag, const Record& next);
    void mark(const std::string& stage) const;
};

}  // namespace velkstra::game
