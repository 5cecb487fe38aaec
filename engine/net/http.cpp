/*
 * Sends HTTP requests through libcurl and runs queued ones one at a time on a worker thread.
 * start() appends a job, the worker takes the first job without a result and calls the transport,
 * and poll() gives finished results to their callbacks on the caller's thread, in start order. One
 * mutex guards the job list, the job in flight, the results and the stop flags, and it is released
 * while a request is sent or a callback runs. Cancelling sets an atomic flag that the curl
 * progress callback reads during the transfer. An HTTP error status is still a successful result;
 * failures are exchanges that did not complete.
 */
#include "engine/net/http.hpp"

#include <curl/curl.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

#include "engine/core/loop_wake.hpp"

namespace velkstra::net {
namespace {

// The lambda takes unsigned char because std::tolower is undefined for negative values other than
// EOF.
std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

// Returns a view into the given text, which must outlive it. Line ends are stripped only at the
// back, where curl leaves them on a header line.
std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

// Loopback only: "localhost", 127.0.0.0/8 written as four decimal parts, and [::1].
bool loopback_host(std::string_view host) {
    const std::string h = lower(host);
    if (h == "localhost" || h == "[::1]" || h == "::1") return true;
    // The prefix alone would also admit a name such as 127.example.com, so the parts are checked
    // one by one below.
    if (h.rfind("127.", 0) != 0) return false;
    int parts = 0;
    std::size_t start = 0;
    while (start <= h.size()) {
        const std::size_t dot = std::min(h.find('.', start), h.size());
        const std::string_view part(h.data() + start, dot - start);
        // Length and digits are tested before std::stoi, which would throw on other text or on a
        // number too large for int.
        if (part.empty() || part.size() > 3 ||
            !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
            std::stoi(std::string(part)) > 255)
            return false;
        ++parts;
        start = dot + 1;
        if (dot == h.size()) break;
    }
    return parts == 4;
}

struct UrlCheck {
    std::string reason;  // empty: acceptable
};

// Accepts https to any host and http to loopback only. Using curl's own parser means the host
// judged here is read the same way as when the transfer starts.
UrlCheck check_url(const std::string& url) {
    CURLU* handle = curl_url();
    if (!handle) return {"transport"};
    UrlCheck check;
    char* scheme = nullptr;
    char* host = nullptr;
    // No flag lets curl guess a scheme, so a URL without one ends as bad_url.
    if (curl_url_set(handle, CURLUPART_URL, url.c_str(), 0) != CURLUE_OK ||
        curl_url_get(handle, CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK ||
        curl_url_get(handle, CURLUPART_HOST, &host, 0) != CURLUE_OK || !host || !*host) {
        check.reason = "bad_url";
    } else {
        const std::string s = lower(scheme);
        if (s == "http") {
            if (!loopback_host(host)) check.reason = "insecure_url";
        } else if (s != "https") {
            check.reason = "bad_url";
        }
    }
    // Both pointers start as null, which curl_free accepts, so this cleanup also serves a parse
    // that failed halfway.
    curl_free(scheme);
    curl_free(host);
    curl_url_cleanup(handle);
    return check;
}

// call_once keeps threads that create transports at the same time from running curl's global setup
// together.
void global_init() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// What one exchange gathers while it runs; the callbacks see it through their user pointer.
struct Exchange {
    // Borrowed from the caller of send(), which blocks until the transfer is over.
    const HttpRequest* request = nullptr;
    HttpResponse response;
    bool too_large = false;
    bool cancelled = false;
};

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto* ex = static_cast<Exchange*>(user);
    const std::size_t bytes = size * count;
    // Chunked replies carry no length up front: the cap holds here, as the bytes arrive.
    if (ex->response.body.size() + bytes > ex->request->max_body_bytes) {
        // With a cap of 10 and 6 bytes held, 4 more are accepted and 5 are not. Returning less
        // than was offered makes curl abort with a write error, so the flag is what carries the
        // real cause to reason_for().
        ex->too_large = true;
        return 0;
    }
    ex->response.body.append(data, bytes);
    return bytes;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto* ex = static_cast<Exchange*>(user);
    const std::size_t bytes = size * count;
    const std::string_view line(data, bytes);
    if (line.rfind("HTTP/", 0) == 0) {
        // A new status line (after an interim 100 reply): only the last reply's headers count.
        ex->response.headers.clear();
        return bytes;
    }
    const std::size_t colon = line.find(':');
    // The blank line that closes the headers has no colon and lands here. Skipped lines still
    // return their full size, since a smaller count would abort the transfer.
    if (colon == std::string_view::npos || colon == 0) return bytes;
    // Only the first colon splits, so a value such as "host:80" stays whole. Names are stored in
    // lower case, which header() relies on.
    ex->response.headers.emplace_back(lower(trim(line.substr(0, colon))), std::string(trim(line.substr(colon + 1))));
    return bytes;
}

// curl calls this during the transfer, so a flag set by another thread can end a request in
// progress. A nonzero return makes curl stop.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* ex = static_cast<Exchange*>(user);
    if (ex->request->cancel && ex->request->cancel->load()) {
        ex->cancelled = true;
        return 1;
    }
    return 0;
}

// Adds the certificates of the request's `ca_file` to the trust store curl has already loaded,
// so a test CA joins the system anchors instead of replacing them.
CURLcode on_ssl_context(CURL*, void* ssl_ctx, void* user) {
    const auto* ex = static_cast<const Exchange*>(user);
    FILE* file = std::fopen(ex->request->ca_file.c_str(), "rb");
    if (!file) return CURLE_SSL_CACERT_BADFILE;
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(ssl_ctx));
    int added = 0;
    // Reads one certificate after another until none can be read, so the file may hold several.
    // The store takes its own reference, and the one from PEM_read_X509 is freed here.
    while (X509* cert = PEM_read_X509(file, nullptr, nullptr, nullptr)) {
        if (X509_STORE_add_cert(store, cert) == 1) ++added;
        X509_free(cert);
    }
    std::fclose(file);
    // A file that adds no certificate fails the request instead of letting it continue with the
    // system anchors alone.
    return added > 0 ? CURLE_OK : CURLE_SSL_CACERT_BADFILE;
}

// The flags come before the code: a body over the cap reaches curl as a write error, which the
// switch would report as "transport".
std::string reason_for(CURLcode code, const Exchange& ex) {
    if (ex.cancelled) return "cancelled";
    if (ex.too_large) return "too_large";
    switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return "bad_url";
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
        return "connect";
    case CURLE_OPERATION_TIMEDOUT:
        return "timeout";
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_USE_SSL_FAILED:
        return "tls";
    case CURLE_FILESIZE_EXCEEDED:
        return "too_large";
    case CURLE_ABORTED_BY_CALLBACK:
        return "cancelled";
    default:
        return "transport";
    }
}

// Keeps nothing between calls: each send() creates and frees its own curl handle.
class CurlTransport final : public HttpTransport {
public:
    CurlTransport() { global_init(); }

    // Blocks until the exchange ends. A 404 or 500 comes back as success with its status, so
    // callers must check that themselves.
    Result<HttpResponse> send(const HttpRequest& request) override {
        static const char* const METHODS[] = {"GET", "POST", "PUT", "DELETE"};
        // These checks come before curl allocates anything, so their early returns have nothing to
        // free.
        if (std::none_of(std::begin(METHODS), std::end(METHODS), [&](const char* m) { return request.method == m; }))
            return Result<HttpResponse>::failure("bad_url");
        if (const UrlCheck check = check_url(request.url); !check.reason.empty())
            return Result<HttpResponse>::failure(check.reason);
        if (request.cancel && request.cancel->load()) return Result<HttpResponse>::failure("cancelled");

        CURL* curl = curl_easy_init();
        if (!curl) return Result<HttpResponse>::failure("transport");
        Exchange ex;
        ex.request = &request;

        curl_slist* headers = nullptr;
        for (const auto& [name, value] : request.headers)
            headers = curl_slist_append(headers, (name + ": " + value).c_str());
        // No "Expect: 100-continue" round trip before a body.
        headers = curl_slist_append(headers, "Expect:");

        // curl reads a timeout of 0 as no limit or its own default, so the value is kept at 1 ms
        // or more: 8.0 s gives 8000, and 0.0004 s would truncate to 0 but gives 1.
        const long timeout_ms = std::max(1L, static_cast<long>(request.timeout_s * 1000.0));
        // Without this curl may use signals for timeouts, which is unsuitable in a process with
        // several threads.
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        // check_url() has seen only the first URL, so redirects are not followed; a 3xx answer is
        // returned as it is.
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeout_ms);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeout_ms);
        // Loopback requests go direct even when the environment names a proxy.
        curl_easy_setopt(curl, CURLOPT_NOPROXY, "localhost,127.0.0.0/8,::1");
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        // Refuses a reply whose announced length is over the cap before its body is read; on_body
        // covers replies that announce none.
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.max_body_bytes));
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &ex);
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, &ex);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, on_progress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &ex);
        if (!request.ca_file.empty()) {
            curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, on_ssl_context);
            curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, &ex);
        }
        // The pin is an additional condition: the certificate checks set above still apply.
        if (!request.pinned_public_key.empty())
            curl_easy_setopt(curl, CURLOPT_PINNEDPUBLICKEY, request.pinned_public_key.c_str());

        if (request.method == "GET") {
            curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
        } else {
            // Setting POSTFIELDS makes curl send a POST, so PUT, or DELETE with a body, replaces
            // only the method word. A DELETE without a body skips the fields.
            if (request.method != "POST") curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
            if (request.method != "DELETE" || !request.body.empty()) {
                // The explicit size lets the body contain zero bytes. curl does not copy
                // POSTFIELDS, so request.body must stay unchanged until the transfer ends.
                curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
                curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
            }
        }

        const CURLcode code = curl_easy_perform(curl);
        long status = 0;
        // The status has to be read before the handle is cleaned up, and the header list may be
        // freed only after the transfer, because curl just points to it.
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        curl_slist_free_all(headers);
        curl_easy_cleanup(curl);

        if (code != CURLE_OK) return Result<HttpResponse>::failure(reason_for(code, ex));
        ex.response.status = static_cast<int>(status);
        return Result<HttpResponse>::success(std::move(ex.response));
    }
};

}  // namespace

// Ignores the case of the asked name and returns the first match. A missing header and an empty
// one both give an empty string.
std::string HttpResponse::header(std::string_view name) const {
    const std::string wanted = lower(name);
    for (const auto& [key, value] : headers)
        if (key == wanted) return value;
    return {};
}

// One instance serves the whole process, created on first use; initialisation of a local static is
// thread-safe.
std::shared_ptr<HttpTransport> curl_transport() {
    static const std::shared_ptr<HttpTransport> transport = std::make_shared<CurlTransport>();
    return transport;
}

// The queue's shared state: the worker thread keeps it alive until it has finished.
struct HttpQueue::State {
    // The queue and the worker share ownership of a job, so it survives while being sent even
    // after the destructor has cleared the list.
    struct Job {
        HttpRequest request;
        Done done;
        std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
        // Empty while the job waits or is in flight. Once set, the worker skips the job and poll()
        // may deliver it.
        std::optional<Result<HttpResponse>> result;
    };

    std::shared_ptr<HttpTransport> transport;
    mutable std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::shared_ptr<Job>> jobs;  // started, not yet delivered, in start order
    // Lets cancel_all() and the destructor tell the job being sent from those still waiting.
    std::shared_ptr<Job> in_flight;
    bool stopping = false;
    bool destroyed = false;  // read by poll() between completions
    std::thread worker;

    void run() {
        for (;;) {
            std::shared_ptr<Job> job;
            {
                std::unique_lock lock(mutex);
                // The condition looks for a job without a result, not for a non-empty list:
                // finished jobs stay listed until poll() and would otherwise keep the worker
                // spinning.
                wake.wait(lock, [&] {
                    if (stopping) return true;
                    return std::any_of(jobs.begin(), jobs.end(), [](const auto& j) { return !j->result; });
                });
                if (stopping) return;
                for (const auto& j : jobs)
                    if (!j->result) {
                        job = j;
                        break;
                    }
                in_flight = job;
            }
            // Runs without the lock, so start(), poll() and pending() do not wait for the network.
            Result<HttpResponse> result = job->cancel->load() ? Result<HttpResponse>::failure("cancelled")
                                                              : transport->send(job->request);
            {
                std::lock_guard lock(mutex);
                in_flight.reset();
                // A cancel that arrives after the transfer succeeded but before this lock still
                // wins. A failure keeps its own reason.
                if (job->cancel->load() && result.ok()) result = Result<HttpResponse>::failure("cancelled");
                job->result = std::move(result);
            }
            // An idle window sleeps between slow frames: the answer shows at the next one now.
            loop_wake::signal();
        }
    }
};

HttpQueue::HttpQueue(std::shared_ptr<HttpTransport> transport) : state_(std::make_shared<State>()) {
    state_->transport = std::move(transport);
    // The thread holds its own reference to the state, not to the queue object.
    state_->worker = std::thread([state = state_] { state->run(); });
}

// Drops the callbacks of undelivered jobs without calling them. The job in flight is cancelled,
// and join() waits until the transport returns, so a transport that ignores the flag delays
// destruction.
HttpQueue::~HttpQueue() {
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
        state_->destroyed = true;
        if (state_->in_flight) state_->in_flight->cancel->store(true);
        state_->jobs.clear();
    }
    state_->wake.notify_all();
    if (state_->worker.joinable()) state_->worker.join();
}

void HttpQueue::start(HttpRequest request, Done done) {
    auto job = std::make_shared<State::Job>();
    // Replaces any cancel flag the caller had set, so that cancel_all() and the destructor reach
    // this request.
    request.cancel = job->cancel;
    job->request = std::move(request);
    job->done = std::move(done);
    {
        std::lock_guard lock(state_->mutex);
        state_->jobs.push_back(std::move(job));
    }
    state_->wake.notify_all();
}

void HttpQueue::poll() {
    const std::shared_ptr<State> state = state_;  // a completion may destroy this queue
    for (;;) {
        std::shared_ptr<State::Job> job;
        {
            std::lock_guard lock(state->mutex);
            // Only the front job is considered, which keeps delivery in start order: a finished
            // second job waits until the first has its result. The destroyed flag is tested again
            // after each callback.
            if (state->destroyed || state->jobs.empty() || !state->jobs.front()->result) return;
            job = std::move(state->jobs.front());
            state->jobs.pop_front();
        }
        // Called without the lock, since the mutex is not recursive and a callback may call
        // start(), pending() or cancel_all() on this queue.
        if (job->done) job->done(std::move(*job->result));
    }
}

// Calls no callback itself; the jobs are delivered as "cancelled" by later poll() calls. A job
// that already has a result keeps it, and the one in flight gets its result from the worker.
void HttpQueue::cancel_all() {
    std::lock_guard lock(state_->mutex);
    for (const auto& job : state_->jobs) {
        job->cancel->store(true);
        if (!job->result && job != state_->in_flight) job->result = Result<HttpResponse>::failure("cancelled");
    }
}

// Counts waiting, running and finished but undelivered jobs. A job is removed before its callback
// runs, so the callback does not see itself counted.
std::size_t HttpQueue::pending() const {
    std::lock_guard lock(state_->mutex);
    return state_->jobs.size();
}

}  // namespace velkstra::net
