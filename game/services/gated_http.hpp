// The game-server client's HTTP channel, gated by age access: a request goes out only while the
// gate allows `network` or the profile-recovery whitelist admits it, and its answer is delivered
// only if the gate did not change meanwhile. Every publication of the gate cancels what is still
// pending. The account service, the online transport and the private-room transport build their
// clients over one of these; a dedicated server instance does not.
//
// The rule is the age access module's unless the owner hands in another face of the same gate
// (the account code asks its own gate interface, which tests replace).
//
// A refused or overtaken request ends with the failure "age_restricted" (the client library's
// 403 refusal), delivered by `poll()` like every other answer (refusals first). Main thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

#include "engine/core/record.hpp"
#include "engine/net/http.hpp"

namespace velkstra::game {

class GatedHttp : public net::HttpChannel {
public:
    static constexpr const char* AGE_RESTRICTED = "age_restricted";
    static constexpr double REQUEST_TIMEOUT_SECONDS = 8.0;

    // The gate as the channel reads it.
    struct Rule {
        // The request may go out now (network allowed, or the recovery whitelist admits it).
        std::function<bool(const net::HttpRequest&)> admits;
        std::function<std::uint64_t()> revision;
        // Registers an observer told after every publication; the token removes it.
        std::function<int(std::function<void()>)> watch;
        std::function<void(int)> unwatch;
    };
    // The age access module's own rule.
    static Rule age_access_rule();

    explicit GatedHttp(std::shared_ptr<net::HttpTransport> transport = nullptr, Rule rule = age_access_rule());
    ~GatedHttp() override;
    GatedHttp(const GatedHttp&) = delete;
    GatedHttp& operator=(const GatedHttp&) = delete;

    // A request with no time-out of its own gets 8 s.
    void start(net::HttpRequest request, Done done) override;
    // Delivers finished answers (from the main loop).
    void poll() override;
    std::size_t pending() const override;
    void age_access_changed();

private:
    Rule rule_;
    std::unique_ptr<net::HttpQueue> queue_;
    // Refusals waiting for the next `poll()`: a caller is never answered inside `start`.
    std::deque<Done> refused_;
    int observer_ = -1;
    // Cleared when this object goes, so a late completion knows not to touch it.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Whether `request` is a "qz_online" RPC whose payload `recognises` as the open age backup: the
// one request that passes for 15 s after a declaration changed, even with network use closed.
bool age_backup_payload(const net::HttpRequest& request, const std::function<bool(const Record&)>& recognises);

}  // namespace velkstra::game
