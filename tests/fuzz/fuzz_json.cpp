// The JSON reader and its typed readers on any bytes: no crash, no undefined behaviour, and the
// readers' fallbacks hold for every value kind.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/core/record.hpp"

using namespace velkstra;

namespace {
void read_all(const Record& r) {
    if (!r.is_object()) return;
    for (auto it = r.begin(); it != r.end(); ++it) {
        const std::string& k = it.key();
        (void)records::get_bool(r, k);
        (void)records::get_int(r, k, -1);
        const double d = records::get_real(r, k, 0.5);
        if (!std::isfinite(d)) std::abort();
        (void)records::get_text(r, k, "x");
        (void)records::get_list(r, k);
        (void)records::get_record(r, k);
        (void)records::get_int_clamped(r, k, 0, -10, 10);
        (void)records::get_real_clamped(r, k, 0, -1.0, 1.0);
        (void)records::as_integer(*it);
        read_all(*it);
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto parsed = records::parse_json(text);
    if (!parsed) return 0;
    read_all(*parsed);
    Record copy = *parsed;  // copies recurse: the nesting cap keeps them shallow
    (void)records::to_json(copy);
    return 0;
}
