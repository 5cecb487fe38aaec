/*
 * Checks the mixer against values worked out beforehand: a test plays streams built in memory,
 * pulls blocks of interleaved stereo floats and compares samples or peaks, so time is counted in
 * frames. The player test also mixes by hand, but reads the end of a voice after a scene tree
 * iteration. In the device tests SDL's dummy driver pulls the mixer on its own clock, and a
 * capture on bus 0, the master, shows what was played, so those tests rely on bounded waits. The
 * decoding table needs no mixer and feeds hand-built bytes to AudioStream::decode.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/audio/audio_mixer.hpp"
#include "engine/audio/audio_server.hpp"
#include "engine/audio/audio_stream.hpp"
#include "engine/audio/audio_stream_player.hpp"
#include "engine/core/scene_tree.hpp"

using namespace velkstra;

namespace {

constexpr int RATE = 48000;

// Left and right hold the same value in each frame, so a sample of the mix shows the sum of the
// gains wherever it is taken, until the stream ends.
AudioStreamRef constant(float value, int frames, int rate = RATE) {
    return AudioStream::from_frames(std::vector<float>(static_cast<std::size_t>(frames) * 2, value), rate);
}

std::vector<float> mix(AudioMixer& m, int frames) {
    std::vector<float> out(static_cast<std::size_t>(frames) * 2);
    m.mix(out.data(), frames);
    return out;
}

float peak(const std::vector<float>& v) {
    float p = 0.0f;
    for (float s : v) p = std::max(p, std::abs(s));
    return p;
}

// A WAV file in memory: `bits` per sample, the samples given as raw little-endian bytes.
std::string wav(int format, int channels, int rate, int bits, const std::string& samples, int data_size_override = -1) {
    auto le32 = [](std::uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    auto le16 = [](std::uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    std::string fmt = le16(static_cast<std::uint16_t>(format)) + le16(static_cast<std::uint16_t>(channels)) +
                      le32(static_cast<std::uint32_t>(rate)) + le32(static_cast<std::uint32_t>(rate * channels * bits / 8)) +
                      le16(static_cast<std::uint16_t>(channels * bits / 8)) + le16(static_cast<std::uint16_t>(bits));
    const std::uint32_t data_size = data_size_override >= 0 ? static_cast<std::uint32_t>(data_size_override)
                                                            : static_cast<std::uint32_t>(samples.size());
    // The LIST body has an odd size of 3, so RIFF's alignment adds a pad byte that the size does
    // not count. A decoder must step over both the unknown chunk and the pad to find `data`.
    std::string body = "WAVE" + std::string("fmt ") + le32(16) + fmt + "LIST" + le32(3) + "abc" + std::string(1, '\0') +
                       "data" + le32(data_size) + samples;
    return "RIFF" + le32(static_cast<std::uint32_t>(body.size())) + body;
}

}  // namespace

// The 4800-frame streams outlast the four blocks of 256 mixed here, so a changed sum comes from a
// volume or a mute, not from a voice that ended.
TEST(AudioMixer, VoicesOnBusesSumIntoTheMaster) {
    AudioMixer m(RATE);
    const int effects = m.add_bus("QZ Effects");
    const int ui = m.add_bus("QZ UI");
    EXPECT_EQ(m.add_bus("QZ UI"), ui) << "a known name is not added twice";
    m.play(constant(0.1f, 4800), "QZ Effects");
    m.play(constant(0.2f, 4800), "QZ UI");
    m.play(constant(0.05f, 4800), "No Such Bus");  // unknown: the master
    auto out = mix(m, 256);
    EXPECT_NEAR(out[100], 0.35f, 1e-5f);

    // 10^(-6.0206 / 20) is 0.5, so the voice on this bus drops from 0.2 to 0.1 while it is
    // playing.
    m.set_bus_volume_db(ui, -6.0206f);  // half
    out = mix(m, 256);
    EXPECT_NEAR(out[100], 0.1f + 0.1f + 0.05f, 1e-4f);

    m.set_bus_mute(effects, true);
    out = mix(m, 256);
    EXPECT_NEAR(out[100], 0.1f + 0.05f, 1e-4f);
    m.set_bus_mute(0, true);
    out = mix(m, 256);
    EXPECT_EQ(peak(out), 0.0f) << "muting the master silences everything";
}

// The material peaks at 0.9 * 1.5 = 1.35, and +12 dB (about 3.98 times) lifts the music bus to
// about 5.4, against a ceiling of about 0.891. The 40 blocks take 40960 of the stream's 48000
// frames, so the input stays loud to the end.
TEST(AudioMixer, TheLimiterNeverLetsASampleAboveItsCeiling) {
    AudioMixer m(RATE);
    const int music = m.add_bus("QZ Music");
    m.set_bus_volume_db(music, 12.0f);
    ASSERT_TRUE(m.add_limiter(0, -1.0f));
    EXPECT_TRUE(m.has_limiter(0));
    // Loud square-ish material on two buses, with sudden jumps.
    std::vector<float> loud(48000 * 2);
    for (std::size_t i = 0; i < loud.size(); ++i) loud[i] = ((i / 200) % 2 ? 0.9f : -0.7f) * (i % 7 == 0 ? 1.5f : 1.0f);
    m.play(AudioStream::from_frames(loud, RATE), "QZ Music");
    m.play(AudioStream::from_frames(loud, RATE), AudioMixer::MASTER);
    const float ceiling = std::pow(10.0f, -1.0f / 20.0f);
    float worst = 0.0f;
    for (int block = 0; block < 40; ++block) worst = std::max(worst, peak(mix(m, 1024)));
    EXPECT_LE(worst, ceiling + 1e-6f);
    EXPECT_GT(worst, ceiling * 0.9f) << "limited, not silenced";
}

TEST(AudioMixer, WithoutALimiterTheOutputIsStillClampedToFullScale) {
    AudioMixer m(RATE);
    m.play(constant(0.8f, 4800));
    m.play(constant(0.8f, 4800));
    const auto out = mix(m, 512);
    EXPECT_FLOAT_EQ(peak(out), 1.0f);
}

// The ring holds 1000 frames. 300 mixed less 200 read leaves 100; 300 more make 400, and 700 more
// would make 1100, so the 100 oldest go. The ramp ends after 600 frames, and the silence after it
// is captured like sound.
TEST(AudioMixer, CaptureHandsOutExactlyWhatTheMasterPlayed) {
    AudioMixer m(RATE);
    auto capture = m.add_capture(0, 1000);
    std::vector<float> ramp;
    for (int i = 0; i < 600; ++i) ramp.insert(ramp.end(), {i / 1000.0f, -i / 1000.0f});
    m.play(AudioStream::from_frames(ramp, RATE));
    const auto out = mix(m, 300);
    ASSERT_EQ(capture->frames_available(), 300);
    const auto got = capture->read(200);
    ASSERT_EQ(got.size(), 400u);
    for (std::size_t i = 0; i < got.size(); ++i) ASSERT_FLOAT_EQ(got[i], out[i]) << i;
    EXPECT_EQ(capture->frames_available(), 100);
    // A full ring drops the oldest frames and counts them.
    mix(m, 300);
    mix(m, 700);
    EXPECT_EQ(capture->frames_available(), 1000);
    EXPECT_EQ(capture->discarded_frames(), 100u);
}

// The expected length is stream frames * RATE / stream_rate / pitch: 4800 * 48000 / 24000 / 1 =
// 9600 in the last case.
TEST(AudioMixer, PitchChangesHowLongAStreamPlaysAndTheEndIsReported) {
    struct Case {
        float pitch;
        int stream_rate;
        int expected_frames;  // output frames until the voice ends (±2)
    };
    const std::vector<Case> cases = {{1.0f, RATE, 4800}, {2.0f, RATE, 2400}, {0.5f, RATE, 9600}, {1.0f, 24000, 9600}};
    for (const Case& c : cases) {
        AudioMixer m(RATE);
        const VoiceId v = m.play(constant(0.5f, 4800, c.stream_rate), AudioMixer::MASTER, 0.0f, c.pitch);
        ASSERT_NE(v, 0u);
        int frames = 0;
        // The frame cap turns a voice that does not end into a failed comparison instead of a
        // hang.
        while (m.is_playing(v) && frames < 100000) {
            mix(m, 16);
            frames += 16;
        }
        // Counting in blocks of 16 can overshoot by up to 16 frames, on top of the ±2 allowed for
        // the voice itself.
        EXPECT_NEAR(frames, c.expected_frames, 18) << "pitch " << c.pitch << " rate " << c.stream_rate;
        EXPECT_EQ(m.take_finished(), std::vector<VoiceId>{v});
        EXPECT_EQ(m.active_voices(), 0);
    }
}

// 20 blocks of 256 are 5120 frames, about 51 passes over the loop. The looping voice keeps one of
// the 3 slots, two more voices fill the rest, and id 0 means refused.
TEST(AudioMixer, ALoopingStreamNeverEndsAndTheVoiceLimitRefusesExtraVoices) {
    AudioMixer m(RATE, 3);
    auto loop = constant(0.1f, 100);
    loop->loop = true;
    const VoiceId v = m.play(loop);
    for (int i = 0; i < 20; ++i) mix(m, 256);
    EXPECT_TRUE(m.is_playing(v));
    EXPECT_NE(m.play(constant(0.1f, 100)), 0u);
    EXPECT_NE(m.play(constant(0.1f, 100)), 0u);
    EXPECT_EQ(m.play(constant(0.1f, 100)), 0u) << "a fourth voice is refused";
    EXPECT_EQ(m.play(nullptr), 0u);
}

TEST(AudioStream, WavDecodingTable) {
    // Little-endian 0x4000 is 16384, and 16384 / 32768 = 0.5; 0xC000 is -16384. The explicit
    // lengths keep the zero bytes, where a plain C string would stop.
    const std::string s16 = std::string("\x00\x40", 2) + std::string("\x00\xC0", 2);  // +0.5, -0.5
    struct Case {
        const char* what;
        std::string bytes;
        std::string error;  // empty: loads
        int channels;
        std::int64_t frames;
        float first_left, first_right;
    };
    // Mono must come out on both sides, so those rows expect equal left and right. 8-bit samples
    // are unsigned around 128: 0xC0 is 192, and (192 - 128) / 128 = 0.5. The short data chunk
    // claims 4000 bytes but has 4, which gives 2 frames. The six-channel row holds one whole frame
    // of 12 bytes, so its channel count is what gets it refused.
    const std::vector<Case> cases = {
        {"16-bit mono", wav(1, 1, 22050, 16, s16), "", 1, 2, 0.5f, 0.5f},
        {"16-bit stereo", wav(1, 2, 44100, 16, s16), "", 2, 1, 0.5f, -0.5f},
        {"8-bit mono", wav(1, 1, 8000, 8, std::string("\xC0\x40", 2)), "", 1, 2, 0.5f, 0.5f},
        {"data chunk cut short plays what is there", wav(1, 1, 8000, 16, s16, 4000), "", 1, 2, 0.5f, 0.5f},
        {"not a RIFF file", "OggX garbage", "unsupported_format", 0, 0, 0, 0},
        {"empty", "", "invalid_data", 0, 0, 0, 0},
        {"ADPCM is refused", wav(2, 1, 8000, 4, "ab"), "unsupported_format", 0, 0, 0, 0},
        {"six channels are refused", wav(1, 6, 8000, 16, std::string(12, '\0')), "unsupported_format", 0, 0, 0, 0},
        {"zero rate is refused", wav(1, 1, 0, 16, s16), "unsupported_format", 0, 0, 0, 0},
        {"bad Ogg", std::string("OggS\0\2 not really", 18), "invalid_data", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto s = AudioStream::decode(c.bytes, &error);
        if (!c.error.empty()) {
            EXPECT_EQ(s, nullptr) << c.what;
            EXPECT_EQ(error, c.error) << c.what;
            continue;
        }
        ASSERT_NE(s, nullptr) << c.what << ": " << error;
        EXPECT_EQ(s->channels(), c.channels) << c.what;
        EXPECT_EQ(s->frame_count(), c.frames) << c.what;
        auto p = s->instance();
        float frame[2];
        ASSERT_EQ(p->read(frame, 1), 1) << c.what;
        EXPECT_NEAR(frame[0], c.first_left, 0.01f) << c.what;
        EXPECT_NEAR(frame[1], c.first_right, 0.01f) << c.what;
    }
    // A chunk whose size runs past the file (not the data chunk) is damage.
    std::string broken = wav(1, 1, 8000, 16, s16);
    // Offset 40 follows 12 bytes of RIFF header, 24 of `fmt ` chunk and the letters `LIST`. The
    // size goes from 3 to 127, while just 16 bytes come after it.
    broken[40] = '\x7F';  // the LIST chunk's size
    std::string error;
    EXPECT_EQ(AudioStream::decode(broken, &error), nullptr);
}

// The 480-frame cue ends within the 1024 frames mixed by hand. The signal is counted after the
// next iteration, and a further iteration must not raise it again.
TEST(AudioPlayers, FinishedIsRaisedOnceAndTheSilentServerPlaysNothing) {
    SceneTree tree;
    auto& audio = tree.service<AudioServer>();
    auto* player = tree.root()->emplace_child<AudioStreamPlayer>("Cue");
    player->stream = constant(0.3f, 480);
    int finished = 0;
    player->finished.connect([&] { ++finished; });
    ASSERT_TRUE(player->play());
    EXPECT_TRUE(player->is_playing());
    std::vector<float> out(2048);
    audio.mixer().mix(out.data(), 1024);
    tree.iteration(1.0 / 60.0);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(player->is_playing());
    tree.iteration(1.0 / 60.0);
    EXPECT_EQ(finished, 1);

    // stop() is not an end of stream.
    ASSERT_TRUE(player->play());
    player->stop();
    audio.mixer().mix(out.data(), 1024);
    tree.iteration(1.0 / 60.0);
    EXPECT_EQ(finished, 1);

    audio.set_silent();
    EXPECT_FALSE(player->play());
    EXPECT_EQ(audio.mixer().active_voices(), 0);
}

TEST(AudioDevice, TheDummyDriverPullsTheMixerInRealTime) {
    // SDL chooses its driver from this variable when audio is initialised, so it must be set
    // before open_device(). It stays set for the rest of the process.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    SceneTree tree;
    auto& audio = tree.service<AudioServer>();
    // The capture is in place before the tone starts, so it may begin with silence; that is why
    // the peak is checked below and not each sample.
    auto capture = audio.mixer().add_capture(0, 48000);
    const AudioDeviceStatus s = audio.open_device();
    ASSERT_TRUE(s.ok) << s.reason;
    EXPECT_EQ(audio.mode(), AudioServer::Mode::Device);
    auto* player = tree.root()->emplace_child<AudioStreamPlayer>("Tone");
    player->stream = constant(0.25f, 48000);
    ASSERT_TRUE(player->play());
    // Bounded wait: the dummy driver consumes about a block every 20 ms.
    for (int i = 0; i < 200 && capture->frames_available() < 2048; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GE(capture->frames_available(), 2048);
    const auto got = capture->read(capture->frames_available());
    EXPECT_NEAR(peak(got), 0.25f, 1e-4f);
}

// A new buffer size opens the device again: the voices play on from where they were (not from
// their start), and a device paused for the background stays paused.
TEST(AudioDevice, ANewBufferSizeKeepsTheVoicesAndThePause) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    SceneTree tree;
    auto& audio = tree.service<AudioServer>();
    auto capture = audio.mixer().add_capture(0, 48000 * 4);
    ASSERT_TRUE(audio.open_device().ok);
    auto* player = tree.root()->emplace_child<AudioStreamPlayer>("Tone");
    auto tone = constant(0.25f, 48000 * 2);
    tone->loop = true;
    player->stream = tone;
    ASSERT_TRUE(player->play());
    // Gives up after about 3 s. Frames already waiting in the capture count too, so it must be
    // drained first when new ones are meant.
    const auto wait_for = [&](int frames) {
        for (int i = 0; i < 300 && capture->frames_available() < frames; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return capture->frames_available() >= frames;
    };
    ASSERT_TRUE(wait_for(4096));
    const double before = player->playback_position();
    audio.set_low_latency(false);
    EXPECT_FALSE(audio.low_latency());
    // Without this drain, frames from before the reopening could satisfy the wait and prove
    // nothing about the new device.
    capture->read(capture->frames_available());
    ASSERT_TRUE(wait_for(4096)) << "the device pulls the mixer after opening again";
    EXPECT_NEAR(peak(capture->read(capture->frames_available())), 0.25f, 1e-4f);
    EXPECT_TRUE(player->is_playing());
    // 4096 frames more (85 ms) were played since `before`.
    EXPECT_GT(player->playback_position(), before + 0.05) << "the voice went on, not from its start";

    audio.set_device_paused(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    audio.set_low_latency(true);
    // Drained after the reopening, so the check counts frames pulled from here on. A running
    // device would deliver about 9600 in the next 200 ms at 48000.
    capture->read(capture->frames_available());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(capture->frames_available(), 0) << "a paused device stays paused";
    audio.set_device_paused(false);
    EXPECT_TRUE(wait_for(2048));
}

// Buses nothing reached in a block are not summed. What was on a bus must not play again once
// its voice ends (its buffer of the block before stays behind), and a limiter must recover over
// the silent blocks exactly as it does over silence that is played: the same mix with a silent
// voice keeping every bus busy is the reference.
TEST(AudioMixer, BusesThatFallSilentAddNothingAndTheirLimiterRecoversAsOverPlayedSilence) {
    // Returns all 11 blocks, so that two runs can be compared sample for sample. Sub feeds Music,
    // whose limiter sits at -6 dB, about 0.501; the loud voice arrives there at 0.9 * 0.708 =
    // 0.637, enough to set it working.
    const auto run = [](bool keep_busy) {
        AudioMixer m(RATE);
        const int music = m.add_bus("Music");
        const int sub = m.add_bus("Sub");
        m.set_bus_send(sub, "Music");
        m.add_limiter(music, -6.0f);
        m.set_bus_volume_db(sub, -3.0f);
        if (keep_busy) {
            AudioStreamRef zeros = constant(0.0f, 16);
            zeros->loop = true;
            m.play(zeros, "Music");
            m.play(zeros, "Sub");
        }
        std::vector<float> all;
        const auto block = [&] {
            const auto out = mix(m, 256);
            all.insert(all.end(), out.begin(), out.end());
            return out;
        };
        m.play(constant(0.9f, 300), "Sub");  // loud, into the limiter; ends in the second block
        block();
        block();
        // 300 frames fill one block and 44 frames of the next, so this third block is the first
        // without the loud voice.
        const auto after = block();
        EXPECT_EQ(peak(after), 0.0f) << "a bus that fell silent played its last block again";
        for (int i = 0; i < 6; ++i) block();
        // About 0.142 after Sub's -3 dB, well under the ceiling, so a reduction heard here is left
        // over from the loud voice. A limiter that stood still over the idle blocks would differ
        // from the reference.
        m.play(constant(0.2f, 600), "Sub");
        block();
        block();
        return all;
    };
    EXPECT_EQ(run(false), run(true));
}
