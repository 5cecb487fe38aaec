// The shared status set: what an operation that can fail answers. Success is `Status::Ok`;
// every other value names the kind of failure so callers can pick the sentence they show.
#pragma once

#include <string_view>

namespace velkstra::game {

enum class Status {
    Ok,
    Failed,
    Unavailable,
    Unauthorized,
    InvalidParameter,
    InvalidData,
    DoesNotExist,
    AlreadyExists,
    Busy,
    CantOpen,
    CantCreate,
    CantRead,
    CantWrite,
    FileCorrupt,
};

constexpr bool ok(Status s) { return s == Status::Ok; }

// A snake_case word for logs and reports ("ok", "cant_read", ...).
std::string_view status_word(Status s);

}  // namespace velkstra::game
