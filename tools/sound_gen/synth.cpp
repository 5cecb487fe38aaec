/*
 * Provides the signal processing beneath the sound designs and the encoders that store the result.
 * Mono buffers are generated, shaped in place by filters and envelopes, and panned into a stereo
 * Sound, which may then get reverb and a final level before it is written as WAV or Ogg Vorbis.
 * Filters start from silence on every call, so filtering a buffer in two pieces differs from
 * filtering it whole. No state is shared between calls, so threads can work on separate sounds at
 * once.
 */
#include "synth.hpp"

#include <vorbis/vorbisenc.h>

#include <cstdio>
#include <cstring>
#include <fstream>

namespace sound_gen {

// Mixes a mono buffer in at a frame position. Pan runs from -1 for left to 1 for right at constant
// power; the factor sqrt(2) makes the centre pass at unity gain, and a hard-panned sound reaches
// 1.41 on its side.
void Sound::add(const std::vector<float>& mono, long at, double gain, double pan, bool wrap) {
    const long n = static_cast<long>(size());
    if (n == 0) return;
    const double gl = gain * std::cos((pan + 1.0) * PI / 4.0) * std::sqrt(2.0);
    const double gr = gain * std::sin((pan + 1.0) * PI / 4.0) * std::sqrt(2.0);
    for (std::size_t i = 0; i < mono.size(); ++i) {
        long k = at + static_cast<long>(i);
        // The second modulo handles negative positions, as % keeps the sign: with n = 100, -3
        // becomes 97. This lets a note that runs past the end of a loop carry on at its start.
        if (wrap) k = ((k % n) + n) % n;
        else if (k < 0 || k >= n) continue;
        l[static_cast<std::size_t>(k)] += static_cast<float>(mono[i] * gl);
        r[static_cast<std::size_t>(k)] += static_cast<float>(mono[i] * gr);
    }
}

void Sound::scale(double g) {
    for (auto& v : l) v = static_cast<float>(v * g);
    for (auto& v : r) v = static_cast<float>(v * g);
}

double Sound::peak() const {
    double p = 0.0;
    for (float v : l) p = std::max(p, static_cast<double>(std::abs(v)));
    for (float v : r) p = std::max(p, static_cast<double>(std::abs(v)));
    return p;
}

// Raises quiet sounds as well as lowering loud ones. A silent sound is left alone, as the division
// would blow up.
void Sound::normalize(double target) {
    const double p = peak();
    if (p > 1e-9) scale(target / p);
}

std::vector<float> noise(std::size_t n, Rng& rng) {
    std::vector<float> out(n);
    for (auto& v : out) v = static_cast<float>(rng.bipolar());
    return out;
}

// One-pole filter: y moves a fixed fraction of the way to each sample, and a higher cutoff brings
// that fraction closer to 1.
void lowpass(std::vector<float>& x, double cutoff) {
    const double a = 1.0 - std::exp(-TAU * cutoff / RATE);
    double y = 0.0;
    for (auto& v : x) {
        y += (v - y) * a;
        v = static_cast<float>(y);
    }
}

void highpass(std::vector<float>& x, double cutoff) {
    const double a = 1.0 - std::exp(-TAU * cutoff / RATE);
    double y = 0.0;
    for (auto& v : x) {
        y += (v - y) * a;
        // What the lowpass would keep is taken away from the input. y has to be updated first,
        // while v still holds the input sample.
        v = static_cast<float>(v - y);
    }
}

void bandpass(std::vector<float>& x, double centre, double q) {
    // The centre is held below half the sample rate, where the filter's formula stops making
    // sense.
    const double w = TAU * std::min(centre, RATE * 0.45) / RATE;
    const double alpha = std::sin(w) / (2.0 * q);
    const double a0 = 1.0 + alpha;
    const double b0 = alpha / a0, b2 = -alpha / a0, a1 = -2.0 * std::cos(w) / a0, a2 = (1.0 - alpha) / a0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (auto& v : x) {
        // Second-order resonant filter. The coefficient of the previous input is zero, so x1
        // appears only as the value handed on to x2.
        const double y = b0 * v + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = v;
        y2 = y1;
        y1 = y;
        v = static_cast<float>(y);
    }
}

// A linear attack, then an exponential fall that reaches about 37 percent after each decay time.
// The final 6 ms, or a fifth of a shorter buffer, ramp down to exactly zero, so a note cut before
// it has died away does not click.
void envelope(std::vector<float>& x, double attack, double decay) {
    const double n = static_cast<double>(x.size());
    const double release = std::min(0.006 * RATE, n * 0.2);
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double t = static_cast<double>(i) / RATE;
        double g = attack > 0 && t < attack ? t / attack : std::exp(-(t - attack) / std::max(1e-4, decay));
        const double left = n - 1 - static_cast<double>(i);
        if (left < release) g *= left / release;
        x[i] = static_cast<float>(x[i] * g);
    }
}

void fade_edges(std::vector<float>& x, double in_s, double out_s) {
    const std::size_t n = x.size();
    // Fades longer than the buffer are shortened to fit. When the two overlap their gains
    // multiply.
    const std::size_t fi = std::min(n, frames_of(in_s)), fo = std::min(n, frames_of(out_s));
    for (std::size_t i = 0; i < fi; ++i) x[i] = static_cast<float>(x[i] * (static_cast<double>(i) / fi));
    for (std::size_t i = 0; i < fo; ++i) x[n - 1 - i] = static_cast<float>(x[n - 1 - i] * (static_cast<double>(i) / fo));
}

void soft_clip(std::vector<float>& x, double drive) {
    // Dividing by tanh(drive) keeps an input of 1 at 1, so drive adds saturation without raising
    // the ceiling: at drive 5 an input of 0.2 comes out near 0.76.
    const double norm = 1.0 / std::tanh(drive);
    for (auto& v : x) v = static_cast<float>(std::tanh(v * drive) * norm);
}

// The target never grows; samples that land outside it are dropped.
void mix_into(std::vector<float>& into, const std::vector<float>& x, double gain, long at) {
    for (std::size_t i = 0; i < x.size(); ++i) {
        const long k = at + static_cast<long>(i);
        if (k >= 0 && k < static_cast<long>(into.size())) into[static_cast<std::size_t>(k)] += static_cast<float>(x[i] * gain);
    }
}

// Expects x to run past frames by the length of the fade. With 1200 samples, 1000 frames and a
// fade of 300, only the 200 extra ones are blended. An x shorter than frames is padded with
// silence and gets no blend.
std::vector<float> make_loop(std::vector<float> x, std::size_t frames, double fade) {
    const std::size_t f = std::min(frames_of(fade), x.size() - std::min(x.size(), frames));
    std::vector<float> out(x.begin(), x.begin() + static_cast<long>(std::min(frames, x.size())));
    out.resize(frames, 0.0f);
    // Equal-power: the head fades in while the material that followed the end fades out.
    for (std::size_t i = 0; i < f; ++i) {
        const double t = static_cast<double>(i) / f;
        // At i = 0 the output is exactly x[frames], the sample that followed the loop's last one,
        // so the jump back is continuous.
        out[i] = static_cast<float>(out[i] * std::sin(t * PI / 2) + x[frames + i] * std::cos(t * PI / 2));
    }
    return out;
}

namespace {

// Delay line with feedback. Store is a lowpass inside the feedback path, so high frequencies die
// sooner than low ones, as in a real room. Feedback must stay below 1 for the echoes to fade.
struct Comb {
    std::vector<float> buf;
    std::size_t at = 0;
    double feedback, damp, store = 0.0;
    float run(float in) {
        const float out = buf[at];
        store = out * (1.0 - damp) + store * damp;
        buf[at] = static_cast<float>(in + store * feedback);
        if (++at == buf.size()) at = 0;
        return out;
    }
};
// Multiplies the echoes to make them denser while leaving the balance of frequencies nearly
// unchanged.
struct AllPass {
    std::vector<float> buf;
    std::size_t at = 0;
    float run(float in) {
        const float b = buf[at];
        buf[at] = in + b * 0.5f;
        if (++at == buf.size()) at = 0;
        return b - in;
    }
};

// Returns the wet signal only, longer than the input by tail so the echoes can ring out. Spread
// lengthens each delay line, and giving the two sides different values keeps their echoes apart,
// which sounds wide.
std::vector<float> reverb_side(const std::vector<float>& in, double room, int spread, std::size_t tail) {
    static constexpr int COMBS[] = {1116, 1188, 1277, 1356};
    static constexpr int PASSES[] = {556, 441};
    std::vector<Comb> combs;
    for (int c : COMBS) combs.push_back({std::vector<float>(static_cast<std::size_t>(c + spread), 0.0f), 0, room, 0.3});
    std::vector<AllPass> passes;
    for (int p : PASSES) passes.push_back({std::vector<float>(static_cast<std::size_t>(p + spread), 0.0f)});
    std::vector<float> out(in.size() + tail);
    for (std::size_t i = 0; i < out.size(); ++i) {
        // The input is turned down because four combs with feedback add up on top of each other.
        const float x = i < in.size() ? in[i] * 0.12f : 0.0f;
        float y = 0.0f;
        for (auto& c : combs) y += c.run(x);
        for (auto& p : passes) y = p.run(y);
        out[i] = y;
    }
    return out;
}

}  // namespace

void reverb(Sound& s, double wet, double room, bool wrap) {
    const std::size_t tail = frames_of(1.5);
    const auto wl = reverb_side(s.l, room, 0, tail);
    const auto wr = reverb_side(s.r, room, 23, tail);
    const std::size_t n = s.size();
    for (std::size_t i = 0; i < wl.size(); ++i) {
        std::size_t k = i;
        if (k >= n) {
            if (!wrap) break;
            // In a loop the tail folds back onto the start, several times if the sound is shorter
            // than the tail; otherwise it stops at the end, so the length never changes.
            k %= n;
        }
        s.l[k] += static_cast<float>(wl[i] * wet);
        s.r[k] += static_cast<float>(wr[i] * wet);
    }
}

bool write_wav(const std::filesystem::path& path, const Sound& s, bool stereo) {
    const std::uint16_t channels = stereo ? 2 : 1;
    const std::uint32_t frames = static_cast<std::uint32_t>(s.size());
    const std::uint32_t data = frames * channels * 2;
    std::string b;
    auto u32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF)); };
    auto u16 = [&](std::uint16_t v) { for (int i = 0; i < 2; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF)); };
    b += "RIFF";
    // The RIFF size leaves out its own first 8 bytes, so it is the 44-byte header less 8, plus the
    // data.
    u32(36 + data);
    b += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(channels);
    u32(RATE);
    u32(RATE * channels * 2);
    u16(static_cast<std::uint16_t>(channels * 2));
    u16(16);
    b += "data";
    u32(data);
    auto pcm = [](float v) {
        // Clamping comes before the conversion because a value past full scale would wrap round to
        // the opposite sign.
        return static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lrint(std::clamp(v, -1.0f, 1.0f) * 32767.0f)));
    };
    for (std::uint32_t i = 0; i < frames; ++i) {
        if (stereo) {
            u16(pcm(s.l[i]));
            u16(pcm(s.r[i]));
        } else {
            u16(pcm(0.5f * (s.l[i] + s.r[i])));
        }
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(b.data(), static_cast<std::streamsize>(b.size()));
    return static_cast<bool>(out);
}

bool write_ogg(const std::filesystem::path& path, const Sound& s, float quality, std::uint32_t serial) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, 2, RATE, quality) != 0) {
        vorbis_info_clear(&vi);
        std::fclose(f);
        return false;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, static_cast<int>(serial));
    ogg_packet header, comm, code;
    vorbis_analysis_headerout(&vd, &vc, &header, &comm, &code);
    // The three header packets go first and are flushed to pages of their own, as Vorbis requires
    // audio to start on a new page.
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comm);
    ogg_stream_packetin(&os, &code);
    ogg_page og;
    bool ok = true;
    auto write_page = [&] { ok = ok && std::fwrite(og.header, 1, static_cast<std::size_t>(og.header_len), f) == static_cast<std::size_t>(og.header_len) &&
                                std::fwrite(og.body, 1, static_cast<std::size_t>(og.body_len), f) == static_cast<std::size_t>(og.body_len); };
    while (ogg_stream_flush(&os, &og) != 0) write_page();
    const std::size_t n = s.size();
    constexpr std::size_t BLOCK = 4096;
    ogg_packet op;
    for (std::size_t at = 0;; at += BLOCK) {
        // A length of 5000 goes in as 4096, 904 and then 0. The final zero tells the encoder that
        // the stream is over, so it must be sent, and its packets drained, before the loop ends.
        const std::size_t k = at < n ? std::min(BLOCK, n - at) : 0;
        if (k > 0) {
            float** buf = vorbis_analysis_buffer(&vd, static_cast<int>(k));
            std::memcpy(buf[0], s.l.data() + at, k * sizeof(float));
            std::memcpy(buf[1], s.r.data() + at, k * sizeof(float));
        }
        vorbis_analysis_wrote(&vd, static_cast<int>(k));
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &og) != 0) write_page();
            }
        }
        if (k == 0) break;
    }
    while (ogg_stream_flush(&os, &og) != 0) write_page();
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    // The close runs even after an earlier failure, and its own result counts because buffered
    // data may only reach the disk here.
    ok = std::fclose(f) == 0 && ok;
    return ok;
}

}  // namespace sound_gen
