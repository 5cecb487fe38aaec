/*
 * Turns loosely typed record values into numbers, and times into text and back. Bad input yields
 * nullopt, false, zero or the caller's fallback, so callers need no checks of their own before
 * asking. `parse_iso` reads as UTC what `local_iso` writes in local time, so a round trip shifts
 * by the zone offset.
 */
#include "game/core/numbers.hpp"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "engine/core/clock.hpp"

namespace velkstra::game::numbers {

std::optional<double> finite(const Record& v) {
    if (!v.is_number()) return std::nullopt;
    const double d = v.get<double>();
    if (!std::isfinite(d)) return std::nullopt;
    return d;
}

bool non_negative(const Record& v) {
    const auto d = finite(v);
    return d && *d >= 0.0;
}

std::optional<std::int64_t> whole(const Record& v) { return records::as_integer(v); }

double non_negative_or_zero(const Record& v, double cap) {
    const auto d = finite(v);
    if (!d || *d < 0.0) return 0.0;
    return std::min(*d, cap);
}

std::int64_t count_or(const Record& v, std::int64_t fallback) {
    if (!v.is_number()) return fallback;
    const double x = v.get<double>();
    // Values out of range are refused, not clamped: 5.0 gives 5, while 5.5 and -1 give the
    // fallback.
    if (!std::isfinite(x) || x < 0 || x > 1e12 || std::trunc(x) != x) return fallback;
    return static_cast<std::int64_t>(x);
}

std::int64_t int_or(const Record& v, std::int64_t fallback) {
    // Tried first because a double loses exact integers above 2^53; fractions then truncate toward
    // zero, -2.7 to -2.
    if (const auto i = whole(v)) return *i;
    const auto d = finite(v);
    // 2^63 is about 9.223e18, so this bound keeps the cast defined.
    if (!d || std::abs(*d) >= 9.2e18) return fallback;
    return static_cast<std::int64_t>(*d);
}

double rounded(double value, double unit) {
    if (!std::isfinite(value)) return 0.0;
    // Dividing by the whole inverse gives the double nearest the decimal (no 378.09000000000003).
    const double inverse = std::round(1.0 / unit);
    return std::round(value * inverse) / inverse;
}

std::string local_iso(double unix_seconds) {
    // Floor, not truncation, keeps times before 1970 in their own second: -0.5 becomes -1.
    const std::time_t t = static_cast<std::time_t>(std::floor(unix_seconds));
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

std::string now_local_iso() { return local_iso(clock::unix_time()); }

std::optional<std::int64_t> parse_iso(std::string_view s) {
    // The length test comes first, as the indexing here and in `digits` relies on it.
    if (s.size() != 19 || s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' || s[16] != ':') return std::nullopt;
    auto digits = [&](std::size_t at, std::size_t n) -> std::optional<int> {
        int v = 0;
        for (std::size_t i = at; i < at + n; ++i) {
            if (s[i] < '0' || s[i] > '9') return std::nullopt;
            v = v * 10 + (s[i] - '0');
        }
        return v;
    };
    const auto y = digits(0, 4), mo = digits(5, 2), d = digits(8, 2), h = digits(11, 2), mi = digits(14, 2),
               se = digits(17, 2);
    if (!y || !mo || !d || !h || !mi || !se) return std::nullopt;
    if (*y < 1 || *mo < 1 || *mo > 12 || *d < 1 || *d > 31 || *h > 23 || *mi > 59 || *se > 60) return std::nullopt;
    // Days from the civil date (proleptic Gregorian), so no platform time_t limits apply.
    const int yy = *y - (*mo <= 2 ? 1 : 0);
    const int era = (yy >= 0 ? yy : yy - 399) / 400;
    const int yoe = yy - era * 400;
    const int mp = (*mo + 9) % 12;
    const int doy = (153 * mp + 2) / 5 + *d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 1970-01-01 gives era 4 and doe 135080, and 584388 + 135080 - 719468 = 0.
    const std::int64_t days = static_cast<std::int64_t>(era) * 146097 + doe - 719468;
    return days * 86400 + *h * 3600 + *mi * 60 + *se;
}

}  // namespace velkstra::game::numbers
