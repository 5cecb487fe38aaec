// velkstra_sound_gen <assets folder>: writes every sound file of the catalogue under
// <assets folder>/audio, WAV for the .wav rows and Ogg Vorbis for the .ogg rows, each exactly as
// long as its row's duration. The build runs it whenever the generator changes; the files are not
// committed. Rows that share a file (the two winning stingers) write it once.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "designs.hpp"
#include "game/audio/audio_catalog.hpp"

namespace {

struct Job {
    std::string id;
    std::string path;
    double seconds;
    bool loop;
    double gain_db;
    bool music;
};

// The music rows carry different gains; each track is brought to the loudness that, at its
// row's gain, plays at MUSIC_LOUDNESS_DB, with a soft knee taking the few peaks that would pass
// full scale, so the playlist does not jump in level from one track to the next.
constexpr double MUSIC_LOUDNESS_DB = -30.0;

void level_music(sound_gen::Sound& s, double gain_db) {
    double energy = 0.0;
    for (std::size_t i = 0; i < s.size(); ++i) energy += 0.5 * (s.l[i] * s.l[i] + s.r[i] * s.r[i]);
    const double rms = std::sqrt(energy / static_cast<double>(std::max<std::size_t>(1, s.size())));
    if (rms <= 1e-9) return;
    // At most about 4 dB of the loudest peaks go through the knee.
    s.scale(std::min(std::pow(10.0, (MUSIC_LOUDNESS_DB - gain_db) / 20.0) / rms, 1.4 / std::max(1e-9, s.peak())));
    constexpr double KNEE = 0.7;
    for (auto* side : {&s.l, &s.r})
        for (float& v : *side) {
            const double a = std::abs(v);
            if (a > KNEE) v = static_cast<float>(std::copysign(KNEE + (0.89 - KNEE) * std::tanh((a - KNEE) / (0.89 - KNEE)), v));
        }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: velkstra_sound_gen <assets folder>\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    const bool timing = std::getenv("SOUND_GEN_TIMING") != nullptr;
    std::map<std::string, Job> by_path;
    for (const auto& [id, row] : velkstra::game::audio_catalog::assets()) {
        auto& job = by_path[row.path];
        if (job.id.empty() || id < job.id) job = Job{id, row.path, row.duration_s, row.loop, row.gain_db, row.category == "music"};
    }
    std::vector<Job> jobs;
    for (auto& [path, job] : by_path) jobs.push_back(job);
    // Longest first, so the music does not leave one thread working alone at the end.
    std::sort(jobs.begin(), jobs.end(), [](const Job& a, const Job& b) { return a.seconds > b.seconds; });
    std::atomic<std::size_t> next{0};
    std::atomic<int> failures{0};
    auto work = [&] {
        for (std::size_t k; (k = next++) < jobs.size();) {
            const Job& job = jobs[k];
            // The champion's stinger is the victory one.
            const std::string design = job.id == "end_champion" ? "end_victory" : job.id;
            const auto t0 = std::chrono::steady_clock::now();
            sound_gen::Sound s = sound_gen::design_effect(design, job.seconds, job.loop);
            if (job.music) level_music(s, job.gain_db);
            const auto t1 = std::chrono::steady_clock::now();
            const std::filesystem::path out = root / job.path;
            std::error_code ec;
            std::filesystem::create_directories(out.parent_path(), ec);
            const bool ogg = out.extension() == ".ogg";
            const bool ok = ogg ? sound_gen::write_ogg(out, s, 0.35f, static_cast<std::uint32_t>(sound_gen::seed_of(job.id)))
                                : sound_gen::write_wav(out, s, false);
            if (timing)
                std::printf("%-28s render %6.0f ms  write %6.0f ms\n", job.id.c_str(),
                            std::chrono::duration<double, std::milli>(t1 - t0).count(),
                            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t1).count());
            if (!ok) {
                std::fprintf(stderr, "sound_gen: cannot write %s\n", out.c_str());
                ++failures;
            }
        }
    };
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 6u);
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work);
    for (auto& t : pool) t.join();
    std::printf("sound_gen: %zu files under %s/audio\n", jobs.size(), root.c_str());
    return failures ? 1 : 0;
}
