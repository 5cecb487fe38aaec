// The native account plugin ("VelkstraAccount"): keeps the saved refresh session in the app's
// protected storage and runs the platform's Google account picker. It lives outside the
// program; the desktop build has none (`provider()` is null), and tests install a fake.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace velkstra::game {

class AccountPlugin {
public:
    virtual ~AccountPlugin() = default;
    // Which of its methods the plugin offers ("saveSession", "requestGoogle", ...).
    virtual bool has_method(std::string_view method) const = 0;
    virtual bool save_session(const std::string& text) = 0;
    virtual std::string load_session() = 0;
    virtual bool clear_session() = 0;
    virtual bool request_google(const std::string& client_id, const std::string& nonce) { return false; }
    virtual std::string take_google_result() { return {}; }
    virtual void cancel_google() {}
    virtual void clear_google_state() {}
    virtual void set_age_allowed(bool allowed) {}
};

namespace account_plugin {

AccountPlugin* provider();
void install(std::shared_ptr<AccountPlugin> plugin);

}  // namespace account_plugin
}  // namespace velkstra::game
