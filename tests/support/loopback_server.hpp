// A small HTTP(S) server on 127.0.0.1 for tests of the HTTP client and of the services above it:
// started by the test on a free port, stopped when the object goes. Handlers answer by path; every
// request received is logged with its method, path, headers and arrival time, so a test can count
// connections and check what was sent.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "support/test_tls.hpp"

namespace velkstra::test_support {

struct ServedRequest {
    std::string method;
    std::string path;
    std::map<std::string, std::string> headers;  // names lower-cased
    std::string body;
    std::chrono::steady_clock::time_point at;
    std::string header(const std::string& name) const;
};

struct ServedReply {
    int status = 200;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    bool chunked = false;        // send the body in chunks, without a length
    double delay_s = 0.0;        // wait before answering
};

class LoopbackServer {
public:
    using Handler = std::function<ServedReply(const ServedRequest&)>;

    // Plain http when `tls` is null; otherwise https with its server certificate.
    explicit LoopbackServer(const TestTls* tls = nullptr);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    bool running() const { return port_ > 0; }
    int port() const { return port_; }
    // "http(s)://127.0.0.1:<port><path>" (or with "localhost" as the host).
    std::string url(const std::string& path, bool localhost = false) const;
    // Any method on that path.
    void on(const std::string& path, Handler handler);
    std::vector<ServedRequest> requests() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int port_ = 0;
    bool tls_ = false;
};

}  // namespace velkstra::test_support
