// Interim body of the HTTP seam until the libcurl implementation lands: the worker queue follows
// the header's contract (one worker, completions delivered in start order by poll(), nothing
// called after destruction); `curl_transport()` answers every request with "transport", so the
// program has no network of its own yet. This file goes when the libcurl transport arrives.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "engine/net/http.hpp"

namespace velkstra::net {

std::string HttpResponse::header(std::string_view name) const {
    auto lower = [](std::string_view s) {
        std::string out(s);
        for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return out;
    };
    const auto wanted = lower(name);
    for (const auto& [k, v] : headers)
        if (lower(k) == wanted) return v;
    return {};
}

struct HttpQueue::State {
    std::shared_ptr<HttpTransport> transport;
    std::mutex mutex;
    std::condition_variable wake;
    struct Job {
        HttpRequest request;
        Done done;
        std::optional<Result<HttpResponse>> result;
    };
    std::deque<std::shared_ptr<Job>> jobs;  // in start order, delivered from the front
    std::size_t next = 0;                   // first job not yet sent
    bool stopping = false;
    std::thread worker;
};

HttpQueue::HttpQueue(std::shared_ptr<HttpTransport> transport) : state_(std::make_shared<State>()) {
    state_->transport = std::move(transport);
    auto s = state_;
    s->worker = std::thread([s] {
        std::unique_lock lock(s->mutex);
        for (;;) {
            s->wake.wait(lock, [&] { return s->stopping || s->next < s->jobs.size(); });
            if (s->stopping) return;
            auto job = s->jobs[s->next];
            lock.unlock();
            auto result = s->transport ? s->transport->send(job->request) : Result<HttpResponse>::failure("transport");
            lock.lock();
            job->result.emplace(std::move(result));
            ++s->next;
        }
    });
}

HttpQueue::~HttpQueue() {
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
    }
    state_->wake.notify_all();
    state_->worker.join();
}

void HttpQueue::start(HttpRequest request, Done done) {
    {
        std::lock_guard lock(state_->mutex);
        state_->jobs.push_back(std::make_shared<State::Job>(State::Job{std::move(request), std::move(done), std::nullopt}));
    }
    state_->wake.notify_all();
}

void HttpQueue::poll() {
    for (;;) {
        std::shared_ptr<State::Job> job;
        {
            std::lock_guard lock(state_->mutex);
            if (state_->jobs.empty() || !state_->jobs.front()->result) return;
            job = state_->jobs.front();
            state_->jobs.pop_front();
            --state_->next;
        }
        if (job->done) job->done(std::move(*job->result));
    }
}

std::size_t HttpQueue::pending() const {
    std::lock_guard lock(state_->mutex);
    return state_->jobs.size();
}

namespace {
class NoTransport final : public HttpTransport {
public:
    Result<HttpResponse> send(const HttpRequest&) override { return Result<HttpResponse>::failure("transport"); }
};
}  // namespace

std::shared_ptr<HttpTransport> curl_transport() { return std::make_shared<NoTransport>(); }

}  // namespace velkstra::net
