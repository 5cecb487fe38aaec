/*
 * Checks a request against the age gate twice: before it reaches the queue, and again when its
 * reply arrives. Refusals wait in their own list, which `process` empties before it polls the
 * queue, so both kinds of answer reach callers through that one call.
 */
#include "game/platform/gated_http.hpp"

#include "game/services/age_access.hpp"

namespace velkstra::game {
namespace {

bool admitted(const net::HttpRequest& request) {
    return age_access::allows("network") || age_access::recovery_http(request.method, request.url, request.body);
}

}  // namespace

GatedHttp::GatedHttp(std::shared_ptr<net::HttpTransport> transport)
    : queue_(std::make_unique<net::HttpQueue>(transport ? std::move(transport) : net::curl_transport())) {
    observer_ = age_access::add_observer([this] { age_access_changed(); });
}

GatedHttp::~GatedHttp() {
    *alive_ = false;
    age_access::remove_observer(observer_);
}

void GatedHttp::send(net::HttpRequest request, net::HttpQueue::Done done) {
    if (!admitted(request)) {
        refused_.push_back(std::move(done));
        return;
    }
    // A caller that sets exactly the default time-out is treated like one that set none; other
    // positive values are kept.
    if (request.timeout_s <= 0 || request.timeout_s == net::HttpRequest().timeout_s)
        request.timeout_s = REQUEST_TIMEOUT_SECONDS;
    const std::uint64_t stamp = age_access::revision();
    net::HttpRequest kept = request;  // the whitelist is asked again once the answer is in
    queue_->start(std::move(request),
                  [stamp, kept = std::move(kept), done = std::move(done)](Result<net::HttpResponse> reply) {
                      if (age_access::revision() != stamp || !admitted(kept))
                          reply = Result<net::HttpResponse>::failure(AGE_RESTRICTED);
                      if (done) done(std::move(reply));
                  });
}

void GatedHttp::process() {
    // A callback may destroy this object, so the flag is held by a local copy and read after the
    // call, before any member is touched again.
    const std::shared_ptr<bool> alive = alive_;
    while (!refused_.empty()) {
        auto done = std::move(refused_.front());
        refused_.pop_front();
        if (done) done(Result<net::HttpResponse>::failure(AGE_RESTRICTED));
        if (!*alive) return;
    }
    queue_->poll();
}

void GatedHttp::age_access_changed() { queue_->cancel_all(); }

}  // namespace velkstra::game
