/*
 * Requests pass the rule twice, once in `start` and again when the reply arrives, with a revision
 * stamp linking the two checks. Refusals wait in their own queue, which `poll` empties before it
 * polls the HTTP queue. The default rule forwards to the process-wide age gate.
 */
#include "game/services/gated_http.hpp"

#include "game/services/age_access.hpp"

namespace velkstra::game {

bool age_backup_payload(const net::HttpRequest& request, const std::function<bool(const Record&)>& recognises) {
    if (request.method != "POST" || request.url.find("/v2/rpc/qz_online") == std::string::npos) return false;
    // The body is JSON inside a JSON string, hence two parses, each with a 64 KiB limit; a body
    // that is directly an object is rejected.
    const auto outer = records::parse_json(request.body, 64 * 1024);
    if (!outer || !outer->is_string()) return false;
    const auto payload = records::parse_json(outer->get<std::string>(), 64 * 1024);
    return payload && recognises(*payload);
}

GatedHttp::Rule GatedHttp::age_access_rule() {
    Rule rule;
    rule.admits = [](const net::HttpRequest& request) {
        return age_access::allows("network") || age_access::recovery_http(request.method, request.url, request.body) ||
               age_backup_payload(request, [](const Record& payload) { return age_access::age_backup_request(payload); });
    };
    rule.revision = [] { return age_access::revision(); };
    rule.watch = [](std::function<void()> observer) { return age_access::add_observer(std::move(observer)); };
    rule.unwatch = [](int token) { age_access::remove_observer(token); };
    return rule;
}

GatedHttp::GatedHttp(std::shared_ptr<net::HttpTransport> transport, Rule rule)
    : rule_(std::move(rule)),
      queue_(std::make_unique<net::HttpQueue>(transport ? std::move(transport) : net::curl_transport())) {
    observer_ = rule_.watch([this] { age_access_changed(); });
}

GatedHttp::~GatedHttp() {
    *alive_ = false;
    // The observer captured `this`, so it must be removed before the members go.
    rule_.unwatch(observer_);
}

void GatedHttp::start(net::HttpRequest request, Done done) {
    if (!rule_.admits(request)) {
        refused_.push_back(std::move(done));
        return;
    }
    // A time-out equal to the struct's default counts as unset, even if the caller chose that
    // value on purpose.
    if (request.timeout_s <= 0 || request.timeout_s == net::HttpRequest().timeout_s)
        request.timeout_s = REQUEST_TIMEOUT_SECONDS;
    const std::uint64_t stamp = rule_.revision();
    net::HttpRequest kept = request;  // the whitelist is asked again once the answer is in
    // The completion runs from `poll()` on the main thread, while this channel (and its rule) lives.
    queue_->start(std::move(request), [this, stamp, kept = std::move(kept), done = std::move(done)](Result<net::HttpResponse> reply) {
        // If the stamp was 5 and the gate has since published 6, the reply is dropped even when
        // the request would be admitted again. Asking `admits` as well covers a permission that
        // ended with the revision unchanged.
        if (rule_.revision() != stamp || !rule_.admits(kept)) reply = Result<net::HttpResponse>::failure(AGE_RESTRICTED);
        if (done) done(std::move(reply));
    });
}

void GatedHttp::poll() {
    // A local copy keeps the flag readable if a callback destroys this channel; the loop then
    // returns without touching any member.
    const std::shared_ptr<bool> alive = alive_;
    while (!refused_.empty()) {
        auto done = std::move(refused_.front());
        // Popped before the call, because the callback may start another request. If that one is
        // refused too, it is answered in this same loop.
        refused_.pop_front();
        if (done) done(Result<net::HttpResponse>::failure(AGE_RESTRICTED));
        if (!*alive) return;
    }
    queue_->poll();
}

std::size_t GatedHttp::pending() const { return refused_.size() + queue_->pending(); }

void GatedHttp::age_access_changed() { queue_->cancel_all(); }

}  // namespace velkstra::game
