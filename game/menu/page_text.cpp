/*
 * Both public fillers turn their values into strings and hand them to one scanner, which looks for
 * a single marker letter per call.
 */
#include "game/menu/page_text.hpp"

#include <vector>

#include "engine/core/translation.hpp"

namespace velkstra::game::page_text {

namespace {
// With kind 'd', "%d / %d %%" and the values 2 and 3 give "2 / 3 %". A "%s" in that call, or a %
// at the very end, is copied as it stands.
std::string fill(std::string_view pattern, char kind, const std::vector<std::string>& values) {
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size()) {
            if (pattern[i + 1] == '%') {
                out += '%';
                ++i;
                continue;
            }
            if (pattern[i + 1] == kind) {
                // A marker with no value left is dropped, and spare values are ignored.
                if (next < values.size()) out += values[next++];
                ++i;
                continue;
            }
        }
        out += pattern[i];
    }
    return out;
}
}  // namespace

std::string ints(std::string_view pattern, std::initializer_list<long long> values) {
    std::vector<std::string> v;
    for (long long n : values) v.push_back(std::to_string(n));
    return fill(pattern, 'd', v);
}

std::string texts(std::string_view pattern, std::initializer_list<std::string_view> values) {
    std::vector<std::string> v;
    for (std::string_view t : values) v.emplace_back(t);
    return fill(pattern, 's', v);
}

std::string tr_ints(std::string_view french, std::initializer_list<long long> values) {
    return ints(translation::translate(std::string(french)), values);
}

}  // namespace velkstra::game::page_text
