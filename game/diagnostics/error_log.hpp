// ErrorLog: the error log beside a running crash trace. Every error or warning the engine reports
// (from any thread) becomes one ErrorLogRecord line of "qz-crash-errors.jsonl", its texts
// redacted by `clean`, until the file reaches its byte limit; then the file is closed for good.
//
// File format: UTF-8 JSON lines ("\n"), one compact object per line with its keys in ascending
// order: `code` (text), `file` (text), `function` (text), `line` (integer), `message` (text),
// `type` (0 error, 1 warning, 2 script error, 3 shader error), `unix_s` (real, Unix seconds).
// The engine's reports carry only a level and a message: `file`, `function` and `code` are ""
// and `line` 0 for them.
//
// Invariants: the file never holds more than LIMIT_BYTES bytes; one mutex guards the file and its
// byte count for the whole of a report and for close(); after close() nothing more is written.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace velkstra::game {

class ErrorLog {
public:
    static constexpr std::uint64_t LIMIT_BYTES = 262144;
    static constexpr std::size_t CLEAN_INPUT_CHARS = 2048;
    static constexpr std::size_t CLEAN_OUTPUT_CHARS = 1024;

    struct Report {
        int type = 0;
        std::string file;
        int line = 0;
        std::string function;
        std::string code;
        std::string message;
    };

    // Opens (emptying) the file; `opened()` tells whether that worked.
    explicit ErrorLog(const std::filesystem::path& path);
    ~ErrorLog();
    ErrorLog(const ErrorLog&) = delete;
    ErrorLog& operator=(const ErrorLog&) = delete;

    bool opened() const;
    // Registers with the engine's error reporting / removes from it.
    void register_with_engine();
    void unregister();
    // One report (any thread).
    void report(const Report& report);
    void close();
    std::uint64_t bytes() const;

    // The redaction: keeps the first 2048 characters, replaces credentials (Bearer and Basic
    // authorisations; the words token, access_token, refresh_token, session_token, password,
    // authorization, secret, api_key, server_key, device_id, invitation keys with the value that
    // follows them; JWT-shaped strings), e-mail addresses and URLs by "[redacted]", then keeps
    // the first 1024 characters. Text that is not valid UTF-8 has its bad bytes replaced first.
    static std::string clean(std::string_view text);

private:
    // Shared with the engine's sink, which another thread may be running while this log goes.
    struct State {
        std::mutex mutex;
        std::FILE* file = nullptr;
        std::uint64_t bytes = 0;
        void report(const Report& report);
    };
    std::shared_ptr<State> state_;
    int sink_ = 0;
};

}  // namespace velkstra::game
