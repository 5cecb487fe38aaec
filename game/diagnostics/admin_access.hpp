// Admin access: whether the signed-in account is the one configured admin account, who alone may
// run the performance lab. The check uses the address the game server verified for the current
// session, never a display address the device saved: a session that is missing, invalid,
// expired or without a user id is nobody's.
//
// The admin digest is a build setting (VELKSTRA_ADMIN_DIGEST): the lower-case hexadecimal SHA-256
// of the admin's full address (never the masked "ab***@domain" shown on screen), trimmed and
// lower-cased before hashing. Empty (the default): no admin.
#pragma once

#include <memory>
#include <string>

namespace velkstra::game {

// The game-server session of the account service, as the lab sees it.
class AccountSession {
public:
    virtual ~AccountSession() = default;
    virtual bool is_valid() const = 0;
    virtual std::string user_id() const = 0;
    virtual bool is_expired() const = 0;
    // The address the game server verified for this session ("" when none).
    virtual std::string verified_address() const = 0;
};

// The account service's current session (null while nobody is signed in).
class AccountSource {
public:
    virtual ~AccountSource() = default;
    virtual std::shared_ptr<const AccountSession> verified_session() const = 0;
};

// Stands in for the account service until it exists: nobody is signed in, so nobody is admin.
class NoAccount : public AccountSource {
public:
    std::shared_ptr<const AccountSession> verified_session() const override { return nullptr; }
};

namespace admin_access {

// The build's admin digest ("" when none is configured).
std::string admin_digest();
// Tests set another digest; an empty text restores the build's.
void set_admin_digest_for_tests(const std::string& digest);
// The address trimmed and lower-cased.
std::string normal_address(const std::string& address);
// Lower-case hex SHA-256 of the address trimmed and lower-cased.
std::string address_digest(const std::string& address);
bool allowed(const AccountSession* session);

}  // namespace admin_access
}  // namespace velkstra::game
