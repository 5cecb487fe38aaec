#include "game/room/online_endpoint.hpp"

namespace velkstra::game::online_endpoint {

namespace {
bool segment(std::string_view s) {
    if (s.empty() || s.size() > 128) return false;
    for (char c : s) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}
}  // namespace

bool parse_endpoint(std::string_view endpoint) {
    if (endpoint.substr(0, MATCH_PATH.size()) != MATCH_PATH) return false;
    const std::string_view rest = endpoint.substr(MATCH_PATH.size());
    const auto slash = rest.find('/');
    if (slash == std::string_view::npos) return false;
    return segment(rest.substr(0, slash)) && segment(rest.substr(slash + 1));
}

}  // namespace velkstra::game::online_endpoint
