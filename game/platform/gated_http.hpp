// The game-server client's HTTP seam, gated by age access: a request goes out only while the
// gate allows `network` or the profile-recovery whitelist admits it, and its answer is delivered
// only if the gate did not change meanwhile. Every publication of the gate cancels what is still
// pending. The account service, the online transport and the private-room transport send through
// one of these; a dedicated server instance does not.
//
// A refused or overtaken request ends with the failure "age_restricted" (the client library's
// 403 refusal), delivered by `process()` like every other answer (refusals first).
#pragma once

#include <cstdint>
#include <deque>
#include <memory>

#include "engine/net/http.hpp"

namespace velkstra::game {

class GatedHttp {
public:
    static constexpr const char* AGE_RESTRICTED = "age_restricted";
    static constexpr double REQUEST_TIMEOUT_SECONDS = 8.0;

    explicit GatedHttp(std::shared_ptr<net::HttpTransport> transport = nullptr);
    ~GatedHttp();
    GatedHttp(const GatedHttp&) = delete;
    GatedHttp& operator=(const GatedHttp&) = delete;

    // A request with no time-out of its own gets 8 s.
    void send(net::HttpRequest request, net::HttpQueue::Done done);
    // Delivers finished answers (from the main loop).
    void process();
    void age_access_changed();

private:
    std::unique_ptr<net::HttpQueue> queue_;
    // Refusals waiting for the next `process()`: a caller is never answered inside `send`.
    std::deque<net::HttpQueue::Done> refused_;
    int observer_ = -1;
    // Cleared when this object goes, so a late completion knows not to touch it.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace velkstra::game
