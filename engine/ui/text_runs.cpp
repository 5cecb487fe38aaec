#include "engine/ui/text_runs.hpp"

#include <hb.h>

#include <algorithm>

namespace velkstra::text_runs {
namespace {

// Bidi classes, as far as this pass tells them apart.
enum class Kind : std::uint8_t {
    L,    // left-to-right letter
    R,    // right-to-left letter
    AL,   // Arabic-script letter: digits after it are Arabic numbers
    EN,   // European digit
    AN,   // Arabic-Indic digit
    CS,   // separator inside a number
    N,    // neutral
    NSM,  // mark: takes the class of what it follows
};

hb_script_t script_of(char32_t c) { return hb_unicode_script(hb_unicode_funcs_get_default(), c); }

bool rtl_script(hb_script_t s) { return hb_script_get_horizontal_direction(s) == HB_DIRECTION_RTL; }

Kind kind_of(char32_t c, hb_script_t s) {
    if (c >= '0' && c <= '9') return Kind::EN;
    if (c >= 0x06F0 && c <= 0x06F9) return Kind::EN;  // Persian digits count as European ones
    if ((c >= 0x0660 && c <= 0x0669) || c == 0x066B || c == 0x066C) return Kind::AN;
    if (c == '.' || c == ',' || c == ':' || c == '/') return Kind::CS;
    if (c == 0x200E) return Kind::L;   // left-to-right mark
    if (c == 0x200F) return Kind::R;   // right-to-left mark
    if (c == 0x061C) return Kind::AL;  // Arabic letter mark
    if (s == HB_SCRIPT_INHERITED) return Kind::NSM;
    if (s == HB_SCRIPT_COMMON) return Kind::N;
    if (rtl_script(s))
        return s == HB_SCRIPT_ARABIC || s == HB_SCRIPT_SYRIAC || s == HB_SCRIPT_THAANA ? Kind::AL : Kind::R;
    return Kind::L;  // letters of other scripts, and unassigned or private-use code points
}

bool strong(Kind k) { return k == Kind::L || k == Kind::R || k == Kind::AL; }

// Numbers count as right-to-left when neutrals between them and letters are resolved.
Kind as_strong(Kind k) { return k == Kind::EN || k == Kind::AN ? Kind::R : k; }

std::vector<int> levels_of(const std::vector<Kind>& given) {
    std::vector<Kind> k = given;
    const std::size_t n = k.size();
    const auto first_strong = std::find_if(k.begin(), k.end(), strong);
    const bool base_rtl = first_strong != k.end() && *first_strong != Kind::L;
    const Kind sos = base_rtl ? Kind::R : Kind::L;

    // Marks follow their base.
    for (std::size_t i = 0; i < n; ++i)
        if (k[i] == Kind::NSM) k[i] = i == 0 ? sos : k[i - 1];
    // Digits after an Arabic letter are an Arabic number; then Arabic letters are plain
    // right-to-left ones.
    Kind last_strong = sos;
    for (std::size_t i = 0; i < n; ++i) {
        if (strong(k[i])) last_strong = k[i];
        else if (k[i] == Kind::EN && last_strong == Kind::AL) k[i] = Kind::AN;
    }
    for (Kind& c : k)
        if (c == Kind::AL) c = Kind::R;
    // One separator between two digits of a kind belongs to the number.
    for (std::size_t i = 1; i + 1 < n; ++i)
        if (k[i] == Kind::CS && k[i - 1] == k[i + 1] && (k[i - 1] == Kind::EN || k[i - 1] == Kind::AN)) k[i] = k[i - 1];
    for (Kind& c : k)
        if (c == Kind::CS) c = Kind::N;
    // Digits in left-to-right text are plain left-to-right.
    last_strong = sos;
    for (std::size_t i = 0; i < n; ++i) {
        if (strong(k[i])) last_strong = k[i];
        else if (k[i] == Kind::EN && last_strong == Kind::L) k[i] = Kind::L;
    }
    // Neutrals take the direction both sides agree on, else the line's.
    for (std::size_t i = 0; i < n;) {
        if (k[i] != Kind::N) { ++i; continue; }
        std::size_t j = i;
        while (j < n && k[j] == Kind::N) ++j;
        const Kind before = i == 0 ? sos : as_strong(k[i - 1]);
        const Kind after = j == n ? sos : as_strong(k[j]);
        const Kind resolved = before == after ? before : sos;
        std::fill(k.begin() + static_cast<std::ptrdiff_t>(i), k.begin() + static_cast<std::ptrdiff_t>(j), resolved);
        i = j;
    }
    std::vector<int> levels(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (!base_rtl) levels[i] = k[i] == Kind::L ? 0 : k[i] == Kind::R ? 1 : 2;
        else levels[i] = k[i] == Kind::R ? 1 : 2;
    }
    return levels;
}

// Common and inherited characters take the script before them; those at the start take the
// first real script after them.
std::vector<hb_script_t> resolved_scripts(const std::vector<hb_script_t>& given) {
    std::vector<hb_script_t> s = given;
    auto real = [](hb_script_t v) { return v != HB_SCRIPT_COMMON && v != HB_SCRIPT_INHERITED && v != HB_SCRIPT_UNKNOWN; };
    const auto first = std::find_if(s.begin(), s.end(), real);
    hb_script_t current = first == s.end() ? HB_SCRIPT_COMMON : *first;
    for (hb_script_t& v : s) {
        if (real(v)) current = v;
        else if (v != HB_SCRIPT_UNKNOWN) v = current;
    }
    return s;
}

}  // namespace

bool has_rtl(const std::vector<utf8::CodePoint>& cps) {
    for (const utf8::CodePoint& cp : cps) {
        if (cp.value < 0x0590) continue;
        if (cp.value == 0x200F || cp.value == 0x061C || rtl_script(script_of(cp.value))) return true;
    }
    return false;
}

std::vector<Run> itemize(const std::vector<utf8::CodePoint>& cps, const std::vector<int>& faces) {
    const std::size_t n = std::min(cps.size(), faces.size());
    std::vector<hb_script_t> scripts(n);
    std::vector<Kind> kinds(n);
    for (std::size_t i = 0; i < n; ++i) {
        scripts[i] = script_of(cps[i].value);
        kinds[i] = kind_of(cps[i].value, scripts[i]);
    }
    const std::vector<int> levels = levels_of(kinds);
    scripts = resolved_scripts(scripts);

    std::vector<Run> runs;
    for (std::size_t i = 0; i < n;) {
        std::size_t j = i + 1;
        while (j < n && faces[j] == faces[i] && scripts[j] == scripts[i] && levels[j] == levels[i]) ++j;
        runs.push_back(Run{i, j, faces[i], static_cast<std::uint32_t>(scripts[i]), (levels[i] & 1) != 0, levels[i]});
        i = j;
    }

    // Visual order: from the highest level down to the lowest odd one, reverse every stretch of
    // runs at that level or above.
    int highest = 0, lowest = 2;
    for (const Run& r : runs) {
        highest = std::max(highest, r.level);
        lowest = std::min(lowest, r.level);
    }
    const int lowest_odd = lowest | 1;
    for (int level = highest; level >= lowest_odd; --level) {
        for (std::size_t i = 0; i < runs.size();) {
            if (runs[i].level < level) { ++i; continue; }
            std::size_t j = i;
            while (j < runs.size() && runs[j].level >= level) ++j;
            std::reverse(runs.begin() + static_cast<std::ptrdiff_t>(i), runs.begin() + static_cast<std::ptrdiff_t>(j));
            i = j;
        }
    }
    return runs;
}

}  // namespace velkstra::text_runs
