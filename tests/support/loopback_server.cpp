#include "support/loopback_server.hpp"

#include <httplib.h>
#include <openssl/bio.h>
#include <openssl/pem.h>

#include <algorithm>
#include <cctype>
#include <thread>

namespace velkstra::test_support {

std::string ServedRequest::header(const std::string& name) const {
    std::string key = name;
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    const auto it = headers.find(key);
    return it == headers.end() ? std::string() : it->second;
}

struct LoopbackServer::Impl {
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    mutable std::mutex mutex;
    std::map<std::string, Handler> handlers;
    std::vector<ServedRequest> log;

    void serve(const httplib::Request& in, httplib::Response& out) {
        ServedRequest req;
        req.method = in.method;
        req.path = in.path;
        req.body = in.body;
        req.at = std::chrono::steady_clock::now();
        for (const auto& [name, value] : in.headers) {
            std::string key = name;
            std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return char(std::tolower(c)); });
            req.headers[key] = value;
        }
        Handler handler;
        {
            std::lock_guard lock(mutex);
            log.push_back(req);
            const auto it = handlers.find(in.path);
            if (it != handlers.end()) handler = it->second;
        }
        if (!handler) {
            out.status = 404;
            return;
        }
        const ServedReply reply = handler(req);
        if (reply.delay_s > 0) std::this_thread::sleep_for(std::chrono::duration<double>(reply.delay_s));
        out.status = reply.status;
        for (const auto& [name, value] : reply.headers) out.set_header(name, value);
        std::string content_type = "application/json";
        for (const auto& [name, value] : reply.headers)
            if (name == "Content-Type") content_type = value;
        if (reply.chunked) {
            auto body = std::make_shared<std::string>(reply.body);
            out.set_chunked_content_provider(content_type, [body](std::size_t offset, httplib::DataSink& sink) {
                if (offset >= body->size()) {
                    sink.done();
                    return true;
                }
                const std::size_t n = std::min<std::size_t>(4096, body->size() - offset);
                return sink.write(body->data() + offset, n);
            });
        } else {
            out.set_content(reply.body, content_type);
        }
    }
};

namespace {

X509* read_cert(const std::string& pem) {
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    return cert;
}

EVP_PKEY* read_key(const std::string& pem) {
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    EVP_PKEY* key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    return key;
}

}  // namespace

LoopbackServer::LoopbackServer(const TestTls* tls) : impl_(std::make_unique<Impl>()), tls_(tls != nullptr) {
    if (tls) {
        X509* cert = read_cert(tls->server_cert_pem);
        EVP_PKEY* key = read_key(tls->server_key_pem);
        if (!cert || !key) return;
        impl_->server = std::make_unique<httplib::SSLServer>(cert, key);
        X509_free(cert);
        EVP_PKEY_free(key);
    } else {
        impl_->server = std::make_unique<httplib::Server>();
    }
    if (!impl_->server->is_valid()) return;
    Impl* impl = impl_.get();
    const auto route = [impl](const httplib::Request& in, httplib::Response& out) { impl->serve(in, out); };
    impl_->server->Get(".*", route);
    impl_->server->Post(".*", route);
    impl_->server->Put(".*", route);
    impl_->server->Delete(".*", route);
    const int port = impl_->server->bind_to_any_port("127.0.0.1");
    if (port <= 0) return;
    impl_->thread = std::thread([impl] { impl->server->listen_after_bind(); });
    for (int i = 0; i < 500 && !impl_->server->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    port_ = port;
}

LoopbackServer::~LoopbackServer() {
    if (impl_->server) impl_->server->stop();
    if (impl_->thread.joinable()) impl_->thread.join();
}

std::string LoopbackServer::url(const std::string& path, bool localhost) const {
    return std::string(tls_ ? "https://" : "http://") + (localhost ? "localhost" : "127.0.0.1") + ":" +
           std::to_string(port_) + path;
}

void LoopbackServer::on(const std::string& path, Handler handler) {
    std::lock_guard lock(impl_->mutex);
    impl_->handlers[path] = std::move(handler);
}

std::vector<ServedRequest> LoopbackServer::requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->log;
}

}  // namespace velkstra::test_support
