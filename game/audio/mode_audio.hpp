// ModeAudio: the sound kit of a mode's own round view (the Coliseum arena, the Fugitif match).
// Unlike GameAudio it keeps off the named buses: its players of its own sit on the master
// output and the saved mix of "audio.cfg" is applied as linear gains on each play, so a mode
// sounds the same whatever the menu's mixer is doing.
//
// What it holds: named players made when it enters the tree (the owner lists them), the two
// gains read from the mix once at that moment, a shuffled bag over a playlist that never draws
// the same song twice in a row (also across refills), and a once-only results fade.
//
// play(player, id, gain): an id missing from the catalogue plays nothing; otherwise a copy of the
// row's stream (so the loop settings of one play never leak into another), looping when the row
// loops (a WAV then loops forward over its whole length), at gain_db + 20·log10(max(1e-5, gain)),
// from the start, replacing whatever the player played. Muted therefore means about −100 dB.
//
// The owner decides when a song may be drawn (`may_draw`), the players to pause each frame, the
// cues and their gains; this node never reads a match.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio_stream.hpp"
#include "engine/core/node.hpp"
#include "engine/core/random.hpp"
#include "game/audio/audio_catalog.hpp"
#include "game/audio/audio_settings.hpp"

namespace velkstra {
class AudioStreamPlayer;
}

namespace velkstra::game {

class ModeAudio : public Node {
public:
    static constexpr double MIN_GAIN = 0.00001;
    static constexpr const char* MUSIC = "music";
    static constexpr const char* RESULTS_CUE = "mus_results";

    // What a refill does when its drawing end holds the song just heard.
    enum class RepeatGuard {
        SendAway,     // that song goes to the other end of the bag
        BringFarEnd,  // the song at the other end comes to the drawing end
    };

    ModeAudio(std::string name, std::vector<std::string> player_names, RepeatGuard guard);
    ~ModeAudio() override;

    // --- set by the owner before entering the tree ---
    /// Reads the stream of a row (the catalogue file by default; tests hand their own).
    std::function<AudioStreamRef(const SoundAsset&)> load_stream;
    /// The saved mix; empty reads the defaults (full levels, not muted).
    std::filesystem::path settings_path;
    /// The songs of the bag (the race playlist by default).
    std::vector<std::string> playlist;
    /// Whether a song may still be drawn (the round is not decided yet); none: always.
    std::function<bool()> may_draw;
    /// The generator of the shuffles (tests seed it).
    RandomGenerator rng;

    // --- state ---
    double gain_music() const { return gain_music_; }
    double gain_fx() const { return gain_fx_; }
    AudioStreamPlayer* player(std::string_view name) const;
    const std::vector<std::string>& bag() const { return bag_; }
    const std::string& previous_song() const { return previous_song_; }
    bool results_started() const { return results_started_; }
    /// Every cue played, in order, with its player ("music:mus_results"), the last 64.
    std::vector<std::string> played;

    // --- operations ---
    static float volume_for(double gain_db, double gain);
    bool play(AudioStreamPlayer* target, std::string_view id, double gain);
    bool play(std::string_view player_name, std::string_view id, double gain);
    /// The next song out of the bag (refilled when empty); does not play it.
    std::string draw_song();
    /// Draws and plays the next song on the music player, unless `may_draw` says no or the
    /// results have begun; false when nothing was played.
    bool next_song();
    /// The results, once per node: fades `players` out together (round_end_audio), then plays
    /// the results music on the music player at the music gain. A second call does nothing.
    bool start_results(const std::vector<std::string>& fade_players);

protected:
    void enter_tree() override;
    void exit_tree() override;

private:
    AudioStreamRef base_stream(std::string_view id, const SoundAsset& row);

    std::vector<std::string> player_names_;
    RepeatGuard guard_;
    std::map<std::string, AudioStreamPlayer*, std::less<>> players_;
    std::map<std::string, AudioStreamRef, std::less<>> streams_;
    double gain_music_ = 1.0;
    double gain_fx_ = 1.0;
    std::vector<std::string> bag_;  // the drawing end is the back
    std::string previous_song_;
    bool results_started_ = false;
    bool built_ = false;
};

}  // namespace velkstra::game
