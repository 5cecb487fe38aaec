#include "engine/net/zlib_stream.hpp"

#include <zlib.h>

namespace velkstra::net::zlib_stream {

namespace {

// One deflate state per thread, reset between frames. A fresh state allocates and clears a
// quarter of a megabyte (its window and hash tables) for a frame of a kilobyte or two; a reset
// gives the same stream, so the bytes are those a one-shot compress2 would give.
struct Deflater {
    z_stream stream{};
    bool ready = false;
    Deflater() { ready = deflateInit(&stream, Z_DEFAULT_COMPRESSION) == Z_OK; }
    ~Deflater() {
        if (ready) deflateEnd(&stream);
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
};

}  // namespace

std::string compress(std::string_view bytes) {
    thread_local Deflater deflater;
    if (!deflater.ready || deflateReset(&deflater.stream) != Z_OK) return {};
    z_stream& stream = deflater.stream;
    std::string out(deflateBound(&stream, static_cast<uLong>(bytes.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int r = deflate(&stream, Z_FINISH);
    const std::size_t produced = out.size() - stream.avail_out;
    stream.next_in = stream.next_out = nullptr;
    if (r != Z_STREAM_END) return {};
    out.resize(produced);
    return out;
}

std::optional<std::string> decompress(std::string_view bytes, std::size_t max_size) {
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return std::nullopt;
    std::string out(max_size + 1, '\0');  // one byte more tells an oversized stream apart
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int r = inflate(&stream, Z_FINISH);
    const std::size_t produced = out.size() - stream.avail_out;
    inflateEnd(&stream);
    if (r != Z_STREAM_END || produced > max_size) return std::nullopt;
    out.resize(produced);
    return out;
}

}  // namespace velkstra::net::zlib_stream
