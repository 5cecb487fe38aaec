// Effects: engines, tyres and surfaces, impacts, the truck, the deck and ramp, the hold clock,
// race and interface cues, session chimes, stingers and ambiences.
#include <functional>
#include <map>
#include <string>

#include "designs.hpp"

namespace sound_gen {

// Folds the id into 64 bits one byte at a time, xor first and then multiply, letting the product
// wrap as unsigned arithmetic does. The result depends on the id alone, so a design that seeds its
// Rng from it gets the same noise on every run, and renaming an id changes how it sounds. The cast
// to unsigned char keeps bytes above 127 from sign-extending into the upper bits.
std::uint64_t seed_of(std::string_view id) {
    std::uint64_t h = 1469598103934665603ull;
    for (char c : id) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return h;
}

std::vector<float> blip(double hz, double seconds, Wave wave, double decay, double attack) {
    auto x = tone(frames_of(seconds), [hz](double) { return hz; }, wave, 6);
    envelope(x, attack, decay);
    return x;
}

// Sums five sine partials at mostly inharmonic ratios, which is what makes the tone read as struck
// metal rather than as a string or pipe. Partial k fades with time constant decay / (1 + k): with
// a decay of 0.2 s the fundamental takes 0.2 s and the fifth partial 0.04 s, so the strike is
// bright and the tail nearly pure.
std::vector<float> bell(double hz, double seconds, double decay) {
    const std::size_t n = frames_of(seconds);
    std::vector<float> x(n);
    static constexpr double RATIOS[] = {1.0, 2.0, 2.76, 4.07, 5.4};
    static constexpr double GAINS[] = {1.0, 0.35, 0.25, 0.12, 0.08};
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / RATE;
        double v = 0.0;
        for (int k = 0; k < 5; ++k) v += GAINS[k] * std::sin(TAU * hz * RATIOS[k] * t) * std::exp(-t * (1.0 + k) / decay);
        x[i] = static_cast<float>(v * 0.6);
    }
    envelope(x, 0.002, 1e3);
    return x;
}

// Karplus-Strong string: a noise burst through a tuned, damped delay line.
std::vector<float> pluck(double hz, double seconds, double brightness, Rng& rng) {
    const std::size_t n = frames_of(seconds);
    const double period = RATE / hz;
    // The delay line holds whole frames, so the period is cut to an integer and the remainder kept
    // in frac: a period of 100.4 frames gives len 100 and frac 0.4. At least two cells are needed
    // because each step reads a cell and its neighbour.
    const std::size_t len = std::max<std::size_t>(2, static_cast<std::size_t>(period));
    const double frac = period - static_cast<double>(len);
    std::vector<float> line(len);
    for (auto& v : line) v = static_cast<float>(rng.bipolar());
    // Darkening the burst before it circulates sets the attack's tone: the cutoff runs from 800 at
    // brightness 0 to 6800 at brightness 1.
    lowpass(line, 800 + 6000 * brightness);
    std::vector<float> x(n);
    std::size_t at = 0;
    double prev = 0.0;
    const double damp = 0.996 - 0.004 * (1.0 - brightness);
    for (std::size_t i = 0; i < n; ++i) {
        const double cur = line[at];
        const double next = line[(at + 1) % len];
        const double out = cur + (next - cur) * frac;
        x[i] = static_cast<float>(out);
        // Averaging two neighbours takes the high partials out a little more on each lap, as in a
        // real string. Lower brightness also blends in the previously written cell. The total
        // feedback stays below one, 0.996 at brightness 1 and 0.992 * 0.85 + 0.15 = 0.993 at
        // brightness 0, so the string dies away instead of building up.
        line[at] = static_cast<float>(damp * 0.5 * (cur + next) * (1.0 - 0.15 * (1.0 - brightness)) + 0.15 * (1.0 - brightness) * prev);
        prev = line[at];
        if (++at == len) at = 0;
    }
    envelope(x, 0.001, 1e3);
    return x;
}

namespace {

Sound mono(const std::vector<float>& x, std::size_t n) {
    Sound s(n);
    s.add(x, 0);
    return s;
}

// --- engines: a firing pulse train whose harmonics and combustion noise follow the load ---
struct EngineDesign {
    double f0;          // firing frequency at pitch 1; n x f0 whole over the loop
    double brightness;  // harmonic roll-off: higher = buzzier
    double lump;        // half-order modulation (a lumpy cam)
    double rasp;        // combustion noise
    double clatter;     // diesel knock
    // Low-pass applied to the whole mix. The combustion noise is first filtered on its own at 1.5
    // times this value, so 900 here means 1350 there.
    double cutoff;
};

// Renders longer than the loop, then has make_loop cut it to n frames. The extra 0.25 s is
// material past the loop point for the 0.2 s seam, so the tail must not become shorter than the
// seam. The random draws run in a fixed order (phases, hiss, knock); reordering them changes every
// engine's sound.
Sound engine(const EngineDesign& e, double seconds, std::uint64_t seed) {
    const std::size_t n = frames_of(seconds);
    const std::size_t total = n + frames_of(0.25);
    Rng rng(seed);
    std::vector<float> x(total);
    double phases[16];
    // Phases are in cycles, since TAU is applied later. Scattering them keeps the sixteen
    // harmonics from lining up into one tall spike per firing.
    for (double& p : phases) p = rng.uniform();
    auto hiss = noise(total, rng);
    lowpass(hiss, e.cutoff * 1.5);
    auto knock = noise(total, rng);
    bandpass(knock, 2400, 1.5);
    for (std::size_t i = 0; i < total; ++i) {
        const double t = static_cast<double>(i) / RATE;
        double v = 0.0;
        // Harmonic k has amplitude 1 / k^(1.6 - brightness). At brightness 0.45 the second
        // harmonic sits near 0.45 of the first; at 0.95 it rises to about 0.64, which gives the
        // buzz.
        for (int k = 1; k <= 16; ++k)
            v += std::sin(TAU * (e.f0 * k * t + phases[k - 1])) / std::pow(k, 1.6 - e.brightness);
        const double cycle = std::fmod(e.f0 * t, 1.0);
        // Starts at 1 on each firing and falls to about 0.01 halfway to the next. The hiss keeps a
        // floor of 0.3 between firings, while the knock uses the square and so is shorter and
        // silent in between.
        const double pulse = std::exp(-cycle * 9.0);
        // Runs at half the firing rate, so one firing is lifted and the next lowered. A lump of
        // 0.45 swings the harmonics' gain between 0.55 and 1.45.
        const double lumpy = 1.0 + e.lump * std::sin(TAU * e.f0 * 0.5 * t);
        v = v * 0.35 * lumpy + hiss[i] * e.rasp * (0.3 + pulse) + knock[i] * e.clatter * pulse * pulse;
        x[i] = static_cast<float>(v);
    }
    lowpass(x, e.cutoff);
    highpass(x, 25);
    // Clipping comes after both filters, so the overtones it adds are not filtered away again.
    soft_clip(x, 1.6);
    auto s = mono(make_loop(std::move(x), n, 0.2), n);
    s.normalize(0.7);
    return s;
}

// Values follow the field order of EngineDesign. Every f0 is an even whole number, so both the
// firing and the half-rate lump complete whole cycles in any whole number of seconds; an odd f0
// would need an even number of seconds. The transparent comparator lets find take a string_view
// without building a string.
const std::map<std::string, EngineDesign, std::less<>> ENGINES = {
    {"engine_compact_idle", {36.0, 0.45, 0.05, 0.35, 0.0, 900}},
    {"engine_compact_run", {72.0, 0.85, 0.0, 0.55, 0.0, 2400}},
    {"engine_muscle_idle", {26.0, 0.55, 0.45, 0.4, 0.0, 700}},
    {"engine_muscle_run", {54.0, 0.95, 0.2, 0.6, 0.0, 2000}},
    {"engine_truck_idle", {22.0, 0.5, 0.1, 0.3, 0.55, 800}},
    {"engine_truck_run", {40.0, 0.8, 0.05, 0.45, 0.45, 1600}},
};

// --- surfaces ---
std::vector<float> crackle(std::size_t n, double rate, double centre, double decay, Rng& rng) {
    std::vector<float> x(n);
    // The rate is in grains per second: 40 over 2.5 s gives 100. The count is truncated, so a very
    // short buffer may get none.
    const int count = static_cast<int>(rate * static_cast<double>(n) / RATE);
    for (int c = 0; c < count; ++c) {
        const long at = static_cast<long>(rng.uniform() * static_cast<double>(n));
        const double a = 0.3 + 0.7 * rng.uniform();
        // Five time constants take a grain below 1% of its level, so stopping there leaves no
        // audible step. Grains that overlap add up, and one that starts near the end is cut at the
        // buffer's edge.
        const std::size_t len = frames_of(decay * 5);
        for (std::size_t i = 0; i < len && at + static_cast<long>(i) < static_cast<long>(n); ++i)
            x[static_cast<std::size_t>(at) + i] += static_cast<float>(a * rng.bipolar() * std::exp(-static_cast<double>(i) / RATE / decay));
    }
    bandpass(x, centre, 1.2);
    return x;
}

// Lays a low rumble under layers chosen by id; an id that matches no named road takes the ramp's
// voice. As with the engines, the 0.3 s rendered past the loop must cover the 0.25 s seam.
Sound surface(std::string_view id, double seconds, std::uint64_t seed) {
    const std::size_t n = frames_of(seconds);
    const std::size_t total = n + frames_of(0.3);
    Rng rng(seed);
    auto rumble = noise(total, rng);
    lowpass(rumble, 220);
    // The second pass steepens the roll-off, leaving only the deep part of the noise.
    lowpass(rumble, 220);
    std::vector<float> x(total);
    if (id == "road_asphalt_loop") {
        auto hum = noise(total, rng);
        bandpass(hum, 900, 2.0);
        mix_into(x, rumble, 2.2);
        mix_into(x, hum, 0.25);
    } else if (id == "road_gravel_loop") {
        mix_into(x, rumble, 1.6);
        mix_into(x, crackle(total, 90, 2600, 0.0015, rng), 1.0);
        mix_into(x, crackle(total, 40, 900, 0.003, rng), 0.8);
    } else if (id == "road_snow_loop") {
        auto hiss = noise(total, rng);
        highpass(hiss, 3500);
        mix_into(x, rumble, 0.9);
        mix_into(x, hiss, 0.12);
        mix_into(x, crackle(total, 160, 4200, 0.0008, rng), 0.5);
    } else if (id == "road_wet_loop") {
        auto hiss = noise(total, rng);
        highpass(hiss, 1800);
        lowpass(hiss, 7000);
        mix_into(x, rumble, 1.0);
        mix_into(x, hiss, 0.35);
        mix_into(x, crackle(total, 25, 1500, 0.004, rng), 0.6);
    } else {  // ramp_roll_loop: the steel deck's plates under rolling tyres
        mix_into(x, rumble, 1.6);
        for (double f : {310.0, 740.0, 1380.0}) {
            auto ring = noise(total, rng);
            // A very narrow band turns plain noise into a wavering pitch, like a plate kept
            // ringing by the tyres.
            bandpass(ring, f, 25);
            mix_into(x, ring, 0.9);
        }
        for (int k = 0; k < 8; ++k) {
            auto clunk = bell(140 + 20 * (k % 3), 0.2, 0.05);
            mix_into(x, clunk, 0.35, static_cast<long>(frames_of(0.25 * k + 0.02)));
            // Repeats each clunk one loop length later, so the tail past the loop point carries
            // the same hits as the loop's start and the seam blends like with like. Only the
            // copies for k = 0 and 1, at 0.02 and 0.27 s past the loop point, begin inside the 0.3
            // s tail.
            mix_into(x, clunk, 0.35, static_cast<long>(frames_of(0.25 * k + 0.02) + n));
        }
    }
    highpass(x, 30);
    auto s = mono(make_loop(std::move(x), n, 0.25), n);
    s.normalize(0.6);
    return s;
}

Sound skid(double seconds, std::uint64_t seed) {
    const std::size_t n = frames_of(seconds);
    const std::size_t total = n + frames_of(0.25);
    Rng rng(seed);
    auto scrub = noise(total, rng);
    bandpass(scrub, 1500, 2.5);
    auto squeal = tone(total, [](double t) { return 780.0 + 18.0 * std::sin(TAU * 6.0 * t); }, Wave::Triangle);
    std::vector<float> x(total);
    for (std::size_t i = 0; i < total; ++i) {
        const double t = static_cast<double>(i) / RATE;
        // Swings the squeal between half and full level 3.5 times a second, which makes 7 whole
        // cycles in 2 s.
        const double wobble = 0.75 + 0.25 * std::sin(TAU * 3.5 * t + 1.0);
        x[i] = static_cast<float>(scrub[i] * 0.9 + squeal[i] * 0.28 * wobble);
    }
    auto s = mono(make_loop(std::move(x), n, 0.2), n);
    s.normalize(0.6);
    return s;
}

// --- impacts: a body thump, a crunch of noise and, harder, ringing panels ---
Sound impact(int level, int variant, double seconds, std::uint64_t seed) {
    const std::size_t n = frames_of(seconds);
    Rng rng(seed);
    std::vector<float> x(n);
    // The thump's pitch falls from start towards end with a 0.03 s time constant. Variant 0 begins
    // at 150 Hz, is near 86 Hz after 0.03 s and settles at 48 Hz.
    const double start = 150.0 + 40.0 * variant, end = 48.0 + 6.0 * variant;
    auto thump = tone(n, [&](double t) { return end + (start - end) * std::exp(-t / 0.03); }, Wave::Sine);
    envelope(thump, 0.001, 0.05 + 0.04 * level);
    mix_into(x, thump, 1.0);
    auto crunch = noise(n, rng);
    lowpass(crunch, 1500.0 + 1800.0 * level + 300.0 * variant);
    envelope(crunch, 0.0005, 0.012 + 0.02 * level);
    mix_into(x, crunch, 0.5 + 0.25 * level);
    for (int m = 0; m < level + 1; ++m) {
        // Panels sit around 380, 900 and 1420 Hz, each moved by up to 15% either way, so a light
        // hit rings one panel and a heavy one three.
        const double f = (380.0 + 520.0 * m) * (0.85 + 0.3 * rng.uniform());
        auto panel = bell(f, seconds, 0.05 + 0.06 * level);
        mix_into(x, panel, 0.12 + 0.05 * level);
    }
    if (level == 2) {  // debris settling after a hard hit
        for (int k = 0; k < 6; ++k) {
            auto bit = noise(frames_of(0.02), rng);
            bandpass(bit, 2500 + 2500 * rng.uniform(), 3);
            envelope(bit, 0.0005, 0.004);
            mix_into(x, bit, 0.25, static_cast<long>(frames_of(0.08 + 0.3 * rng.uniform())));
        }
    }
    envelope(x, 0.0, 1e3);
    auto s = mono(x, n);
    s.normalize(0.85);
    return s;
}

// Here peak_at is a fraction of the length, and must lie between 0 and 1 because both pieces of
// the curve divide by a share of it. Pitch climbs along a quarter sine and then falls in a
// straight line. For 45, 110, 60 with the peak at 0.45, it is about 91 Hz halfway up and 85 Hz
// halfway down. In this function clatter only raises the hiss level.
Sound sweep_engine(double seconds, double f_from, double f_peak, double f_to, double peak_at, std::uint64_t seed, double clatter) {
    const std::size_t n = frames_of(seconds);
    Rng rng(seed);
    auto f = [&](double t) {
        const double u = t / seconds;
        return u < peak_at ? f_from + (f_peak - f_from) * std::sin(u / peak_at * PI / 2) : f_peak + (f_to - f_peak) * (u - peak_at) / (1 - peak_at);
    };
    auto body = tone(n, f, Wave::Saw, 24);
    auto hiss = noise(n, rng);
    bandpass(hiss, 2200, 1.2);
    std::vector<float> x(n);
    for (std::size_t i = 0; i < n; ++i) x[i] = body[i] * 0.8f + hiss[i] * static_cast<float>(0.2 + clatter * 0.3);
    lowpass(x, 1800);
    soft_clip(x, 1.8);
    fade_edges(x, 0.03, seconds * 0.3);
    auto s = mono(x, n);
    s.normalize(0.75);
    return s;
}

// Note k starts at spacing * k and is rendered just for the time left, so nothing runs past the
// end. A spacing of 0 stacks the notes into a chord. Notes are MIDI numbers, where 12 is an
// octave, and alternate slightly between the two sides.
Sound chime(std::initializer_list<double> notes, double spacing, double seconds, double decay, bool bells = true) {
    const std::size_t n = frames_of(seconds);
    Sound s(n);
    int k = 0;
    for (double note : notes) {
        const double left = seconds - spacing * k;
        // Drops this note and those after it once 0.01 s or less remains, which also keeps a zero
        // or negative length from reaching the voices.
        if (left <= 0.01) break;
        auto v = bells ? bell(midi_hz(note), left, decay) : blip(midi_hz(note), left, Wave::Triangle, decay);
        s.add(v, static_cast<long>(frames_of(spacing * k)), 1.0, (k % 2 ? 0.15 : -0.15));
        ++k;
    }
    for (auto* side : {&s.l, &s.r}) envelope(*side, 0.0, 1e3);
    s.normalize(0.7);
    return s;
}

// Splits the time evenly and alternates the two pitches, each sounding for 85% of its slot: 4
// pulses in 2 s give 0.5 s slots with 0.425 s of tone. Equal pitches make a plain repeated beep.
// Pulses must be at least 1.
Sound alarm(double hz_a, double hz_b, int pulses, double seconds) {
    const std::size_t n = frames_of(seconds);
    Sound s(n);
    const double each = seconds / pulses;
    for (int k = 0; k < pulses; ++k) {
        auto v = blip(k % 2 ? hz_b : hz_a, each * 0.85, Wave::Square, each * 0.6, 0.004);
        lowpass(v, 2500);
        s.add(v, static_cast<long>(frames_of(each * k)));
    }
    s.normalize(0.6);
    return s;
}

Sound ticks(double seconds, bool loop) {
    const std::size_t n = frames_of(seconds);
    Sound s(n);
    Rng rng(7);
    for (int k = 0; k < 2; ++k) {
        auto click = noise(frames_of(0.05), rng);
        bandpass(click, k ? 2600 : 3400, 6);
        envelope(click, 0.0004, 0.006);
        auto wood = blip(k ? 1400 : 1800, 0.06, Wave::Sine, 0.012, 0.0005);
        mix_into(click, wood, 0.8);
        // Tick at 0 s and lower tock at 0.5 s, so the beat stays even across the loop point only
        // when the loop lasts exactly one second.
        s.add(click, static_cast<long>(frames_of(0.5 * k)), 1.0, 0.0, loop);
    }
    s.normalize(0.7);
    return s;
}

// The thump starts at 2.5 times low and drops quickly to it, so 60 begins at 150 Hz. Weight
// lengthens the thump and the ringing and adds more rattle grains.
Sound metal_hit(double seconds, double low, double weight, std::uint64_t seed) {
    const std::size_t n = frames_of(seconds);
    Rng rng(seed);
    std::vector<float> x(n);
    auto thump = tone(n, [&](double t) { return low * (1.0 + 1.5 * std::exp(-t / 0.02)); }, Wave::Sine);
    envelope(thump, 0.001, 0.06 * weight);
    mix_into(x, thump, 1.0);
    for (double f : {310.0, 720.0, 1290.0, 2030.0}) mix_into(x, bell(f * (0.9 + 0.2 * rng.uniform()), seconds, 0.06 + 0.04 * weight), 0.18);
    auto rattle = crackle(n, 60 * weight, 1800, 0.002, rng);
    for (std::size_t i = 0; i < n; ++i) rattle[i] *= static_cast<float>(std::exp(-static_cast<double>(i) / RATE / 0.12));
    mix_into(x, rattle, 0.5);
    envelope(x, 0.0, 1e3);
    auto s = mono(x, n);
    s.normalize(0.8);
    return s;
}

// --- ambiences: beds of wind, traffic or crowd with a few events folded around the loop ---
Sound ambience(std::string_view id, double seconds, std::uint64_t seed) {
    const std::size_t n = frames_of(seconds);
    const std::size_t total = n + frames_of(1.0);
    Rng rng(seed);
    Sound s(n);
    // Makes a looped band of noise whose level breathes between 1 - depth and 1. The tail and the
    // seam are both 1 s, so they must change together. The lfo values used are multiples of 0.125
    // Hz, which complete whole cycles in 8 s.
    auto wind = [&](double centre, double q, double lfo, double depth) {
        auto w = noise(total, rng);
        bandpass(w, centre, q);
        for (std::size_t i = 0; i < total; ++i)
            w[i] *= static_cast<float>(1.0 - depth + depth * (0.5 + 0.5 * std::sin(TAU * lfo * static_cast<double>(i) / RATE)));
        return make_loop(std::move(w), n, 1.0);
    };
    auto bed = [&](std::vector<float> v, double gain, double pan) { s.add(v, 0, gain, pan); };
    if (id == "amb_canyon_loop") {
        bed(wind(420, 0.8, 0.25, 0.6), 0.8, -0.3);
        bed(wind(900, 1.5, 0.375, 0.7), 0.5, 0.3);
    } else if (id == "amb_alpine_loop") {
        bed(wind(700, 5, 0.25, 0.7), 0.7, -0.2);
        bed(wind(1300, 7, 0.5, 0.8), 0.35, 0.3);
        bed(wind(250, 0.7, 0.125, 0.4), 0.6, 0.0);
    } else if (id == "amb_forest_loop") {
        bed(wind(2500, 0.6, 0.25, 0.5), 0.25, 0.0);
        bed(wind(300, 0.7, 0.125, 0.3), 0.4, 0.0);
        for (int b = 0; b < 7; ++b) {  // birds: short falling-rising chirps
            const double base = 2600 + 1800 * rng.uniform();
            const int notes = 2 + rng.below(3);
            const double at = rng.uniform() * seconds;
            const double pan = rng.bipolar() * 0.8;
            for (int k = 0; k < notes; ++k) {
                // Half a sine over 0.07 s lifts the pitch by 25% at the middle and brings it back:
                // 2600 to 3250 to 2600 Hz.
                auto c = tone(frames_of(0.07), [&](double t) { return base * (1.0 + 0.25 * std::sin(t / 0.07 * PI)); }, Wave::Sine);
                fade_edges(c, 0.01, 0.03);
                s.add(c, static_cast<long>(frames_of(at + 0.1 * k)), 0.12, pan, true);
            }
        }
    } else if (id == "amb_construction_loop") {
        bed(wind(120, 0.7, 0.125, 0.3), 1.0, 0.0);
        bed(wind(600, 1.0, 0.25, 0.5), 0.25, 0.2);
        for (int k = 0; k < 5; ++k) {
            auto clank = bell(200 + 500 * rng.uniform(), 0.8, 0.15);
            lowpass(clank, 2500);
            s.add(clank, static_cast<long>(frames_of(rng.uniform() * seconds)), 0.12, rng.bipolar() * 0.7, true);
        }
    } else {  // amb_viaduct_loop: a crowd murmuring in the stands and distant traffic
        bed(wind(90, 0.7, 0.125, 0.3), 0.8, 0.0);
        for (int v = 0; v < 10; ++v) {
            auto voice = noise(total, rng);
            bandpass(voice, 350 + 900 * rng.uniform(), 4);
            const double rate = 2.5 + 0.125 * rng.below(16);  // syllables, whole cycles over the loop
            const double phase = rng.uniform();
            for (std::size_t i = 0; i < total; ++i) {
                const double t = static_cast<double>(i) / RATE;
                // Squaring narrows each swell, so the half-way level falls from 0.5 to 0.25 and
                // the noise breaks into separate syllables.
                voice[i] *= static_cast<float>(std::pow(0.5 + 0.5 * std::sin(TAU * (rate * t + phase)), 2.0));
            }
            s.add(make_loop(std::move(voice), n, 1.0), 0, 0.5, rng.bipolar() * 0.8);
        }
    }
    s.normalize(0.6);
    return s;
}

}  // namespace

// Tries exact ids and prefixes from top to bottom, and whatever matches nothing goes to
// design_music. The loop flag reaches only the ticks and the music; the engine, road, skid and
// ambience designs build a loop whatever it says.
Sound design_effect(std::string_view id, double seconds, bool loop) {
    const std::uint64_t seed = seed_of(id);
    if (const auto e = ENGINES.find(id); e != ENGINES.end()) return engine(e->second, seconds, seed);
    if (id.starts_with("road_") || id == "ramp_roll_loop") return surface(id, seconds, seed);
    if (id == "vehicle_skid_loop") return skid(seconds, seed);
    if (id.starts_with("impact_")) {
        // The last character picks the variant, so an id ending in 2 gives variant 1. Impact ids
        // therefore have to end in a digit from 1 upwards.
        const int level = id.find("heavy") != std::string_view::npos ? 2 : id.find("medium") != std::string_view::npos ? 1 : 0;
        return impact(level, id.back() - '1', seconds, seed);
    }
    if (id.starts_with("amb_")) return ambience(id, seconds, seed);
    if (id == "hold_clock") return ticks(seconds, loop);
    // Interface: short tuned blips.
    if (id == "ui_move") return chime({84}, 0.0, seconds, 0.015, false);
    if (id == "ui_confirm") return chime({81, 88}, 0.06, seconds, 0.05);
    if (id == "ui_back") return chime({83, 76}, 0.06, seconds, 0.045);
    if (id == "ui_unavailable") return alarm(196, 185, 2, seconds);
    if (id == "ui_pause") return chime({79, 74}, 0.09, seconds, 0.08, false);
    if (id == "ui_resume") return chime({74, 81}, 0.09, seconds, 0.08, false);
    if (id == "ui_equip") {
        auto s = metal_hit(seconds, 300, 0.3, seed);
        const auto shine = chime({84, 91}, 0.05, seconds, 0.08);
        // Both sounds are built from the same length, so one index serves for both. The hit is
        // halved to let the chime stand out before the sum is normalised.
        for (std::size_t i = 0; i < s.size(); ++i) {
            s.l[i] = 0.5f * s.l[i] + shine.l[i];
            s.r[i] = 0.5f * s.r[i] + shine.r[i];
        }
        s.normalize(0.7);
        return s;
    }
    // Session chimes.
    if (id == "net_join") return chime({72, 76, 79}, 0.09, seconds, 0.18);
    if (id == "net_leave") return chime({79, 76, 72}, 0.09, seconds, 0.18);
    if (id == "net_ready") return chime({84, 84}, 0.12, seconds, 0.12);
    if (id == "net_connection_lost") return chime({76, 72, 68, 63}, 0.11, seconds, 0.15, false);
    if (id == "net_reconnected") return chime({72, 76, 79, 84}, 0.07, seconds, 0.16);
    // Race cues.
    if (id.starts_with("race_count_")) return chime({76, 88}, 0.0, seconds, 0.09, false);
    if (id == "race_go") return chime({84, 88, 91, 96}, 0.0, seconds, 0.22, false);
    if (id == "race_time_warning") return alarm(988, 988, 2, seconds);
    // The deck.
    if (id == "king_hold_begin") return chime({79, 86}, 0.08, seconds, 0.12);
    // The length test admits just one character after the prefix, which keeps king_hold_broken for
    // its own branch below. That character must be 1 to 4, because it indexes the four steps
    // directly; each step sounds together with its octave.
    if (id.starts_with("king_hold_") && id.size() == 11) {
        static constexpr double STEPS[] = {76, 79, 83, 86};
        return chime({STEPS[id.back() - '1'], STEPS[id.back() - '1'] + 12}, 0.0, seconds, 0.06);
    }
    if (id == "king_hold_broken") return chime({74, 70, 65}, 0.08, seconds, 0.1, false);
    if (id == "king_rival_holding") return alarm(392, 349, 2, seconds);
    // Truck.
    if (id == "truck_horn") {
        const std::size_t n = frames_of(seconds);
        std::vector<float> x(n);
        for (double f : {185.0, 233.0, 277.0}) mix_into(x, tone(n, [f](double) { return f; }, Wave::Saw, 20), 0.4);
        lowpass(x, 1800);
        fade_edges(x, 0.03, 0.12);
        auto s = mono(x, n);
        s.normalize(0.7);
        return s;
    }
    if (id == "truck_air_brake") {
        const std::size_t n = frames_of(seconds);
        Rng rng(seed);
        auto x = noise(n, rng);
        highpass(x, 1800);
        bandpass(x, 5200, 0.9);
        envelope(x, 0.004, 0.16);
        auto s = mono(x, n);
        s.normalize(0.7);
        return s;
    }
    if (id == "truck_accelerate") return sweep_engine(seconds, 28, 55, 50, 0.6, seed, 0.6);
    if (id == "vehicle_rev") return sweep_engine(seconds, 45, 110, 60, 0.45, seed, 0.2);
    if (id == "vehicle_ignition") {
        const std::size_t n = frames_of(seconds);
        Sound s(n);
        auto starter = tone(frames_of(0.45), [](double t) { return 160 + 40 * t; }, Wave::Saw, 12);
        for (std::size_t i = 0; i < starter.size(); ++i)
            starter[i] *= static_cast<float>(0.6 + 0.4 * std::sin(TAU * 11.0 * static_cast<double>(i) / RATE));
        lowpass(starter, 1200);
        fade_edges(starter, 0.02, 0.05);
        s.add(starter, 0, 0.4);
        // The engine catches at 0.4 s, while the 0.45 s starter is in its last 0.05 s of fade, so
        // the two overlap without a gap. The id needs a length above 0.4 s.
        auto caught = sweep_engine(seconds - 0.4, 18, 60, 36, 0.35, seed, 0.3);
        s.add(caught.l, static_cast<long>(frames_of(0.4)), 0.9);
        s.normalize(0.75);
        return s;
    }
    if (id == "truck_swerve" || id == "vehicle_brake") {
        const std::size_t n = frames_of(seconds);
        Rng rng(seed);
        auto x = noise(n, rng);
        bandpass(x, id == "vehicle_brake" ? 2100 : 900, 3);
        auto squeal = tone(n, [&](double t) { return (id == "vehicle_brake" ? 2200.0 : 650.0) * (1.0 + 0.05 * t); }, Wave::Triangle);
        mix_into(x, squeal, 0.3);
        fade_edges(x, 0.03, seconds * 0.5);
        auto s = mono(x, n);
        s.normalize(0.65);
        return s;
    }
    if (id == "defense_ready") return chime({79, 83, 86}, 0.07, seconds, 0.1);
    if (id == "defense_unavailable") return alarm(233, 220, 2, seconds);
    if (id == "truck_damage_critical") return alarm(880, 659, 4, seconds);
    // Ramp and deck.
    if (id.starts_with("ramp_entry_")) return metal_hit(seconds, id.back() == '1' ? 80 : 95, 0.7, seed);
    if (id == "ramp_landing") return metal_hit(seconds, 60, 1.3, seed);
    if (id == "ramp_fall") {
        auto s = metal_hit(seconds, 55, 1.0, seed);
        // A different seed from the hit's keeps the whoosh from reusing the same noise.
        Rng rng(seed + 1);
        auto whoosh = noise(frames_of(0.3), rng);
        sweep_lowpass(whoosh, [](double u) { return 300 + 2500 * u; });
        fade_edges(whoosh, 0.2, 0.05);
        const std::vector<float> hit = s.l;
        Sound out(s.size());
        out.add(whoosh, 0, 0.5);
        // The hit lands at 0.25 s, just before the whoosh ends. Dropping its last 0.25 s makes the
        // delayed copy end exactly with the sound, which needs a length of at least 0.25 s.
        out.add(std::vector<float>(hit.begin(), hit.end() - static_cast<long>(frames_of(0.25))), static_cast<long>(frames_of(0.25)));
        out.normalize(0.75);
        return out;
    }
    // Short musical stingers.
    if (id == "end_draw") return chime({67, 72, 74, 79}, 0.18, seconds, 0.5, false);
    if (id == "end_timeout") return chime({79, 75, 72, 60}, 0.2, seconds, 0.4, false);
    if (id == "end_record") return chime({72, 76, 79, 84, 88, 91}, 0.09, seconds, 0.5);
    return design_music(id, seconds, loop);
}

}  // namespace sound_gen
