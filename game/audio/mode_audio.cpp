/*
 * Plays catalogue sounds for a game mode through a fixed set of named players, with the music
 * drawn from a shuffled bag. `enter_tree` creates the players and reads the gains, so `play` by
 * name finds nothing before it. The music player's end signal calls `next_song`, which keeps the
 * playlist going until `start_results` closes it for good and hands the same player to the results
 * cue.
 */
#include "game/audio/mode_audio.hpp"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_stream_player.hpp"
#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "game/audio/round_end_audio.hpp"

namespace velkstra::game {

namespace {

AudioStreamRef load_catalogue_file(const SoundAsset& row) {
    std::string error;
    AudioStreamRef s = AudioStream::load(files::asset_path(row.path), &error);
    if (!s) log::warning("sound " + row.path + " not loaded (" + error + ")");
    return s;
}

}  // namespace

ModeAudio::ModeAudio(std::string name, std::vector<std::string> player_names, RepeatGuard guard)
    : Node(std::move(name)), player_names_(std::move(player_names)), guard_(guard) {
    // The loader and playlist are plain defaults that an owner can replace before the first sound
    // is played.
    load_stream = load_catalogue_file;
    playlist.assign(audio_catalog::RACE_PLAYLIST.begin(), audio_catalog::RACE_PLAYLIST.end());
    rng.randomize();
}

ModeAudio::~ModeAudio() = default;

void ModeAudio::enter_tree() {
    // Entering the tree again must not add a second set of players or connect the end signal
    // twice. The gains are therefore also read only once.
    if (built_) return;
    built_ = true;
    const AudioMix mix = settings_path.empty() ? AudioMix{} : audio_settings::load(settings_path);
    gain_music_ = mix.muted ? 0.0 : audio_settings::clamp_level(mix.music) / 100.0;
    gain_fx_ = mix.muted ? 0.0 : audio_settings::clamp_level(mix.effects) / 100.0;
    for (const std::string& name : player_names_) {
        auto* p = emplace_child<AudioStreamPlayer>("Mode_" + name);
        players_.emplace(name, p);
        // Every song's end draws the next: the playlist songs do not loop.
        if (name == MUSIC) p->finished.connect(this, [this] { next_song(); });
    }
}

// The players stay, but their streams and the cache are released; after a re-entry `base_stream`
// loads each row again on demand.
void ModeAudio::exit_tree() {
    for (auto& [name, p] : players_) {
        p->stop();
        p->stream.reset();
    }
    streams_.clear();
}

AudioStreamPlayer* ModeAudio::player(std::string_view name) const {
    const auto it = players_.find(name);
    return it == players_.end() ? nullptr : it->second;
}

float ModeAudio::volume_for(double gain_db, double gain) {
    // The floor keeps a muted gain of 0 away from log10(0), which is minus infinity. A row at -6
    // dB with gain 0.5 gives about -12 dB.
    return static_cast<float>(gain_db + 20.0 * std::log10(std::max(MIN_GAIN, gain)));
}

AudioStreamRef ModeAudio::base_stream(std::string_view id, const SoundAsset& row) {
    if (const auto it = streams_.find(id); it != streams_.end()) return it->second;
    AudioStreamRef s = load_stream ? load_stream(row) : nullptr;
    // A failed load is cached as null as well, so a missing file is tried and warned about once
    // rather than at every cue.
    streams_.emplace(std::string(id), s);
    return s;
}

// The checks come before the target is touched, so a false result leaves whatever it was playing
// undisturbed.
bool ModeAudio::play(AudioStreamPlayer* target, std::string_view id, double gain) {
    const SoundAsset* row = audio_catalog::find(id);
    if (!target || !row) return false;
    const AudioStreamRef base = base_stream(id, *row);
    if (!base) return false;
    // Loop settings go on a copy, because the cached stream is shared by later plays of the same
    // id.
    auto copy = std::make_shared<AudioStream>(*base);
    copy->loop = row->loop;
    if (row->loop && copy->format() == AudioStream::Format::Wav) {
        copy->loop_begin = 0;
        // The loop end is counted in sample frames: 2.5 s at 48000 Hz gives 120000. Rounding
        // absorbs the small error of the floating-point product.
        copy->loop_end = static_cast<std::int64_t>(std::llround(copy->length_seconds() * copy->sample_rate()));
    }
    target->stop();
    target->stream = copy;
    target->set_volume_db(volume_for(row->gain_db, gain));
    target->play(0.0);
    if (played.size() >= 64) played.erase(played.begin());
    std::string who = target->name();
    if (who.rfind("Mode_", 0) == 0) who = who.substr(5);
    played.push_back(who + ":" + std::string(id));
    return true;
}

bool ModeAudio::play(std::string_view player_name, std::string_view id, double gain) {
    return play(player(player_name), id, gain);
}

// Songs are taken from the back, and the bag is refilled only when empty, so each playlist entry
// is heard once per round of the bag.
std::string ModeAudio::draw_song() {
    if (bag_.empty()) {
        bag_ = playlist;
        rng.shuffle(bag_);
        // A fresh shuffle may put the song just heard next in line. With A, B, C and C just
        // played, SendAway gives C, A, B, so C comes last; the other guard gives B, C, A, so A
        // plays and C follows. A single-song playlist simply repeats.
        if (bag_.size() > 1 && bag_.back() == previous_song_) {
            if (guard_ == RepeatGuard::SendAway) {
                std::rotate(bag_.begin(), bag_.end() - 1, bag_.end());
            } else {
                std::string far = bag_.front();
                bag_.erase(bag_.begin());
                bag_.push_back(std::move(far));
            }
        }
    }
    if (bag_.empty()) return {};
    std::string song = bag_.back();
    bag_.pop_back();
    previous_song_ = song;
    return song;
}

bool ModeAudio::next_song() {
    // Checked before drawing, so a refused call does not use up a song.
    if (results_started_ || (may_draw && !may_draw())) return false;
    const std::string song = draw_song();
    return !song.empty() && play(MUSIC, song, gain_music_);
}

bool ModeAudio::start_results(const std::vector<std::string>& fade_players) {
    if (results_started_) return false;
    // Set before the fade begins, so a song that ends during it cannot start another one.
    results_started_ = true;
    std::vector<AudioStreamPlayer*> list;
    for (const std::string& name : fade_players)
        if (AudioStreamPlayer* p = player(name)) list.push_back(p);
    // The fade may finish after this node is destroyed; the handle then yields null and the
    // results cue is skipped.
    Handle<ModeAudio> self(this);
    round_end_audio::fade_out(*this, list, [self] {
        if (ModeAudio* a = self.get()) a->play(MUSIC, RESULTS_CUE, a->gain_music_);
    });
    return true;
}

}  // namespace velkstra::game
