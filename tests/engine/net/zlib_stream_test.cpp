// Network frames' zlib streams: the compressor's state is reused between frames, so each frame
// must still be the stream a fresh one-shot compression gives, whatever came before it.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "engine/net/zlib_stream.hpp"

namespace velkstra::net {
namespace {

std::string one_shot(const std::string& bytes) {
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::string out(size, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
                        static_cast<uLong>(bytes.size()), Z_DEFAULT_COMPRESSION),
              Z_OK);
    out.resize(size);
    return out;
}

std::string noise(std::size_t n, unsigned seed) {
    std::string s(n, '\0');
    for (auto& c : s) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 16);
    }
    return s;
}

TEST(ZlibStream, EachFrameIsTheOneShotStreamWhateverCameBefore) {
    std::string numbers;
    for (int i = 0; i < 400; ++i) numbers += std::to_string(i * 37 % 1000) + ",";
    // A long frame first fills the window and the hash tables; the shorter ones after it must
    // not find matches in what it left behind.
    const std::vector<std::string> frames = {numbers + numbers, "", "{\"type\":\"snapshot\"}", noise(70000, 7), numbers,
                                             numbers.substr(0, 300), std::string(5000, 'a'), numbers + numbers};
    for (std::size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        const std::string packed = zlib_stream::compress(frames[i]);
        EXPECT_EQ(packed, one_shot(frames[i]));
        EXPECT_EQ(zlib_stream::decompress(packed, frames[i].size()), frames[i]);
    }
}

}  // namespace
}  // namespace velkstra::net
