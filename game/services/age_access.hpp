// Age access: for the whole process, which connected features the active pilot may use. Every
// network, LAN, account, Google, cloud, social and update operation asks `allows` first; solo play
// is never refused.
//
// The answer comes from three facts: the age band declared for the gate's pilot, whether the
// application is in the foreground, and whether the update requirement blocks the capability.
// Capabilities (any other name is refused): `solo`, `local_progression` (always), `network`,
// `lan`, `account`, `google`, `cloud`, `social`, `updates`, `profile_recovery`.
//
// Declarations live in "age_access.cfg" (per-user data directory), an INI settings file written
// whole through the atomic settings writer:
//   [policy]          version = 3 when written; files of version 2 or 3 are read, any other
//                     version reads as no declaration at all
//   [pilots]          <pilot id> = band of the declared range (informative; the gate decides
//                     from declared_ranges)
//   [declared_ranges] <pilot id> = range id (age_ranges)
//   [declared_at]     <pilot id> = whole Unix seconds of the declaration, > 0
//   [declared_ages]   <pilot id> = whole years (version 2), read when a pilot has no range entry,
//                     migrated to ranges and removed at the next declaration
//   [recovery]        requested = true while a profile recovery is under way
// The cloud copy (`AgeDeclaration`, key `age_declaration` of the account's messages) is exactly
// {"schema": 1, "range": <range id>, "declared_at": <whole Unix seconds>}.
//
// Every change of an answer is a publication: `revision` rises (and `policy_revision`, except for
// a foreground change), the native account plugin is told, then every observer in registration
// order. Work that waits for a reply takes `revision()` first and tests `current(stamp, feature)`
// after, dropping a stale reply. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/record.hpp"
#include "game/core/status.hpp"

namespace velkstra::game::age_access {

inline constexpr const char* FILE_NAME = "age_access.cfg";

bool allows(std::string_view feature);
// True when `stamp` is still the revision and the feature is allowed.
bool current(std::uint64_t stamp, std::string_view feature = "network");
std::uint64_t revision();
std::uint64_t policy_revision();
// "unknown", "under12", "twelve_pending" or "older".
std::string band();
// The gate's pilot; when none was selected yet, the registry's stored `active` ("legacy" when
// absent), kept from then on.
std::string profile();
// The same as `profile()` (the name older callers use).
std::string current();
bool editing();
bool recovering();
// The declarations file is there but neither it nor its backup can be read.
bool file_damaged();
// The file loads and [recovery] requested is true.
bool recovery_requested();
// (Band older or a recovery runs) and the update requirement does not block `google`.
bool google_authorized();
// The sentence shown where a connected feature is refused.
std::string notice();

// Observers are told after every publication, in registration order.
using Observer = std::function<void()>;
int add_observer(Observer observer);
void remove_observer(int token);

struct LocalDeclaration {
    std::string range;
    std::int64_t declared_at = 0;
};
// The stored declaration of `id` (the gate's pilot when empty).
std::optional<LocalDeclaration> declaration(std::string_view id = {});
// The declaration as its cloud copy, or an empty object.
Record cloud_declaration(std::string_view id);
// The cloud copy when `raw` is a valid one (declared_at as an integer), else an empty object.
Record valid_cloud_declaration(const Record& raw);
Status import_declaration(std::string_view id, const Record& raw);

struct Reconciled {
    bool ok = true;
    Record value = Record::object();
    bool changed = false;
};
// Merges the server's copy with this device's: the more restrictive declaration wins, then the
// later one; a tie keeps the local one. `baseline` is the copy last known to be on the server.
Reconciled reconcile_declaration(std::string_view id, const Record& raw, const Record& baseline);

// Declares a range for the gate's pilot; only while the band is "unknown".
Status declare_range(std::string_view choice);
bool restore_declaration();
void edit_declaration();
void cancel_edit();
void skip_declaration();
bool skipped();

void select_profile(std::string_view id);
// Moves the declaration made while no pilot existed ("pending") to the first pilot: its entries
// leave "pending" in the file.
Status inherit_onboarding(std::string_view id);
void forget(std::string_view id);

bool begin_recovery();
void end_recovery();
// The requests a profile recovery may send before any age is known.
bool recovery_rpc(std::string_view name, const Record& payload);
bool recovery_http(std::string_view method, std::string_view uri, std::string_view body);

// The one `age_save` request allowed for 15 s after a declaration changed.
bool begin_age_backup(std::string_view id, std::string_view pilot);
void end_age_backup();
bool age_backup_request(const Record& payload);

void foreground(bool value);
void roster_committed();
void internet_requirement_changed();

// The native account plugin, when the platform has one: told whether Google sign-in is allowed,
// and asked to abandon one in progress on every change other than a foreground change.
struct AccountPlugin {
    std::function<void(bool)> set_age_allowed;
    std::function<void()> cancel_google;
};
void set_account_plugin(std::optional<AccountPlugin> plugin);

// Forgets the process-wide state (tests).
void reset();

}  // namespace velkstra::game::age_access
