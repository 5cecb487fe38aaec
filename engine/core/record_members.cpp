#include "engine/core/record_members.hpp"

#include <array>

namespace velkstra::records {
namespace {

constexpr std::size_t MAX_NUMBER_CHARS = 64;

bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool digit(char c) { return c >= '0' && c <= '9'; }

// A recursive reader over one text; every step either advances past what it read or says "not
// plain". Depth is bounded by the caller's limit, so the recursion is too.
class Reader {
public:
    Reader(std::string_view text, int max_depth) : text_(text), max_depth_(max_depth) {}

    void skip_space() {
        while (at_ < text_.size() && space(text_[at_])) ++at_;
    }
    bool done() const { return at_ == text_.size(); }
    char peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
    std::size_t at() const { return at_; }
    std::string_view slice(std::size_t from, std::size_t to) const { return text_.substr(from, to - from); }

    // A string from its opening quote; on success `at_` is past the closing one. Most of a text
    // is the Base64 inside one string: its letters are checked through a table.
    bool string() {
        static const auto plain = [] {
            std::array<bool, 256> t{};
            for (int c = 0x20; c <= 0x7F; ++c) t[static_cast<std::size_t>(c)] = c != '"' && c != '\\';
            return t;
        }();
        const char* p = text_.data() + at_ + 1;
        const char* const end = text_.data() + text_.size();
        while (end - p >= 4 && plain[static_cast<unsigned char>(p[0])] && plain[static_cast<unsigned char>(p[1])] &&
               plain[static_cast<unsigned char>(p[2])] && plain[static_cast<unsigned char>(p[3])])
            p += 4;
        while (p < end && plain[static_cast<unsigned char>(*p)]) ++p;
        // An escape, a control or non-ASCII byte, or the end of the text: not plain.
        if (p == end || *p != '"') return false;
        at_ = static_cast<std::size_t>(p - text_.data()) + 1;
        return true;
    }

    bool number() {
        const std::size_t from = at_;
        if (peek() == '-') ++at_;
        if (peek() == '0') {
            ++at_;
        } else if (digit(peek())) {
            while (digit(peek())) ++at_;
        } else {
            return false;
        }
        if (peek() == '.') {
            ++at_;
            if (!digit(peek())) return false;
            while (digit(peek())) ++at_;
        }
        // An exponent may overflow, which the general parser refuses: left to it.
        if (peek() == 'e' || peek() == 'E') return false;
        return at_ - from <= MAX_NUMBER_CHARS;
    }

    bool word(std::string_view w) {
        if (text_.substr(at_, w.size()) != w) return false;
        at_ += w.size();
        return true;
    }

    // One value; `depth` lists and maps are open around it.
    bool value(int depth) {
        switch (peek()) {
            case '"': return string();
            case '{': return object(depth + 1, nullptr);
            case '[': return array(depth + 1);
            case 't': return word("true");
            case 'f': return word("false");
            case 'n': return word("null");
            default: return number();
        }
    }

    bool array(int depth) {
        if (depth > max_depth_) return false;
        ++at_;
        skip_space();
        if (peek() == ']') {
            ++at_;
            return true;
        }
        for (;;) {
            skip_space();
            if (!value(depth)) return false;
            skip_space();
            if (peek() == ',') {
                ++at_;
                continue;
            }
            if (peek() != ']') return false;
            ++at_;
            return true;
        }
    }

    // An object from its brace; its members go into `out` when given.
    bool object(int depth, PlainMembers* out) {
        if (depth > max_depth_) return false;
        ++at_;
        skip_space();
        if (peek() == '}') {
            ++at_;
            return true;
        }
        for (;;) {
            skip_space();
            if (peek() != '"') return false;
            const std::size_t key_from = at_ + 1;
            if (!string()) return false;
            const std::size_t key_to = at_ - 1;
            skip_space();
            if (peek() != ':') return false;
            ++at_;
            skip_space();
            const std::size_t value_from = at_;
            if (!value(depth)) return false;
            if (out) {
                if (out->count == PlainMembers::MAX_MEMBERS) return false;
                out->members[out->count++] = {slice(key_from, key_to), slice(value_from, at_)};
            }
            skip_space();
            if (peek() == ',') {
                ++at_;
                continue;
            }
            if (peek() != '}') return false;
            ++at_;
            return true;
        }
    }

private:
    std::string_view text_;
    std::size_t at_ = 0;
    int max_depth_;
};

}  // namespace

std::string_view PlainMembers::find(std::string_view key) const {
    for (std::size_t i = count; i-- > 0;)
        if (members[i].key == key) return members[i].value;
    return {};
}

bool plain_members(std::string_view text, int max_depth, PlainMembers& out) {
    out.count = 0;
    Reader reader(text, max_depth);
    reader.skip_space();
    if (reader.peek() != '{' || !reader.object(1, &out)) return false;
    reader.skip_space();
    return reader.done();
}

std::string_view plain_string(std::string_view value) {
    if (value.size() < 2 || value.front() != '"') return {};
    return value.substr(1, value.size() - 2);
}

}  // namespace velkstra::records
