// The sound generator's toolkit: seeded noise, oscillators, envelopes, filters, a small reverb,
// loop helpers and the two file writers (16-bit PCM WAV, Ogg Vorbis through libvorbisenc).
//
// Everything renders at RATE into float buffers in -1..1. A Sound is stereo (left, right) of
// one length; mono designs simply fill both sides the same. Loops are made seamless in two
// ways: events are written modulo the length (so a tail rings on into the head), and noise beds
// are cross-faded tail-into-head by `make_loop`. Output is a pure function of the seeds.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace sound_gen {

inline constexpr int RATE = 44100;
inline constexpr double PI = 3.14159265358979323846;
inline constexpr double TAU = 2.0 * PI;

// xorshift-based generator: deterministic, fast, good enough for noise.
struct Rng {
    std::uint64_t s;
    explicit Rng(std::uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 0x1234567ull) { next(); }
    std::uint64_t next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return s;
    }
    double uniform() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
    double bipolar() { return uniform() * 2.0 - 1.0; }
    int below(int n) { return static_cast<int>(uniform() * n) % n; }
};

struct Sound {
    std::vector<float> l, r;
    explicit Sound(std::size_t frames = 0) : l(frames, 0.0f), r(frames, 0.0f) {}
    std::size_t size() const { return l.size(); }
    // Adds a mono signal at `at` frames with a pan (-1 left .. 1 right); wraps modulo the length
    // when `wrap` is set (loops), else drops what falls past the end.
    void add(const std::vector<float>& mono, long at, double gain = 1.0, double pan = 0.0, bool wrap = false);
    void scale(double g);
    double peak() const;
    void normalize(double target_peak);
};

inline std::size_t frames_of(double seconds) { return static_cast<std::size_t>(std::llround(seconds * RATE)); }
inline double midi_hz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// --- building blocks (mono) ---
std::vector<float> noise(std::size_t n, Rng& rng);
// One-pole low-pass / high-pass, in place; cutoff in Hz.
void lowpass(std::vector<float>& x, double cutoff);
void highpass(std::vector<float>& x, double cutoff);
// Resonant band-pass (biquad, constant peak gain), in place.
void bandpass(std::vector<float>& x, double centre, double q);
// Time-varying low-pass: cutoff(t) given per sample by a function of the position 0..1.
template <typename F>
void sweep_lowpass(std::vector<float>& x, F cutoff_at) {
    double y = 0.0;
    const double n = static_cast<double>(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double a = 1.0 - std::exp(-TAU * cutoff_at(static_cast<double>(i) / n) / RATE);
        y += (x[i] - y) * a;
        x[i] = static_cast<float>(y);
    }
}
// Envelope: linear attack, exponential decay with time constant `decay` seconds, and a short
// release to exact zero at the end so nothing clicks.
void envelope(std::vector<float>& x, double attack, double decay);
void fade_edges(std::vector<float>& x, double in_seconds, double out_seconds);
void soft_clip(std::vector<float>& x, double drive);
// A tone whose frequency follows f(t) (t in seconds), with a waveform: 0 sine, 1 saw, 2 square,
// 3 triangle; saw and square are band-limited by a few additive partials.
enum class Wave { Sine, Saw, Square, Triangle };
template <typename F>
std::vector<float> tone(std::size_t n, F hz_at, Wave wave, int partials = 12) {
    std::vector<float> out(n);
    double phase = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double hz = hz_at(static_cast<double>(i) / RATE);
        phase += hz / RATE;
        phase -= std::floor(phase);
        double v = 0.0;
        if (wave == Wave::Sine) {
            v = std::sin(TAU * phase);
        } else {
            const int top = std::max(1, std::min(partials, static_cast<int>(RATE * 0.45 / std::max(1.0, hz))));
            for (int k = 1; k <= top; ++k) {
                if (wave == Wave::Saw) v += std::sin(TAU * phase * k) / k;
                else if (k % 2 == 1) v += wave == Wave::Square ? std::sin(TAU * phase * k) / k
                                                              : ((k / 2) % 2 ? -1.0 : 1.0) * std::sin(TAU * phase * k) / (k * k);
            }
            v *= wave == Wave::Triangle ? 0.81 : 0.6;
        }
        out[i] = static_cast<float>(v);
    }
    return out;
}
void mix_into(std::vector<float>& into, const std::vector<float>& x, double gain = 1.0, long at = 0);

// Cross-fades the last `fade` seconds of a bed onto its head and trims it to `frames`, so the
// end runs into the start without a seam. `x` must hold frames + fade samples.
std::vector<float> make_loop(std::vector<float> x, std::size_t frames, double fade);
// Stereo reverb (Schroeder: four combs, two all-passes per side) mixed in at `wet`; with `wrap`
// the tail is folded onto the head so a loop keeps its room.
void reverb(Sound& s, double wet, double room, bool wrap);

// --- writers ---
bool write_wav(const std::filesystem::path& path, const Sound& s, bool stereo);
bool write_ogg(const std::filesystem::path& path, const Sound& s, float quality, std::uint32_t serial);

}  // namespace sound_gen
