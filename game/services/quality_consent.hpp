// Quality consent: whether the player agrees that the game collects a technical summary of its
// rounds. The feature is switched off in this build: nothing opens the dialog and nothing reads
// the decision, so the file is never written unless a dialog is added to the tree.
//
// File "quality_consent.cfg" (per-user data directory), at most 1024 bytes:
//   [quality]  notice = 1 (the notice version the answer was given to), accepted = true | false
// A file for another notice version, a non-boolean answer, or a damaged file reads as no decision.
//
// Invariant: a save that fails leaves this run refused, never accepted.
#pragma once

#include <string>

#include "game/core/status.hpp"

namespace velkstra::game {

class QualityConsent {
public:
    static constexpr int UNKNOWN = -1;
    static constexpr int REFUSED = 0;
    static constexpr int ACCEPTED = 1;
    static constexpr int NOTICE_VERSION = 1;
    static constexpr const char* FILE_NAME = "quality_consent.cfg";

    // `storage_path` is a name in the per-user data directory.
    explicit QualityConsent(std::string storage_path = FILE_NAME) : storage_path_(std::move(storage_path)) {}

    int decision() const;
    bool permitted() const { return decision() == ACCEPTED; }
    Status choose(bool accepted);

private:
    std::string storage_path_;
    int session_decision_ = UNKNOWN;
};

}  // namespace velkstra::game
