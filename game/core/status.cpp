/*
 * Maps each Status to a string literal, so the returned view stays valid for the whole run.
 */
#include "game/core/status.hpp"

namespace velkstra::game {

std::string_view status_word(Status s) {
    switch (s) {
        case Status::Ok: return "ok";
        case Status::Failed: return "failed";
        case Status::Unavailable: return "unavailable";
        case Status::Unauthorized: return "unauthorized";
        case Status::InvalidParameter: return "invalid_parameter";
        case Status::InvalidData: return "invalid_data";
        case Status::DoesNotExist: return "does_not_exist";
        case Status::AlreadyExists: return "already_exists";
        case Status::Busy: return "busy";
        case Status::CantOpen: return "cant_open";
        case Status::CantCreate: return "cant_create";
        case Status::CantRead: return "cant_read";
        case Status::CantWrite: return "cant_write";
        case Status::FileCorrupt: return "file_corrupt";
    }
    // Reached by a value that matches no enumerator, such as one cast from an integer; it then
    // reads the same as Status::Failed.
    return "failed";
}

}  // namespace velkstra::game
