#include "game/services/quality_consent.hpp"

#include <filesystem>

#include "engine/core/config_file.hpp"
#include "engine/core/files.hpp"
#include "game/core/settings_writer.hpp"

namespace velkstra::game {

int QualityConsent::decision() const {
    if (session_decision_ != UNKNOWN) return session_decision_;
    ConfigFile file;
    const auto path = files::user_path(storage_path_);
    if (path.empty() || !file.load(path, 1024).ok) return UNKNOWN;
    const auto notice = records::as_integer(file.get_value("quality", "notice"));
    const Record accepted = file.get_value("quality", "accepted");
    if (!notice || *notice != NOTICE_VERSION || !accepted.is_boolean()) return UNKNOWN;
    return accepted.get<bool>() ? ACCEPTED : REFUSED;
}

Status QualityConsent::choose(bool accepted) {
    // Refused first: a save that fails must never leave this run accepted.
    session_decision_ = REFUSED;
    ConfigFile file;
    file.set_value("quality", "notice", NOTICE_VERSION);
    file.set_value("quality", "accepted", accepted);
    // The directory is never created: a storage path in a missing directory is a failed save.
    const auto path = files::user_path(storage_path_);
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_directory(path.parent_path(), ec)) return Status::CantOpen;
    const Status status = profiles::save_text(file.encode_to_text(), storage_path_);
    if (ok(status)) session_decision_ = accepted ? ACCEPTED : REFUSED;
    return status;
}

}  // namespace velkstra::game
