/*
 * Builds the endpoint text of a private room and takes it apart again. invitation_endpoint and
 * parse_endpoint both start from match_path(), so the prefix that is written is the one that is
 * looked for. The switch is a single variable for the whole process.
 */
#include "game/room/online_endpoint.hpp"

#include "game/account/online_config.hpp"

namespace velkstra::game::online_endpoint {

namespace {
bool switch_on = ONLINE_ENABLED;
}  // namespace

bool enabled() { return switch_on; }

// The value found here is put back at destruction, so nested instances must end in reverse order
// of their creation.
EnabledForTest::EnabledForTest(bool value) : previous(switch_on) { switch_on = value; }
EnabledForTest::~EnabledForTest() { switch_on = previous; }

online_config::Route route() {
    return online_config::loopback_route("--qz-private-local=").value_or(online_config::Route{online_config::public_host(), 443, "https", "wss"});
}

std::string endpoint() { return "wss://" + online_config::public_host(); }

std::string match_path() { return endpoint() + "/qz-match/"; }

bool valid_id(std::string_view value, std::size_t max_length) {
    if (value.empty() || value.size() > max_length) return false;
    for (const char c : value) {
        // ASCII ranges keep the test independent of the locale, and a byte of an accented letter
        // fails it.
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

Record parse_endpoint(std::string_view value) {
    const std::string path = match_path();
    if (!value.starts_with(path)) return Record::object();
    const std::string_view rest = value.substr(path.size());
    const auto slash = rest.find('/');
    if (slash == std::string_view::npos) return Record::object();
    // The cut is at the first slash: "m1/s1" gives "m1" and "s1", while "m1/" leaves an empty
    // session, which valid_id refuses.
    const std::string_view match = rest.substr(0, slash), session = rest.substr(slash + 1);
    // A second slash (a trailing one included) makes a third piece: not an endpoint.
    if (!valid_id(match, MATCH_ID_MAX) || !valid_id(session, HOST_SESSION_MAX)) return Record::object();
    return Record{{"match_id", std::string(match)}, {"host_session", std::string(session)}};
}

std::string invitation_endpoint(std::string_view match_id, std::string_view host_session) {
    return match_path() + std::string(match_id) + "/" + std::string(host_session);
}

}  // namespace velkstra::game::online_endpoint
