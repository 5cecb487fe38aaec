// zlib streams (RFC 1950 around deflate) for network frames. Decompression is bounded by the
// size the sender declared, so a small hostile body can never expand past what was budgeted.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velkstra::net::zlib_stream {

std::string compress(std::string_view bytes);
// The decompressed bytes, or nothing when the stream is damaged or would exceed `max_size`.
std::optional<std::string> decompress(std::string_view bytes, std::size_t max_size);

}  // namespace velkstra::net::zlib_stream
