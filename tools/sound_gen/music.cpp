// Music: drums, a bass line, chords (a pad, or palm-muted power chords for the rock tracks) and a
// seeded lead melody built from a two-bar motif, arranged in sections. A looping track is a whole
// number of bars whose notes ring on across the seam; the others end on a held chord.
#include <map>
#include <string>

#include "designs.hpp"

namespace sound_gen {
namespace {

// Correction subtracted from a naive saw near its wrap, with t the phase in 0..1 and dt the phase
// step per sample. Just after the wrap the saw is -1 and the correction -1; just before it, both
// approach +1. The jump therefore passes through 0 over two samples instead of folding into
// audible aliases.
double poly_blep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

// Band-limited saw or square (polyBLEP), with a gentle vibrato once the note has settled.
std::vector<float> osc(double hz, double seconds, bool square, double vibrato = 0.0) {
    const std::size_t n = frames_of(seconds);
    std::vector<float> x(n);
    // Phase is accumulated step by step, not computed as hz times t, because the vibrato changes
    // the frequency from sample to sample and a direct product would make the phase jump.
    double phase = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / RATE;
        // The vibrato depth is a fraction of the pitch and reaches its full value after a quarter
        // of a second; 0.004 swings the note by 0.4 percent either way.
        const double f = hz * (1.0 + vibrato * std::min(1.0, t * 4.0) * std::sin(TAU * 5.5 * t));
        const double dt = f / RATE;
        double v = 2.0 * phase - 1.0 - poly_blep(phase, dt);
        if (square) {
            // A square is the difference of two saws half a cycle apart. At phase 0.25 the saws
            // read -0.5 and 0.5, so the result is -1, halved to -0.5; the square thus peaks at
            // half the saw's height.
            double p2 = phase + 0.5;
            p2 -= std::floor(p2);
            v = v - (2.0 * p2 - 1.0 - poly_blep(p2, dt));
            v *= 0.5;
        }
        x[i] = static_cast<float>(v);
        phase += dt;
        phase -= std::floor(phase);
    }
    return x;
}

// One kit serves every track. All the noise comes from a single generator with a fixed seed, in
// the order click, snare, hat, open hat, crash, so adding or moving a noise call changes each hit
// made after it.
struct Drums {
    std::vector<float> kick, snare, hat, open_hat, crash;
    Drums() {
        Rng rng(99);
        // The pitch drops from 158 Hz towards 48 Hz with a time constant of 35 ms, which gives the
        // thump; the short filtered click mixed in below supplies the attack.
        kick = tone(frames_of(0.35), [](double t) { return 48.0 + 110.0 * std::exp(-t / 0.035); }, Wave::Sine);
        envelope(kick, 0.001, 0.12);
        auto click = noise(frames_of(0.01), rng);
        lowpass(click, 3000);
        envelope(click, 0.0002, 0.002);
        mix_into(kick, click, 0.4);
        snare = noise(frames_of(0.25), rng);
        bandpass(snare, 2200, 0.7);
        envelope(snare, 0.001, 0.06);
        auto body = tone(frames_of(0.25), [](double t) { return 185.0 + 60.0 * std::exp(-t / 0.02); }, Wave::Sine);
        envelope(body, 0.001, 0.05);
        mix_into(snare, body, 0.7);
        hat = noise(frames_of(0.06), rng);
        // The filter has a gentle one-pole slope, so it runs twice to clear out more of the lows.
        highpass(hat, 7000);
        highpass(hat, 7000);
        envelope(hat, 0.0005, 0.012);
        open_hat = noise(frames_of(0.3), rng);
        highpass(open_hat, 6000);
        highpass(open_hat, 6000);
        envelope(open_hat, 0.001, 0.09);
        crash = noise(frames_of(1.8), rng);
        highpass(crash, 3500);
        envelope(crash, 0.002, 0.45);
    }
};

// Built on first use. The language runs the initialisation of a local static once even when
// several render threads arrive together, and the kit is only read afterwards.
const Drums& drums() {
    static const Drums d;
    return d;
}

enum class Kind { Electro, Rock, Anthem, Tension };

// The whole recipe of a track. Tempo counts quarter notes, four to a bar, and the degrees in prog
// start at zero, so 0 is the tonic chord and 5 the sixth.
struct Song {
    Kind kind;
    double bpm;
    int root;            // MIDI note of the key's tonic in the bass octave
    bool minor;
    int prog[4];         // scale degrees, one chord per bar
    bool square_lead;
};

// The transparent comparator lets find take a string_view without building a string. An id with no
// row here gets the fallback song in design_music.
const std::map<std::string, Song, std::less<>> SONGS = {
    {"mus_race_king", {Kind::Rock, 140, 40, true, {0, 5, 2, 6}, false}},
    {"mus_race_arcade", {Kind::Electro, 150, 45, true, {0, 5, 3, 4}, true}},
    {"mus_race_velkstra", {Kind::Electro, 128, 38, true, {0, 5, 2, 6}, false}},
    {"mus_race_velkstra_1", {Kind::Electro, 132, 41, false, {0, 4, 5, 3}, true}},
    {"mus_race_velkstra_2", {Kind::Electro, 136, 43, true, {0, 3, 5, 4}, false}},
    {"mus_race_anthem_20260927", {Kind::Anthem, 124, 36, false, {0, 4, 5, 3}, false}},
    {"mus_race_extra_20260927", {Kind::Electro, 145, 47, true, {0, 6, 5, 4}, true}},
    {"mus_race_theme_20260927", {Kind::Rock, 130, 39, false, {0, 3, 4, 3}, false}},
    {"mus_race_velkstra_3", {Kind::Electro, 138, 36, true, {0, 5, 6, 4}, true}},
    {"mus_race_anthem_2_20261003", {Kind::Anthem, 126, 38, false, {0, 5, 3, 4}, false}},
    {"mus_startup_anthem", {Kind::Anthem, 110, 36, false, {0, 3, 5, 4}, false}},
    {"mus_menu_garage", {Kind::Rock, 124, 45, true, {0, 5, 3, 4}, false}},
    {"mus_race_fugitive", {Kind::Rock, 148, 40, true, {0, 6, 5, 6}, false}},
    {"mus_results", {Kind::Anthem, 120, 41, false, {0, 5, 3, 4}, false}},
    {"mus_tension_king", {Kind::Tension, 128, 40, true, {0, 0, 5, 6}, false}},
    {"mus_tension_fugitive", {Kind::Tension, 144, 38, true, {0, 0, 1, 0}, false}},
    // Stingers of the round's end.
    {"end_victory", {Kind::Rock, 150, 40, false, {0, 3, 4, 0}, false}},
    {"end_defeat", {Kind::Rock, 90, 40, true, {0, 6, 5, 4}, false}},
};

// Turns a zero-based scale degree into a MIDI note, carrying whole octaves. In minor with root 40,
// degree 9 is one octave plus index 2, so 40 + 12 + 3 = 55. The negative branch rounds down, so
// degree -1 is the seventh note of the octave below.
int scale_note(const Song& s, int degree) {
    static constexpr int MINOR[] = {0, 2, 3, 5, 7, 8, 10};
    static constexpr int MAJOR[] = {0, 2, 4, 5, 7, 9, 11};
    const int octave = degree >= 0 ? degree / 7 : (degree - 6) / 7;
    const int d = degree - octave * 7;
    return s.root + 12 * octave + (s.minor ? MINOR[d] : MAJOR[d]);
}

// Writes parts into out bar by bar. It holds references, so the song and the sound must outlive
// it. The motifs and the plucked chords draw from the same rng, so the order of calls is part of
// the result for a given seed.
struct Arranger {
    const Song& song;
    Sound& out;
    bool wrap;
    Rng rng;
    double beat;  // seconds

    // Positions are converted from beats counted from the start of the track, so rounding to
    // frames does not build up from bar to bar.
    long at(double beats) const { return static_cast<long>(frames_of(beats * beat)); }

    // Density 0 leaves only kicks, 1 and 2 add the snare on the second and fourth beats and
    // eighth-note hats, and 3 doubles the hats to sixteenths. Electro kicks on all four beats at
    // any density; the other kinds do so only from 3 up.
    void drum_bar(int bar, int density, bool fill) {
        const Drums& d = drums();
        const double b0 = bar * 4.0;
        for (int k = 0; k < 4; ++k) {
            if (song.kind == Kind::Electro || density >= 3 || k % 2 == 0) out.add(d.kick, at(b0 + k), 0.9, 0.0, wrap);
            if (k % 2 == 1 && density >= 1) out.add(d.snare, at(b0 + k), 0.55, 0.05, wrap);
        }
        if (song.kind == Kind::Rock && density >= 2) out.add(d.kick, at(b0 + 2.5), 0.7, 0.0, wrap);
        if (density >= 1)
            for (int e = 0; e < (density >= 3 ? 16 : 8); ++e) {
                const double step = density >= 3 ? 0.25 : 0.5;
                // Comparing with == is exact here, since multiples of 0.25 and 0.5 have no
                // rounding error in binary.
                const bool off = std::fmod(e * step, 1.0) == 0.5;
                out.add(song.kind == Kind::Electro && off ? d.open_hat : d.hat, at(b0 + e * step), off ? 0.22 : 0.16, 0.3, wrap);
            }
        // Four sixteenth snares fill the last beat on top of the normal hits, rising in gain from
        // 0.30 to 0.54.
        if (fill)
            for (int k = 0; k < 4; ++k) out.add(d.snare, at(b0 + 3.0 + k * 0.25), 0.3 + 0.08 * k, -0.1, wrap);
    }

    void crash(int bar) { out.add(drums().crash, at(bar * 4.0), 0.25, -0.3, wrap); }

    // Eighth notes, or quarters for Tension. Electro raises every second note by an octave. Notes
    // last 95 percent of their slot, which leaves a small gap between repeats.
    void bass_bar(int bar, int degree) {
        const double hz = midi_hz(scale_note(song, degree) + 12);
        const int pattern = song.kind == Kind::Tension ? 2 : 1;
        for (int e = 0; e < 8; e += pattern) {
            const bool up = song.kind == Kind::Electro && e % 2 == 1;
            auto x = osc(up ? hz * 2 : hz, beat * 0.5 * pattern * 0.95, false);
            sweep_lowpass(x, [](double u) { return 400 + 1400 * std::exp(-u * 4.0); });
            envelope(x, 0.003, beat * 0.6);
            out.add(x, at(bar * 4.0 + e * 0.5), 0.42, 0.0, wrap);
        }
    }

    void chords_bar(int bar, int degree, double level) {
        if (song.kind == Kind::Rock) {
            // Root, fifth and octave leave out the third, so one shape fits every degree in major
            // or minor. Accents on eighths 0, 3 and 6 group the bar as 3+3+2 and ring longer and
            // brighter than the muted notes between.
            const int n = scale_note(song, degree) + 12;
            for (int e = 0; e < 8; ++e) {
                const bool accent = e == 0 || e == 3 || e == 6;
                std::vector<float> x(frames_of(beat * (accent ? 0.9 : 0.45)));
                for (int iv : {0, 7, 12}) mix_into(x, pluck(midi_hz(n + iv), static_cast<double>(x.size()) / RATE, 0.7, rng), 0.5);
                // The three strings are mixed before clipping so that they distort together as one
                // amplifier would. Level is applied later, so it changes loudness but not the
                // amount of distortion.
                soft_clip(x, 5.0);
                lowpass(x, accent ? 3200 : 1800);
                envelope(x, 0.002, accent ? beat * 0.5 : beat * 0.12);
                out.add(x, at(bar * 4.0 + e * 0.5), level * (accent ? 0.32 : 0.22), e % 2 ? 0.45 : -0.45, wrap);
            }
            return;
        }
        // Stacking every second scale degree builds a triad that stays in key. Each note sounds
        // twice, 0.3 percent flat on the left and 0.3 percent sharp on the right, which widens the
        // pad.
        for (int k = 0; k < 3; ++k) {
            const double hz = midi_hz(scale_note(song, degree + 2 * k) + 24);
            for (double detune : {0.997, 1.003}) {
                auto x = osc(hz * detune, beat * 4.0, false);
                lowpass(x, 1500);
                lowpass(x, 1500);
                fade_edges(x, beat * 0.3, beat * 0.8);
                out.add(x, at(bar * 4.0), level * 0.12, detune < 1 ? -0.5 : 0.5, wrap);
            }
        }
    }

    // A two-bar motif of eighth notes: -1 is a rest, otherwise a scale degree above the tonic.
    std::vector<int> motif(int degree_a, int degree_b) {
        std::vector<int> m(16, -1);
        int last = 7 + degree_a + 2 * rng.below(3);
        for (int e = 0; e < 16; ++e) {
            const int chord = e < 8 ? degree_a : degree_b;
            const bool strong = e % 4 == 0;
            if (rng.uniform() > (strong ? 0.9 : 0.5)) continue;
            if (strong || rng.uniform() < 0.5) {
                // Chord tones an octave up: degree 0 gives 7, 9, 11 and 14. The one closest to the
                // previous note wins, except that a random draw now and then takes a farther one,
                // so the line mostly moves in small steps with a few leaps.
                const int tones[] = {chord + 7, chord + 9, chord + 11, chord + 14};
                int best = tones[0];
                for (int t : tones) if (std::abs(t - last) < std::abs(best - last) || rng.uniform() < 0.2) best = t;
                last = best;
            } else {
                last += rng.uniform() < 0.5 ? 1 : -1;
            }
            // Only the stored note is clamped, not last, so a line that strays past the limit
            // repeats it until it walks back. The lower bound keeps notes clear of the -1 that
            // marks a rest.
            m[static_cast<std::size_t>(e)] = std::clamp(last, 5, 16);
        }
        // A phrase has to open with a note, so a rest in the first slot becomes the chord's root.
        if (m[0] < 0) m[0] = 7 + degree_a;
        return m;
    }

    void lead_phrase(int bar, const std::vector<int>& m, double level) {
        for (std::size_t e = 0; e < m.size(); ++e) {
            if (m[e] < 0) continue;
            // A note is held through the rests after it, up to four eighths in all. With a note
            // followed by five rests it lasts two beats and the last two slots stay silent.
            std::size_t len = 1;
            while (e + len < m.size() && m[e + len] < 0 && len < 4) ++len;
            const double seconds = beat * 0.5 * static_cast<double>(len);
            auto x = osc(midi_hz(scale_note(song, m[e]) + 12), seconds * 0.95, song.square_lead, 0.004);
            lowpass(x, song.square_lead ? 2600 : 3400);
            envelope(x, 0.008, seconds * 0.8);
            const long start = at(bar * 4.0 + static_cast<double>(e) * 0.5);
            out.add(x, start, level * 0.2, -0.15, wrap);
            out.add(x, start + at(0.75), level * 0.07, 0.5, wrap);  // a dotted-eighth echo
        }
    }
};

// Draws the motifs, then takes one of two paths: a short cadence for stingers, or an arrangement
// bar by bar with reverb and levelling at the end.
Sound song_render(const Song& song, double seconds, bool loop, std::uint64_t seed) {
    Sound out(frames_of(seconds));
    Arranger a{song, out, loop, Rng(seed), 60.0 / song.bpm};
    // The small addend guards against a whole number of bars coming out just below itself: 48 s at
    // 140 bpm is 28 bars, but the division may give 27.999.
    const int bars = std::max(1, static_cast<int>(std::floor(seconds / (4.0 * a.beat) + 1e-6)));
    const bool stinger = seconds < 4.0;
    // Without a loop the last bar is kept back for the closing chord, so 20 bars play as 19 plus
    // the ending.
    const int playable = loop || stinger ? bars : std::max(1, bars - 1);
    auto prog = [&](int bar) { return song.prog[bar % 4]; };
    std::vector<int> motif_a = a.motif(prog(0), prog(1)), motif_b = a.motif(prog(2), prog(3));
    std::vector<int> motif_c = a.motif(prog(0), prog(1));
    // The third motif keeps the first bar it drew and takes about half the steps of its second bar
    // from motif_b, so the two sound related.
    for (std::size_t k = 8; k < 16; ++k) if (a.rng.uniform() < 0.5) motif_c[k] = motif_b[k];
    if (stinger) {
        // A short cadence: chord hits on each beat-and-a-half with a crash on the first.
        const int steps = song.minor ? 4 : 3;
        // Hits are at most a beat and a half apart, and closer when needed, so that the last falls
        // no later than 55 percent of the length and has room to ring.
        const double spacing = std::min(1.5, seconds * 0.55 / ((steps - 1) * a.beat));
        for (int k = 0; k < steps; ++k) {
            const double when = k * spacing;
            const int degree = song.prog[k % 4];
            std::vector<float> x(frames_of(seconds - when * a.beat));
            const int n = scale_note(song, degree) + 12;
            // The top note is the third, an octave up: 16 semitones in a major song, lowered to 15
            // in a minor one.
            for (int iv : {0, 7, 12, 16}) mix_into(x, pluck(midi_hz(n + (song.minor && iv == 16 ? 15 : iv)), static_cast<double>(x.size()) / RATE, 0.8, a.rng), 0.4);
            soft_clip(x, 3.0);
            lowpass(x, 3500);
            envelope(x, 0.002, k == steps - 1 ? 0.9 : 0.35);
            out.add(x, a.at(when), 0.5, k % 2 ? 0.3 : -0.3);
            out.add(drums().kick, a.at(when), 0.9);
            out.add(drums().snare, a.at(when), 0.4);
        }
        out.add(drums().crash, 0, 0.3);
        out.add(drums().crash, a.at((steps - 1) * spacing), 0.3);
        reverb(out, 0.3, 0.84, false);
        // Fading follows the reverb because its tail is cut at the end of the buffer, which would
        // otherwise click.
        for (auto* side : {&out.l, &out.r}) fade_edges(*side, 0.002, 0.25);
        out.normalize(0.9);
        return out;
    }
    const int intro = loop || song.kind == Kind::Tension ? 0 : 4;
    for (int bar = 0; bar < playable; ++bar) {
        const int degree = prog(bar);
        // Sections last eight bars. With an intro of four, bar 22 gives (22 - 4) / 8 = 2, the
        // break.
        const int section = bar < intro ? -1 : ((bar - intro) / 8) % 4;  // verse, chorus, break, chorus
        const bool last_of_section = bar >= intro && (bar - intro) % 8 == 7;
        if (song.kind == Kind::Tension) {
            a.drum_bar(bar, 1, false);
            a.bass_bar(bar, degree);
            a.chords_bar(bar, degree, 0.6);
            continue;
        }
        const bool anthem = song.kind == Kind::Anthem;
        if (section == -1) {
            a.drum_bar(bar, bar < 2 ? 0 : 1, bar == intro - 1);
            if (bar >= 2) a.bass_bar(bar, degree);
            a.chords_bar(bar, degree, 0.5);
            continue;
        }
        if ((bar - intro) % 8 == 0) a.crash(bar);
        // The break drops to the lowest density, verses use 2, and choruses 3, or 2 in an anthem.
        const int density = section == 2 ? 0 : section == 1 || section == 3 ? (anthem ? 2 : 3) : 2;
        a.drum_bar(bar, density, last_of_section);
        if (section != 2 || (bar - intro) % 8 >= 4) a.bass_bar(bar, degree);
        a.chords_bar(bar, degree, section == 2 ? 1.2 : 1.0);
        // Motifs span two bars, so they start only on even bars of a section, in the order a, c,
        // a, b.
        if ((bar - intro) % 2 == 0 && section != 0) {
            const int in_section = ((bar - intro) % 8) / 2;
            const std::vector<int>& m = in_section == 3 ? motif_b : in_section == 1 ? motif_c : motif_a;
            a.lead_phrase(bar, m, section == 2 ? 0.7 : 1.0);
        } else if (section == 0 && (bar - intro) % 8 == 4) {
            a.lead_phrase(bar, motif_a, 0.6);  // a glimpse of the tune in the verse
        }
    }
    if (!loop) {
        // The ending: the tonic held over a last crash, fading out.
        const int bar = playable;
        a.crash(bar);
        out.add(drums().kick, a.at(bar * 4.0), 0.9);
        a.chords_bar(bar, 0, 1.0);
        // The fade takes 8 percent of the length up to 2.5 s, so 1.6 s for a 20 s track. It
        // precedes the reverb, so the room still rings beneath it.
        for (auto* side : {&out.l, &out.r}) fade_edges(*side, 0.005, std::min(2.5, seconds * 0.08));
    }
    reverb(out, 0.22, 0.82, loop);
    // Levelling must come last, since the reverb adds to the peaks.
    out.normalize(0.9);
    return out;
}

}  // namespace

// The seed comes from the id alone, so a track renders the same each time whichever thread takes
// it.
Sound design_music(std::string_view id, double seconds, bool loop) {
    const auto it = SONGS.find(id);
    const Song song = it != SONGS.end() ? it->second : Song{Kind::Electro, 128, 40, true, {0, 5, 2, 6}, false};
    return song_render(song, seconds, loop, seed_of(id));
}

}  // namespace sound_gen
