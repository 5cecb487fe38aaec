// HTTP client: one request seam (`HttpTransport`) that services talk through, so each can be
// tested against a fake, a libcurl transport for the real thing, and a queue that runs blocking
// requests on a worker thread and hands their answers back on the caller's thread.
//
// Invariants: certificates are always verified (a test adds its own CA through `ca_file`, never by
// switching verification off); a reply body larger than `max_body_bytes` is refused while it is
// received, never buffered whole; plain http is accepted only towards loopback hosts; headers of
// a reply are kept in order with lower-cased names.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/result.hpp"

namespace velkstra::net {

struct HttpRequest {
    std::string method = "GET";  // GET, POST, PUT, DELETE
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    double timeout_s = 10.0;              // the whole exchange
    std::size_t max_body_bytes = 1 << 20;  // reply body cap
    std::string ca_file;                   // extra trust anchor (PEM); empty: the system store
    std::string pinned_public_key;         // "sha256//<base64>"; empty: no pin
    /// Set to true (from any thread) to abort the exchange with "cancelled". A request run by an
    /// `HttpQueue` gets the queue's own flag in its place.
    std::shared_ptr<const std::atomic<bool>> cancel;
};

struct HttpResponse {
    int status = 0;
    std::vector<std::pair<std::string, std::string>> headers;  // names lower-cased
    std::string body;

    // The first header of that name (any case), empty when absent.
    std::string header(std::string_view name) const;
};

class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    // Blocking. Failure reasons: "bad_url", "insecure_url", "connect", "tls", "timeout",
    // "too_large", "cancelled", "transport".
    //   bad_url       not an absolute http(s) URL with a host, or a method other than the four
    //   insecure_url  plain http towards a host that is not loopback
    //   connect       the host was not found, refused the connection, or the connection broke
    //                 before a whole reply arrived (worth retrying)
    //   tls           the handshake failed: certificate not trusted, wrong host, pin mismatch
    //   too_large     the reply body went over `max_body_bytes`
    // Any HTTP status, 4xx and 5xx included, is a success carrying that status.
    virtual Result<HttpResponse> send(const HttpRequest& request) = 0;
};

// The libcurl transport (thread-safe: one easy handle per request).
std::shared_ptr<HttpTransport> curl_transport();

// Where a client starts requests and collects their answers on its own thread: a queue, or a
// wrapper over one that may refuse or drop requests by a rule of its owner's.
class HttpChannel {
public:
    using Done = std::function<void(Result<HttpResponse>)>;
    virtual ~HttpChannel() = default;
    virtual void start(HttpRequest request, Done done) = 0;
    // Calls the completions that are due, on the caller's thread.
    virtual void poll() = 0;
    virtual std::size_t pending() const = 0;
};

// Runs requests one after another on a worker thread; `poll()` (from the main loop) calls the
// completions of finished ones on the caller's thread, in the order they were started.
class HttpQueue : public HttpChannel {
public:
    explicit HttpQueue(std::shared_ptr<HttpTransport> transport);
    ~HttpQueue() override;  // drops requests not yet sent, waits for the one in flight, calls nothing
    HttpQueue(const HttpQueue&) = delete;
    HttpQueue& operator=(const HttpQueue&) = delete;

    void start(HttpRequest request, Done done) override;
    void poll() override;
    /// Ends every request started and not yet finished with "cancelled" (the one in flight is
    /// aborted); `poll()` still delivers them, in order.
    void cancel_all();
    std::size_t pending() const override;  // started and not yet delivered by poll()

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace velkstra::net
