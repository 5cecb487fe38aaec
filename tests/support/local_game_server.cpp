#include "support/local_game_server.hpp"
#include "program_paths.hpp"

#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace velkstra::test_support {

namespace {

std::string server_script() { return std::string(VELKSTRA_TEST_FIXTURES) + "/../tools/game_server/server.py"; }

}  // namespace

// The engine's own transport: plain http is accepted towards loopback.
std::shared_ptr<net::HttpTransport> loopback_transport() { return net::curl_transport(); }

LocalGameServer::LocalGameServer() {
    int out[2], in[2];
    if (pipe(out) != 0) return;
    if (pipe(in) != 0) return;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        close(in[1]);
        close(out[0]);
        const auto script = server_script();
        execlp("python3", "python3", script.c_str(), "--port", "0", "--stdin-lifeline", "--server-key", SERVER_KEY,
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    pid_ = pid;
    lifeline_ = in[1];
    // Wait at most 10 s for "LISTENING <port>".
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd p{out[0], POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        char buf[128];
        const auto n = read(out[0], buf, sizeof buf);
        if (n <= 0) break;
        line.append(buf, static_cast<std::size_t>(n));
    }
    close(out[0]);
    if (line.rfind("LISTENING ", 0) == 0) port_ = std::atoi(line.c_str() + 10);
    if (port_ <= 0) stop();
}

LocalGameServer::~LocalGameServer() { stop(); }

void LocalGameServer::stop() {
    if (lifeline_ >= 0) close(lifeline_);
    lifeline_ = -1;
    if (pid_ > 0) {
        // Closing stdin stops it; a server that does not stop within 3 s is killed.
        for (int i = 0; i < 30; ++i) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    pid_ = -1;
    port_ = 0;
}

bool LocalGameServer::control(const Record& body) {
    if (!running()) return false;
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(5, 0);
    const auto r = client.Post("/__control", body.dump(), "application/json");
    return r && r->status == 200;
}

Record LocalGameServer::control_reply(const Record& body) {
    if (!running()) return Record::object();
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(5, 0);
    const auto r = client.Post("/__control", body.dump(), "application/json");
    if (!r || r->status != 200) return Record::object();
    const Record answer = Record::parse(r->body, nullptr, false);
    return answer.is_object() ? answer : Record::object();
}

Record LocalGameServer::log() {
    if (!running()) return Record::array();
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(5, 0);
    const auto r = client.Get("/__log");
    if (!r || r->status != 200) return Record::array();
    return Record::parse(r->body, nullptr, false);
}

Record LocalGameServer::state() {
    if (!running()) return Record::object();
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(5, 0);
    const auto r = client.Get("/__state");
    if (!r || r->status != 200) return Record::object();
    return Record::parse(r->body, nullptr, false);
}

Record LocalGameServer::requests(const std::string& prefix) {
    Record out = Record::array();
    for (const auto& row : log())
        if (row.value("path", std::string()).rfind(prefix, 0) == 0) out.push_back(row);
    return out;
}

}  // namespace velkstra::test_support
