// The game's mixer at full load: 12 one-shot voices, the 8 loop players of a car racing next to
// the truck on the deck, and two music streams in a cross-fade, mixed into the master with the
// limiter. One iteration is one second of audio (48 kHz, blocks of 1024 frames) plus the mixer's
// 60 frame updates, so the time per iteration in ms / 10 is the share of one core in percent.
// The generated sound files are used (VELKSTRA_ASSETS_DIR, else the build's assets folder).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "engine/audio/audio_server.hpp"
#include "engine/audio/audio_stream_player.hpp"
#include "engine/core/files.hpp"
#include "engine/core/scene_tree.hpp"
#include "game/audio/game_audio.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

void use_build_assets() {
    if (const char* env = std::getenv("VELKSTRA_ASSETS_DIR"); env && *env) return;
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) files::set_assets_dir(exe.parent_path().parent_path() / "assets");
}

AudioFrame busy_frame() {
    AudioFrame f;
    f.car = 1;
    f.round_number = 1;
    f.session_started = true;
    f.has_drivers = true;
    f.speed = 9.0;
    f.truck_distance = 12.0;
    f.trailer_speed = 8.0;
    f.on_trailer = true;
    f.forward_speed = 5.0;
    f.slide = 3.0;
    f.hold = 2.5;
    return f;
}

void BM_GameAudioSecond(benchmark::State& state) {
    use_build_assets();
    SceneTree tree;
    Node* scene = tree.set_current_scene_now(std::make_unique<Node>("Main"));
    GameAudio* audio = scene->add(std::make_unique<GameAudio>());
    const AudioFrame frame = busy_frame();
    for (int k = 0; k < 30; ++k) audio->step(1.0 / 60.0, frame);
    // Two music streams held mid-way through a very long cross-fade.
    audio->select_music("mus_race_velkstra", 0.01);
    audio->step(0.05, frame);
    audio->select_music("mus_race_velkstra_1", 1e6);
    for (const auto& slot : audio->music_slots())
        if (slot.player->stream) slot.player->stream->loop = true;  // however long the run
    // Twelve one-shot voices, kept sounding by looping their streams.
    AudioMixer& mixer = tree.service<AudioServer>().mixer();
    const char* cues[] = {"impact_heavy_01", "impact_medium_02", "impact_light_03", "ramp_landing", "ramp_fall", "truck_horn",
                          "truck_swerve", "vehicle_ignition", "race_go", "king_hold_begin", "net_join", "ui_confirm"};
    for (const char* id : cues) {
        AudioStreamRef s = AudioStream::load(files::asset_path(audio_catalog::find(id)->path));
        if (!s) {
            state.SkipWithError("generated sounds not found");
            return;
        }
        auto copy = std::make_shared<AudioStream>(*s);
        copy->loop = true;
        mixer.play(copy, GameAudio::EFFECTS_BUS, -10.0f, 1.03f);
    }
    constexpr int BLOCK = 1024;
    std::vector<float> out(BLOCK * 2);
    double spent = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int done = 0, frame_no = 0; done < mixer.sample_rate(); done += BLOCK) {
            mixer.mix(out.data(), BLOCK);
            // The frame updates that fall within this block.
            for (; frame_no * mixer.sample_rate() / 60 < done + BLOCK && frame_no < 60; ++frame_no) audio->step(1.0 / 60.0, frame);
        }
        benchmark::DoNotOptimize(out.data());
        spent += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["voices"] = mixer.active_voices();
    // Seconds of work per second of audio, in percent of one core.
    state.counters["core_percent"] = state.iterations() ? 100.0 * spent / static_cast<double>(state.iterations()) : 0.0;
}
BENCHMARK(BM_GameAudioSecond)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
