/*
 * Turns WAV and Ogg Vorbis data into streams and plays them as stereo float frames. decode picks
 * the format from the leading bytes: WAV is converted to floats once and kept, while Ogg stays
 * compressed and is decoded as it plays. instance creates a playback with its own position, so one
 * stream can serve many voices. A playback holds a reference to its stream, which must therefore
 * outlive it.
 */
#include "engine/audio/audio_stream.hpp"

#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/files.hpp"

namespace velkstra {
namespace {

// 64 MiB; load passes it to the file read as the size limit.
constexpr std::uintmax_t AUDIO_FILE_LIMIT = 64u << 20;
constexpr int MAX_RATE = 384000;

// Reads four bytes, lowest first; the caller makes sure they exist. Going through unsigned char
// keeps bytes above 127 from being sign-extended over the others.
std::uint32_t u32(const std::string& b, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}
std::uint16_t u16(const std::string& b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

float sample_at(const std::string& b, std::size_t at, int bits, bool is_float) {
    switch (bits) {
        // 8-bit samples are unsigned around 128: 0 gives -1 and 128 gives 0. The wider integer
        // formats are signed.
        case 8: return (static_cast<float>(static_cast<unsigned char>(b[at])) - 128.0f) / 128.0f;
        case 16: return static_cast<float>(static_cast<std::int16_t>(u16(b, at))) / 32768.0f;
        case 24: {
            std::int32_t v = static_cast<std::int32_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8 |
                                                       static_cast<unsigned char>(b[at + 2]) << 16);
            // Extends the sign of a 24-bit value: 0xFFFFFF is 16777215, and minus 16777216 it
            // becomes -1.
            if (v & 0x800000) v -= 0x1000000;
            return static_cast<float>(v) / 8388608.0f;
        }
        case 32: {
            const std::uint32_t raw = u32(b, at);
            if (is_float) {
                float f;
                std::memcpy(&f, &raw, 4);
                return std::isfinite(f) ? std::clamp(f, -1.0f, 1.0f) : 0.0f;
            }
            return static_cast<float>(static_cast<std::int32_t>(raw)) / 2147483648.0f;
        }
        default: return 0.0f;
    }
}

}  // namespace

class WavPlayback : public AudioPlayback {
public:
    explicit WavPlayback(const AudioStream& s) : s_(s) {}
    int read(float* out, int frames) override {
        int done = 0;
        // loop_end counts only while looping, and 0 or a value past the data means the end of the
        // stream.
        const std::int64_t end = s_.loop && s_.loop_end > 0 ? std::min(s_.loop_end, s_.frames_) : s_.frames_;
        while (done < frames) {
            if (pos_ >= end) {
                // With loop_begin 20, loop_end 50 and position 45, a read of 40 frames copies 5,
                // then 30 from frame 20, then 5 more, and stops at 25. An empty loop region ends
                // the read, as it would otherwise spin forever.
                const std::int64_t begin = std::clamp<std::int64_t>(s_.loop_begin, 0, end);
                if (!s_.loop || end <= begin) break;
                pos_ = begin;
            }
            const std::int64_t n = std::min<std::int64_t>(frames - done, end - pos_);
            std::memcpy(out + 2 * done, s_.pcm_.data() + 2 * pos_, static_cast<std::size_t>(n) * 2 * sizeof(float));
            done += static_cast<int>(n);
            pos_ += n;
        }
        return done;
    }
    void seek(double seconds) override {
        // A time past the end lands on the end, where the next read returns 0 or, when looping,
        // goes back to loop_begin.
        pos_ = std::clamp<std::int64_t>(static_cast<std::int64_t>(seconds * s_.sample_rate_), 0, s_.frames_);
    }
    double position() const override { return static_cast<double>(pos_) / s_.sample_rate_; }

private:
    const AudioStream& s_;
    std::int64_t pos_ = 0;
};

class OggPlayback : public AudioPlayback {
public:
    // The decoder reads the compressed bytes in place, so bytes_ shares ownership of them for as
    // long as the decoder is open. If opening fails, v_ stays null and read returns 0 frames.
    explicit OggPlayback(const AudioStream& s) : s_(s), bytes_(s.bytes_) {
        int err = 0;
        v_ = stb_vorbis_open_memory(reinterpret_cast<const unsigned char*>(bytes_->data()), static_cast<int>(bytes_->size()), &err,
                                    nullptr);
    }
    ~OggPlayback() override {
        if (v_) stb_vorbis_close(v_);
    }
    int read(float* out, int frames) override {
        if (!v_) return 0;
        int done = 0;
        bool restarted = false;
        while (done < frames) {
            // stb_vorbis takes the room left as a number of floats but returns frames, hence the
            // factor 2 on the way in only.
            const int n = stb_vorbis_get_samples_float_interleaved(v_, 2, out + 2 * done, 2 * (frames - done));
            if (n > 0) {
                done += n;
                pos_ += n;
                restarted = false;
                continue;
            }
            // End of the stream; a loop starts over (once per call if the file yields nothing).
            if (!s_.loop || restarted) break;
            // A looping Ogg restarts from its first frame. Any decoded frame clears `restarted`,
            // so a short file can loop many times within one read.
            stb_vorbis_seek_start(v_);
            pos_ = 0;
            restarted = true;
        }
        return done;
    }
    void seek(double seconds) override {
        if (!v_) return;
        // Negative times are raised to 0 first, because converting a negative double to unsigned
        // is undefined.
        const auto frame = static_cast<unsigned>(std::max(0.0, seconds) * s_.sample_rate_);
        // The position changes only if the decoder really moved.
        if (stb_vorbis_seek(v_, frame)) pos_ = frame;
    }
    double position() const override { return static_cast<double>(pos_) / s_.sample_rate_; }

private:
    const AudioStream& s_;
    std::shared_ptr<const std::string> bytes_;
    stb_vorbis* v_ = nullptr;
    std::int64_t pos_ = 0;
};

std::shared_ptr<AudioStream> AudioStream::load(const std::filesystem::path& path, std::string* error) {
    auto r = files::read_file(path, AUDIO_FILE_LIMIT);
    if (!r.ok()) {
        if (error) *error = r.status == files::ReadStatus::Absent ? "absent" : r.status == files::ReadStatus::TooLarge ? "too_large" : "invalid_data";
        return nullptr;
    }
    return decode(std::move(r.bytes), error);
}

std::shared_ptr<AudioStream> AudioStream::from_frames(std::vector<float> stereo, int sample_rate) {
    auto s = std::make_shared<AudioStream>();
    s->format_ = Format::Wav;
    s->sample_rate_ = std::clamp(sample_rate, 1, MAX_RATE);
    // Drops an odd last sample so that the data is whole frames: 5 floats become 4, or 2 frames.
    stereo.resize(stereo.size() / 2 * 2);
    s->frames_ = static_cast<std::int64_t>(stereo.size() / 2);
    s->pcm_ = std::move(stereo);
    return s;
}

std::shared_ptr<AudioStream> AudioStream::decode(std::string b, std::string* error) {
    // Sets the reason if the caller asked for one and returns a null stream; on success `error` is
    // left untouched.
    auto fail = [&](const char* why) {
        if (error) *error = why;
        return std::shared_ptr<AudioStream>();
    };
    if (b.size() >= 4 && b.compare(0, 4, "OggS") == 0) {
        int err = 0;
        // This decoder serves only to check the data and read its rate, channels and length; each
        // playback opens its own.
        stb_vorbis* v = stb_vorbis_open_memory(reinterpret_cast<const unsigned char*>(b.data()), static_cast<int>(b.size()), &err, nullptr);
        if (!v) return fail("invalid_data");
        const stb_vorbis_info info = stb_vorbis_get_info(v);
        const unsigned frames = stb_vorbis_stream_length_in_samples(v);
        stb_vorbis_close(v);
        if (info.sample_rate == 0 || info.sample_rate > MAX_RATE || info.channels < 1) return fail("invalid_data");
        auto s = std::make_shared<AudioStream>();
        s->format_ = Format::Ogg;
        s->sample_rate_ = static_cast<int>(info.sample_rate);
        s->channels_ = info.channels;
        s->frames_ = frames;
        // The bytes are moved only after the decoder above is closed, since it was reading them in
        // `b`.
        s->bytes_ = std::make_shared<const std::string>(std::move(b));
        return s;
    }
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0)
        return fail(b.size() >= 4 ? "unsupported_format" : "invalid_data");
    // Chunks follow the 12-byte RIFF header, each with a 4-byte id and a 4-byte size before its
    // body.
    std::size_t at = 12;
    int format = 0, channels = 0, bits = 0;
    std::uint32_t rate = 0;
    bool have_fmt = false;
    std::size_t data_at = 0, data_size = 0;
    bool have_data = false;
    while (at + 8 <= b.size()) {
        const std::string id = b.substr(at, 4);
        const std::size_t size = u32(b, at + 4);
        const std::size_t body = at + 8;
        // The loop condition keeps `body` within the data, so this subtraction cannot wrap,
        // whereas adding a huge size to `body` might on a 32-bit size_t.
        if (size > b.size() - body) {
            // A truncated final data chunk still plays what is there; anything else is damage.
            if (id == "data" && have_fmt) {
                data_at = body;
                data_size = b.size() - body;
                have_data = true;
                break;
            }
            return fail("invalid_data");
        }
        if (id == "fmt ") {
            if (size < 16) return fail("invalid_data");
            format = u16(b, body);
            channels = u16(b, body + 2);
            rate = u32(b, body + 4);
            bits = u16(b, body + 14);
            // The sub-format's first two bytes sit at offset 24, so the chunk must have at least
            // 26.
            if (format == 0xFFFE && size >= 26) format = u16(b, body + 24);  // extensible: the sub-format
            have_fmt = true;
        } else if (id == "data") {
            data_at = body;
            data_size = size;
            have_data = true;
        }
        // Chunks are padded to an even length: a size of 5 advances by 6.
        at = body + size + (size & 1);
    }
    if (!have_fmt || !have_data) return fail("invalid_data");
    const bool is_float = format == 3;
    // Accepts integer PCM (1) and 32-bit float (3).
    if (!(format == 1 || (is_float && bits == 32))) return fail("unsupported_format");
    if (channels < 1 || channels > 2 || !(bits == 8 || bits == 16 || bits == 24 || bits == 32) || rate == 0 || rate > MAX_RATE)
        return fail("unsupported_format");
    const std::size_t frame_bytes = static_cast<std::size_t>(channels) * static_cast<std::size_t>(bits / 8);
    // An incomplete last frame is dropped: 16-bit stereo uses 4 bytes a frame, so 10 bytes give 2
    // frames.
    const std::size_t frames = data_size / frame_bytes;
    std::vector<float> pcm(frames * 2);
    for (std::size_t f = 0; f < frames; ++f) {
        const std::size_t o = data_at + f * frame_bytes;
        const float l = sample_at(b, o, bits, is_float);
        // Mono is copied to both sides, so the stored samples are stereo whatever the source.
        const float r = channels == 2 ? sample_at(b, o + static_cast<std::size_t>(bits / 8), bits, is_float) : l;
        pcm[2 * f] = l;
        pcm[2 * f + 1] = r;
    }
    auto s = from_frames(std::move(pcm), static_cast<int>(rate));
    // Records the source's channel count, which for mono differs from the stereo layout stored.
    s->channels_ = channels;
    return s;
}

std::unique_ptr<AudioPlayback> AudioStream::instance() const {
    if (format_ == Format::Ogg) return std::make_unique<OggPlayback>(*this);
    return std::make_unique<WavPlayback>(*this);
}

}  // namespace velkstra
