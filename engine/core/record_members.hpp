// The members of a JSON object read in place, without building its value: for the hot texts of
// a fixed, machine-written form (a relay's envelope, a frame around a payload) of which a reader
// wants a few members, some of them large (Base64 text) or handed on as text.
//
// Only the plain form is read: a text `parse_json` accepts whose strings are printable ASCII
// without escapes and whose numbers carry no exponent and are at most 64 characters long.
// Anything else (an escape, a byte above 0x7F, a control byte, an exponent, a byte-order mark,
// malformed or truncated text, nesting deeper than the limit) is "not plain": the caller reads
// that text with `parse_json`, which decides. A plain text therefore means the same here and
// there, member for member; a key written twice gives its last value, as `parse_json` keeps.
#pragma once

#include <cstddef>
#include <string_view>

namespace velkstra::records {

struct PlainMembers {
    static constexpr std::size_t MAX_MEMBERS = 16;
    struct Member {
        std::string_view key;    // the key's characters (no quotes; plain keys need no unescaping)
        std::string_view value;  // the value's own text, as written
    };
    Member members[MAX_MEMBERS];
    std::size_t count = 0;

    /// The text of the member `key`'s value (its last occurrence), or empty when there is none.
    std::string_view find(std::string_view key) const;
};

// Whether `text` is a plain JSON object of at most MAX_MEMBERS members nested no deeper than
// `max_depth` lists and maps (the object itself counting one); its members go into `out`.
bool plain_members(std::string_view text, int max_depth, PlainMembers& out);

// A plain value's text as a string's characters: `value` without its quotes when it is a string,
// else empty (as `get_text` reads a member that is not a text).
std::string_view plain_string(std::string_view value);

}  // namespace velkstra::records
