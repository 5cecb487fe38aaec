// AudioStream: a sound read from a WAV (PCM 8/16/24/32-bit integer or 32-bit float, mono or
// stereo) or Ogg Vorbis file. WAV is decoded whole at load; Ogg stays compressed and each
// playback decodes as it goes, so long music costs its file size, not its PCM size.
//
// WAV layout: "RIFF" size "WAVE", then chunks (id, little-endian size, data, padded to even);
// the "fmt " chunk gives format, channels, rate and bits, the "data" chunk the samples. Every
// size is checked against the bytes present; anything else is rejected as "invalid_data".
//
// A playback hands out interleaved stereo float frames at the stream's own rate; the mixer
// resamples. A looping stream starts again at loop_begin (WAV: the frames loop_begin..loop_end).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace velkstra {

class AudioPlayback {
public:
    virtual ~AudioPlayback() = default;
    // Fills up to `frames` stereo frames; fewer (0 at the end) once a non-looping stream ends.
    virtual int read(float* stereo, int frames) = 0;
    virtual void seek(double seconds) = 0;
    virtual double position() const = 0;  // seconds
};

class AudioStream {
public:
    enum class Format { Wav, Ogg };

    // Null with the reason ("absent", "too_large", "invalid_data", "unsupported_format").
    static std::shared_ptr<AudioStream> load(const std::filesystem::path& path, std::string* error = nullptr);
    static std::shared_ptr<AudioStream> decode(std::string bytes, std::string* error = nullptr);
    // A stream from stereo frames already in memory (tools and tests).
    static std::shared_ptr<AudioStream> from_frames(std::vector<float> stereo, int sample_rate);

    Format format() const { return format_; }
    int sample_rate() const { return sample_rate_; }
    int channels() const { return channels_; }
    std::int64_t frame_count() const { return frames_; }
    double length_seconds() const { return sample_rate_ > 0 ? static_cast<double>(frames_) / sample_rate_ : 0.0; }

    bool loop = false;
    std::int64_t loop_begin = 0;
    std::int64_t loop_end = -1;  // -1: the end of the stream

    std::unique_ptr<AudioPlayback> instance() const;

private:
    friend class WavPlayback;
    friend class OggPlayback;
    Format format_ = Format::Wav;
    int sample_rate_ = 0;
    int channels_ = 2;
    std::int64_t frames_ = 0;
    std::vector<float> pcm_;                     // WAV: stereo frames
    std::shared_ptr<const std::string> bytes_;   // Ogg: the compressed file
};

using AudioStreamRef = std::shared_ptr<AudioStream>;

}  // namespace velkstra
