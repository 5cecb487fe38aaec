/*
 * Turns each report into one redacted JSON line and appends it to a size-limited file. Reports
 * arrive through the engine's log sink or by a direct call, and both paths end in State::report,
 * which holds the state's mutex while it cleans, measures, writes and flushes. A null file is the
 * shared sign that nothing more can be written, whether opening failed, the limit was reached or
 * the log was closed.
 */
#include "game/diagnostics/error_log.hpp"

#include <mutex>
#include <vector>

#include "engine/core/clock.hpp"
#include "engine/core/log.hpp"
#include "engine/core/record.hpp"
#include "engine/core/regex.hpp"
#include "engine/core/utf8.hpp"

namespace velkstra::game {
namespace {

// In order: each later pattern sees the replacements of the earlier ones, so "authorization:
// Bearer x" first loses "Bearer x", then the word with its colon and that replacement.
const std::vector<Regex>& patterns() {
    static const std::vector<Regex> compiled = [] {
        const char* sources[] = {
            R"((?i)Bearer\s+[^\s"']+)",
            R"((?i)authorization["'\s:=]+Basic\s+[A-Za-z0-9+/]+={0,2})",
            R"((?i)(?:access_token|refresh_token|session_token|token|password|authorization|secret|api_key|server_key|device_id|invitation(?:_key|_secret|_code)?)["'\s:=]+[^\s,}]+)",
            R"(\beyJ[A-Za-z0-9_-]*\.[A-Za-z0-9_-]+\.[A-Za-z0-9_-]*)",
            R"([\w.+-]+@[\w.-]+\.[A-Za-z]{2,})",
            R"(https?://[^\s"']+)",
        };
        std::vector<Regex> out;
        for (const char* source : sources) {
            Result<Regex> r = Regex::compile(source);
            if (r.ok()) out.push_back(r.value());
        }
        return out;
    }();
    return compiled;
}

// Copies the text between matches and puts the marker in place of each one. In "id Bearer abc ok"
// the match spans 3 to 13, so "id " is copied, the marker added, and " ok" follows from position
// 13. Empty matches are skipped, since they would insert a marker without removing anything.
std::string replace_all(const Regex& regex, const std::string& text) {
    std::string out;
    std::size_t at = 0;
    for (const Regex::Match& m : regex.search_all(text)) {
        if (m.end == m.begin) continue;
        out.append(text, at, m.begin - at);
        out += "[redacted]";
        at = m.end;
    }
    out.append(text, at, std::string::npos);
    return out;
}

// Bad bytes become U+FFFD, so the patterns (which match only well-formed text) still apply.
std::string well_formed(std::string_view text) {
    if (utf8::valid(text)) return std::string(text);
    std::string out;
    for (const utf8::CodePoint& c : utf8::decode(text)) out += utf8::encode(c.value);
    return out;
}

}  // namespace

ErrorLog::ErrorLog(const std::filesystem::path& path) : state_(std::make_shared<State>()) {
    state_->file = std::fopen(path.string().c_str(), "wb");
}

// Unregistering comes first so that no new engine reports are directed here; one already under way
// finds a null file after the close and returns.
ErrorLog::~ErrorLog() {
    unregister();
    close();
}

bool ErrorLog::opened() const {
    std::lock_guard lock(state_->mutex);
    return state_->file != nullptr;
}

void ErrorLog::register_with_engine() {
    if (sink_ != 0) return;
    // The sink captures its own shared pointer to the state and not `this`, so a call still
    // running keeps the mutex and byte count alive after the log is destroyed.
    sink_ = log::add_sink([state = state_](log::Level level, std::string_view text) {
        Report r;
        r.type = level == log::Level::Warning ? 1 : 0;
        r.message = std::string(text);
        state->report(r);
    });
}

void ErrorLog::unregister() {
    if (sink_ == 0) return;
    log::remove_sink(sink_);
    sink_ = 0;
}

void ErrorLog::report(const Report& report) { state_->report(report); }

void ErrorLog::State::report(const Report& report) {
    // Held across the calls to clean, which takes the patterns mutex second; clean never takes
    // this one, so the two cannot deadlock.
    std::lock_guard lock(mutex);
    if (!file) return;
    Record record = Record::object();
    record["code"] = clean(report.code);
    record["file"] = clean(report.file);
    record["function"] = clean(report.function);
    record["line"] = report.line;
    record["message"] = clean(report.message);
    record["type"] = report.type;
    record["unix_s"] = clock::unix_time();
    const std::string line = records::canonical_json(record) + "\n";
    // Checked before writing, so no line is cut at the limit: at 262000 bytes a 144-byte line
    // still fits, while a 145-byte line closes the file.
    if (bytes + line.size() > LIMIT_BYTES) {
        // Full: the log ends here for this trace, however small a later report would be.
        std::fclose(file);
        file = nullptr;
        return;
    }
    if (std::fwrite(line.data(), 1, line.size(), file) == line.size() && std::fflush(file) == 0) bytes += line.size();
}

void ErrorLog::close() {
    std::lock_guard lock(state_->mutex);
    if (state_->file) std::fclose(state_->file);
    state_->file = nullptr;
}

std::uint64_t ErrorLog::bytes() const {
    std::lock_guard lock(state_->mutex);
    return state_->bytes;
}

std::string ErrorLog::clean(std::string_view text) {
    // The compiled patterns keep their match data: one caller at a time, whatever its thread.
    static std::mutex patterns_mutex;
    std::lock_guard lock(patterns_mutex);
    std::string out = utf8::prefix(well_formed(text), CLEAN_INPUT_CHARS);
    for (const Regex& regex : patterns()) out = replace_all(regex, out);
    return utf8::prefix(out, CLEAN_OUTPUT_CHARS);
}

}  // namespace velkstra::game
