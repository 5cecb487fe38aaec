/*
 * Turns one AudioFrame per game frame into sound. process fetches the frame from the follow hook
 * and hands it to step, which ages the voices, spots a new round, switches phase, runs that
 * phase's cues and loops, and then ducks and mixes the music. One-shots go through play_sound into
 * a fixed voice pool, loops keep one player per slot, and music crossfades between two slots.
 * Cooldowns and ducking run on a clock that step advances, so they stand still in the background.
 * ready must have run before a cue can sound.
 */
#include "game/audio/game_audio.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/audio/audio_server.hpp"
#include "engine/audio/audio_stream_player.hpp"
#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/base_button.hpp"
#include "game/audio/round_end_audio.hpp"

namespace velkstra::game {
namespace {

constexpr double LOOP_SLEW_DB = 360.0;   // dB per second
constexpr double DUCK_RISE_DB = 260.0;
constexpr double DUCK_FALL_DB = 20.0;
constexpr double WIRE_INTERVAL = 0.25;
constexpr std::size_t PLAYED_KEEP = 64;

double towards(double value, double target, double step) {
    return value < target ? std::min(target, value + step) : std::max(target, value - step);
}

// The floor keeps log10 away from zero: 1.0 gives 0 dB, 0.5 about -6 dB, and 0 or a negative value
// -80 dB.
double gain_db(double linear) { return 20.0 * std::log10(std::max(1e-4, linear)); }

// Short compressed loops sound all the time while driving: decoding them once at load costs a
// little memory (about 0.7 MB per 2-second loop) and saves decoding them on every pass; the
// longer ambiences stay compressed.
constexpr double DECODED_LOOP_SECONDS = 4.0;

AudioStreamRef load_catalogue_file(const SoundAsset& row) {
    std::string error;
    AudioStreamRef s = AudioStream::load(files::asset_path(row.path), &error);
    if (!s) {
        log::warning("sound " + row.path + " not loaded (" + error + ")");
        return s;
    }
    if (row.loop && s->format() == AudioStream::Format::Ogg && s->length_seconds() <= DECODED_LOOP_SECONDS) {
        std::vector<float> pcm(static_cast<std::size_t>(s->frame_count()) * 2);
        const int got = s->instance()->read(pcm.data(), static_cast<int>(s->frame_count()));
        pcm.resize(static_cast<std::size_t>(std::max(0, got)) * 2);
        if (got > 0) return AudioStream::from_frames(std::move(pcm), s->sample_rate());
    }
    return s;
}

}  // namespace

GameAudio::GameAudio() : ImpactAudio("GameAudio") {
    load_stream = load_catalogue_file;
    button_cue = default_button_cue;
}

GameAudio::~GameAudio() = default;

// The pause and resume buttons get no cue because enter_phase already plays ui_pause or ui_resume
// when the phase changes; a cue here would double it.
std::string GameAudio::default_button_cue(const BaseButton& button) {
    const std::string& name = button.name();
    if (name == "PauseButton" || name == "ResumeButton") return {};
    if (name == "BackButton") return "ui_back";
    if (button.has_meta("chassis_choice")) return "ui_equip";
    return "ui_confirm";
}

// --- start and end ---

void GameAudio::ready() {
    rng.set_seed(random::secure_u64());
    AudioServer& server = tree()->service<AudioServer>();
    AudioMixer& mixer = server.mixer();
    for (const char* bus : {MUSIC_BUS, EFFECTS_BUS, UI_BUS}) mixer.add_bus(bus);
    if (!server.has_mark(LIMITER_MARK)) {
        mixer.add_limiter(0, LIMITER_CEILING_DB);
        server.set_mark(LIMITER_MARK);
    }
    for (int i = 0; i < VOICES; ++i) {
        voices_[static_cast<std::size_t>(i)].player = add(std::make_unique<AudioStreamPlayer>("Voice" + std::to_string(i)));
        voices_[static_cast<std::size_t>(i)].player->set_bus(EFFECTS_BUS);
    }
    for (int i = 0; i < 2; ++i) {
        MusicSlot& slot = music_[static_cast<std::size_t>(i)];
        slot.player = add(std::make_unique<AudioStreamPlayer>("Music" + std::to_string(i)));
        slot.player->set_bus(MUSIC_BUS);
        slot.player->finished.connect(this, [this, i] { music_finished(i); });
    }
    for (int i = 0; i < LOOPS; ++i) {
        loops_[static_cast<std::size_t>(i)].player = add(std::make_unique<AudioStreamPlayer>(std::string("Loop_") + LOOP_KEYS[static_cast<std::size_t>(i)]));
        loops_[static_cast<std::size_t>(i)].player->set_bus(EFFECTS_BUS);
    }
    // One-shots are loaded up front so that the first impact or click doesn't wait for the disk.
    // Loops and music are left out and load on first use through stream_for.
    for (const auto& [id, row] : audio_catalog::assets())
        if (!row.loop && row.category != "music") stream_for(id);
    if (!settings_path.empty()) mix_ = audio_settings::load(settings_path);
    apply_mix();
    if (show_preferences) show_preferences(mix_.music, mix_.effects, mix_.muted);
    Input& input = tree()->service<Input>();
    input.focus_changed.connect(this, [this](bool focused) { set_background(!focused); });
    input.pause_changed.connect(this, [this](bool paused) { set_background(paused); });
    if (open_device && server.mode() != AudioServer::Mode::Silent) {
        const AudioDeviceStatus status = server.open_device();
        if (status.ok) log::info("audio on " + status.driver);
    }
    set_up_ = true;
    set_process(true);
    if (Node* scene = tree()->current_scene()) wire_buttons(*scene);
}

// Players are stopped before their streams are dropped, and the cache goes last. The null checks
// cover a node that leaves the tree before ready has filled the slots.
void GameAudio::exit_tree() {
    stop_cues();
    stop_driving();
    for (MusicSlot& slot : music_) {
        if (!slot.player) continue;
        slot.player->stop();
        slot.player->stream.reset();
    }
    for (Voice& v : voices_) if (v.player) v.player->stream.reset();
    for (LoopPlayer& l : loops_) if (l.player) l.player->stream.reset();
    streams_.clear();
}

void GameAudio::process(double delta) {
    if (follow) {
        last_frame_ = follow();
        step(delta, last_frame_);
    }
    // Buttons added anywhere since the last walk get their cue; a tree of the same shape has no
    // new button, so an open menu is not walked again.
    wire_wait_ -= delta;
    if (wire_wait_ <= 0.0 && tree()) {
        wire_wait_ = WIRE_INTERVAL;
        Node& root = *tree()->root();
        if (&root != wired_root_ || root.structure_version() != wired_structure_) {
            wire_buttons(root);
            wired_root_ = &root;
            wired_structure_ = root.structure_version();
        }
    }
}

// --- the mix ---

void GameAudio::set_preferences(double music_level, double effects_level, bool silent, bool save) {
    mix_.music = audio_settings::clamp_level(music_level);
    mix_.effects = audio_settings::clamp_level(effects_level);
    mix_.muted = silent;
    apply_mix();
    // A failed write is not reported: the mix in memory stays applied.
    if (save && !settings_path.empty()) audio_settings::save(settings_path, mix_);
}

// The UI bus follows the effects level, as the mix holds only two levels. Level 50 gives about -6
// dB; level 0 is muted outright, since gain_db alone would stop at -80 dB. Outside a tree nothing
// happens, and ready applies the mix later.
void GameAudio::apply_mix() {
    if (!tree()) return;
    AudioMixer& mixer = tree()->service<AudioServer>().mixer();
    for (const char* name : {MUSIC_BUS, EFFECTS_BUS, UI_BUS}) {
        const int bus = mixer.bus_index(name);
        if (bus < 0) continue;
        const double level = std::string_view(name) == MUSIC_BUS ? mix_.music : mix_.effects;
        mixer.set_bus_mute(bus, mix_.muted || level <= 0.0);
        mixer.set_bus_volume_db(bus, static_cast<float>(gain_db(level / 100.0)));
    }
}

// Loads a stream once and hands out the cached one from then on. A null result is cached as well,
// so a missing file logs one warning instead of one per play.
AudioStreamRef GameAudio::stream_for(std::string_view id) {
    if (const auto it = streams_.find(id); it != streams_.end()) return it->second;
    const SoundAsset* row = audio_catalog::find(id);
    AudioStreamRef s = row && load_stream ? load_stream(*row) : nullptr;
    if (s && row->loop) {
        s->loop = true;
        if (s->format() == AudioStream::Format::Wav) {
            s->loop_begin = 0;
            s->loop_end = s->frame_count();
        }
    }
    streams_.emplace(std::string(id), s);
    return s;
}

// --- one-shots ---

double GameAudio::cooldown_of(std::string_view group) const {
    const auto it = cooldowns_.find(group);
    return it == cooldowns_.end() ? 0.0 : it->second;
}

// Starts a one-shot if the rules of its row allow it, and reports whether it did. The checks run
// in order: cooldown, instances of the group, then a voice. A refusal changes nothing, so a
// blocked cue doesn't extend its own cooldown.
bool GameAudio::play_sound(std::string_view id, double extra_db) {
    if (!set_up_ || !tree() || background_) return false;
    const SoundAsset* row = audio_catalog::find(id);
    if (!row) return false;
    const std::string group(audio_catalog::group_of(id, *row));
    if (clock < cooldown_of(group)) return false;
    int free_voice = -1, weakest = -1, same_group = 0;
    for (int i = 0; i < VOICES; ++i) {
        const Voice& v = voices_[static_cast<std::size_t>(i)];
        if (v.remaining <= 0.0) {
            if (free_voice < 0) free_voice = i;
            continue;
        }
        if (v.group == group) ++same_group;
        if (weakest < 0 || v.priority < voices_[static_cast<std::size_t>(weakest)].priority) weakest = i;
    }
    if (same_group >= row->max_instances) return false;
    int chosen = free_voice;
    // With the pool full, the lowest-ranked voice gives way, but only to a strictly higher
    // priority. If the weakest is 40, a cue of 40 is refused and one of 41 takes its voice.
    if (chosen < 0) {
        if (weakest < 0 || voices_[static_cast<std::size_t>(weakest)].priority >= row->priority) return false;
        chosen = weakest;
    }
    Voice& v = voices_[static_cast<std::size_t>(chosen)];
    v.player->stop();
    v.player->stream = stream_for(id);
    v.player->set_bus(row->category == "ui" ? UI_BUS : EFFECTS_BUS);
    v.player->set_volume_db(static_cast<float>(row->gain_db + extra_db));
    // 1200 cents double the pitch. A cue raised by 100 cents runs about 1.06 times faster, so its
    // voice is held for a time shorter by the same factor.
    const double cents = row->pitch_random_cents > 0 ? rng.u(-row->pitch_random_cents, row->pitch_random_cents) : 0.0;
    const double pitch = std::pow(2.0, cents / 1200.0);
    v.player->set_pitch_scale(static_cast<float>(pitch));
    v.priority = row->priority;
    v.group = group;
    v.cue = std::string(id);
    v.remaining = row->duration_s / pitch;
    v.player->play();
    cooldowns_[group] = clock + row->cooldown_ms / 1000.0;
    if (row->priority >= DUCKING_PRIORITY) duck_until_ = std::max(duck_until_, clock + row->duration_s + 0.45);
    played.emplace_back(id);
    while (played.size() > PLAYED_KEEP) played.pop_front();
    return true;
}

// Picks a random member of a numbered set but avoids the last one played: with count 3, drawing 3
// again gives 1. The choice is remembered only after a successful start. prefix is cut at 40
// characters to leave room in id for the suffix.
bool GameAudio::play_variant(std::string_view prefix, int count, double extra_db) {
    if (count < 1) return false;
    int n = rng.randi_range(1, count);
    if (const auto it = variants.find(prefix); it != variants.end() && it->second == n) n = n % count + 1;
    char id[48];
    std::snprintf(id, sizeof id, "%.*s_%02d", static_cast<int>(std::min<std::size_t>(prefix.size(), 40)), prefix.data(), n);
    if (!play_sound(id, extra_db)) return false;
    variants[std::string(prefix)] = n;
    return true;
}

void GameAudio::stop_cues() {
    for (Voice& v : voices_) {
        if (v.player) v.player->stop();
        v.remaining = 0.0;
    }
}

// --- loops ---

void GameAudio::loop_sound(Loop slot, const std::string& id, double gain, double pitch, double delta) {
    LoopPlayer& l = loops_[slot];
    AudioStreamPlayer& p = *l.player;
    // Written as a negated comparison so that a NaN gain also fades out. The player stops once it
    // is within 1 dB of silence, so an unheard loop doesn't keep running.
    if (!(gain > 0.001)) {
        p.set_volume_db(static_cast<float>(towards(p.volume_db(), SILENT_DB, LOOP_SLEW_DB * delta)));
        if (p.volume_db() <= SILENT_DB + 1.0) p.stop();
        return;
    }
    // A different cue in the same slot, such as gravel after asphalt, starts from silence and is
    // slewed up, so it doesn't burst in at full level.
    if (l.cue != id) {
        p.stop();
        p.stream = stream_for(id);
        l.cue = id;
        p.set_volume_db(static_cast<float>(SILENT_DB));
    }
    if (!p.is_playing()) p.play();
    const double eased = p.pitch_scale() + (pitch - p.pitch_scale()) * std::min(1.0, delta * 10.0);
    p.set_pitch_scale(static_cast<float>(eased));
    const SoundAsset* row = audio_catalog::find(id);
    const double target = (row ? row->gain_db : 0.0) + gain_db(gain);
    p.set_volume_db(static_cast<float>(towards(p.volume_db(), target, LOOP_SLEW_DB * delta)));
}

// The fade is killed first: left alive, it would go on lowering players that the next round starts
// again.
void GameAudio::stop_driving() {
    if (auto* fade = dynamic_cast<round_end_audio::Fade*>(driving_fade_.get())) fade->kill();
    driving_fade_.reset();
    for (LoopPlayer& l : loops_) if (l.player) l.player->stop();
}

void GameAudio::fade_driving() {
    if (auto* fade = dynamic_cast<round_end_audio::Fade*>(driving_fade_.get())) fade->kill();
    std::vector<AudioStreamPlayer*> players;
    for (LoopPlayer& l : loops_) players.push_back(l.player);
    driving_fade_ = round_end_audio::fade_out(*this, players);
}

// --- music ---

void GameAudio::select_music(const std::string& id, double fade) {
    if (id == music_id_) return;
    music_id_ = id;
    music_fade_ = fade;
    for (MusicSlot& s : music_) s.target = 0.0;
    if (id.empty()) return;
    // The new track takes the other slot while the old one fades from its current weight. It
    // starts at weight 0, and update_music brings it up.
    active_music_ = 1 - active_music_;
    MusicSlot& s = music_[static_cast<std::size_t>(active_music_)];
    s.player->stop();
    s.player->stream = stream_for(id);
    s.id = id;
    s.weight = 0.0;
    s.target = 1.0;
    s.player->set_volume_db(static_cast<float>(SILENT_DB));
    s.player->set_stream_paused(false);
    s.player->play();
}

// weight moves linearly: with a fade of 0.4 s, a frame of 0.02 s adds 0.05. The volume is the
// row's gain plus 20*log10(weight) minus the duck, so weight 0.5 lies about 6 dB below full.
void GameAudio::update_music(double delta) {
    const double rate = delta / std::max(0.01, music_fade_);
    for (MusicSlot& s : music_) {
        s.weight = towards(s.weight, s.target, rate);
        if (s.weight <= 0.0 && s.target <= 0.0) {
            s.player->stop();
            continue;
        }
        if (s.weight > 0.0 && !s.id.empty()) {
            const SoundAsset* row = audio_catalog::find(s.id);
            s.player->set_volume_db(static_cast<float>((row ? row->gain_db : 0.0) + 20.0 * std::log10(s.weight) - duck_));
        }
    }
}

void GameAudio::music_finished(int slot) {
    if (slot != active_music_) return;
    if (music_id_ == "mus_startup_anthem" && (phase_ == "menu" || phase_ == "waiting")) select_music("mus_menu_garage");
    else if (audio_catalog::in_race_playlist(music_id_) && phase_ == "racing") play_next_race_music();
}

// Deals tracks from a shuffled bag, so each playlist entry in the catalogue comes up once before
// the bag is refilled. The shuffle is Fisher-Yates.
std::string GameAudio::next_race_music() {
    if (race_music_bag.empty()) {
        for (std::string_view id : audio_catalog::RACE_PLAYLIST)
            if (audio_catalog::find(id) && std::find(race_music_bag.begin(), race_music_bag.end(), id) == race_music_bag.end())
                race_music_bag.emplace_back(id);
        for (std::size_t i = race_music_bag.size(); i-- > 1;)
            std::swap(race_music_bag[i], race_music_bag[static_cast<std::size_t>(rng.randi_range(0, static_cast<int>(i)))]);
        // Tracks leave from the back, so a fresh bag could repeat the track just played only if
        // that track lies there; swapping it to the front rules this out.
        if (race_music_bag.size() > 1 && race_music_bag.back() == last_race_music)
            std::swap(race_music_bag.front(), race_music_bag.back());
    }
    if (race_music_bag.empty()) return "mus_race_king";
    last_race_music = race_music_bag.back();
    race_music_bag.pop_back();
    return last_race_music;
}

void GameAudio::play_next_race_music(double fade) {
    const std::string id = next_race_music();
    // select_music ignores the id that is already selected; clearing it lets a repeated track
    // start again.
    if (id == music_id_) music_id_.clear();
    select_music(id, fade);
}

// target is the cut in dB that update_music subtracts: 18 in the countdown, 9 during a ducking
// cue, a wait or the local driver's hold, otherwise 0. It comes in quickly and recovers slowly: 18
// dB build in about 0.07 s and fade in 0.9 s.
void GameAudio::update_duck(double delta) {
    double target = 0.0;
    if (phase_ == "countdown") target = 18.0;
    else if (clock < duck_until_ || phase_ == "waiting" || (phase_ == "racing" && last_hold_ > 0.0)) target = 9.0;
    duck_ = target > duck_ ? std::min(target, duck_ + DUCK_RISE_DB * delta) : std::max(target, duck_ - DUCK_FALL_DB * delta);
}

// --- phases ---

std::string GameAudio::current_phase(const AudioFrame& f) const {
    // The order of the tests decides: a lost link or a pending result outranks the menu, and an
    // open menu outranks results and countdown. A menu opened during a round is a pause; after the
    // round's end it is the menu.
    const AudioSessionFacts& s = f.session;
    if (s.in_match && (s.waiting_reconnect || s.loading)) return "waiting";
    if (s.in_match && !s.is_host && f.finished && s.result_pending) return "waiting";
    if (f.menu_open) return f.session_started && !f.finished ? "pause" : "menu";
    if (f.finished) return "results";
    if (f.countdown > 0.0) return "countdown";
    return "racing";
}

// Names a round so that its result is announced once. Solo rounds use round_serial_, which
// reset_round_audio raises; it may rise more than once per round, as only its being new matters.
std::string GameAudio::round_key(const AudioFrame& f) const {
    if (f.session.in_match) return f.session.id + ":" + std::to_string(f.session.epoch);
    return "solo:" + std::to_string(round_serial_);
}

void GameAudio::enter_phase(const std::string& next, const AudioFrame& f) {
    const std::string previous = phase_;
    phase_ = next;
    // The menus play music and a click may come a few hundredths late; a round's sounds may not.
    if (SceneTree* t = tree()) t->service<AudioServer>().set_low_latency(next != "menu");
    if (next == "menu") {
        stop_driving();
        stop_cues();
        if (!startup_music_used_) {
            startup_music_used_ = true;
            select_music("mus_startup_anthem", 0.5);
        } else {
            select_music("mus_menu_garage", 0.4);
        }
    } else if (next == "pause") {
        stop_driving();
        stop_cues();
        // Must come after stop_cues, which would cut it off.
        play_sound("ui_pause");
    } else if (next == "waiting") {
        stop_driving();
    } else if (next == "countdown") {
        if (previous != "pause") {
            reset_round_audio();
            select_music("mus_menu_garage", 0.4);
        }
    } else if (next == "racing") {
        // After a reconnect the current hold is taken over silently, so score_audio doesn't replay
        // the begin cue and the counts for seconds already held.
        if (resume_audio_pending) {
            resume_audio_pending = false;
            last_hold_ = f.hold;
            play_sound("net_reconnected");
        } else if (previous == "pause") {
            play_sound("ui_resume");
        } else {
            play_sound("race_go");
            play_sound("vehicle_ignition");
        }
        const MusicSlot& active = music_[static_cast<std::size_t>(active_music_)];
        const bool carry_on = (previous == "pause" || previous == "waiting") && audio_catalog::in_race_playlist(music_id_) &&
                              (active.player->is_playing() || active.player->stream_paused());
        if (!carry_on) play_next_race_music(0.1);
    } else if (next == "results") {
        fade_driving();
        select_music("", 0.45);
        const std::string key = round_key(f);
        // Results can be entered twice for one round, for instance when a menu opened over them is
        // closed. The stinger is then skipped and the results music starts directly.
        if (std::find(announced_.begin(), announced_.end(), key) != announced_.end()) {
            select_music("mus_results", 0.5);
            return;
        }
        announced_.push_back(key);
        while (announced_.size() > ANNOUNCED_KEEP) announced_.pop_front();
        const int local = f.session.in_match ? f.session.local_slot : 0;
        std::string stinger = "end_defeat";
        if (f.round_winners.empty()) stinger = "end_timeout";
        else if (f.round_winners.size() > 1) stinger = "end_draw";
        else if (f.round_winners.front() == local) stinger = "end_victory";
        if (f.match_complete && f.champions.size() == 1 && f.champions.front() == local) stinger = "end_champion";
        play_sound(stinger);
        // step counts this down and then starts mus_results, so the music waits out the stinger.
        // Each stinger id named above needs a catalogue row, as its duration is read here.
        result_delay = audio_catalog::find(stinger)->duration_s;
    }
    for (MusicSlot& s : music_) s.player->set_stream_paused(next == "pause");
}

// Forgets what the last round left behind, so that one-time cues such as the time warning can fire
// anew. A result_delay of -1 cancels results music still due.
void GameAudio::reset_round_audio() {
    stop_driving();
    last_count_ = -1;
    last_hold_ = 0.0;
    rival_active_ = was_on_trailer_ = was_grounded_ = time_warned_ = false;
    last_stage_.clear();
    clear_impacts();
    cooldowns_.clear();
    result_delay = -1.0;
    ++round_serial_;
}

// --- per frame ---

void GameAudio::step(double delta, const AudioFrame& f) {
    if (!set_up_ || background_ || f.car == 0) return;
    // The seat this phone plays (0 outside a match; an online round's mirror gives its own).
    local_slot_source = [slot = f.session.local_slot] { return slot; };
    clock += delta;
    for (Voice& v : voices_) {
        if (v.remaining <= 0.0) continue;
        v.remaining = std::max(0.0, v.remaining - delta);
        if (v.remaining <= 0.0) v.player->stop();
    }
    // A round is new when the car or the round number changes, or when time runs backwards by more
    // than a millisecond, as on a restart under the same number.
    const bool round_changed = f.car != last_car_ || f.round_number != last_round_ || f.round_time < last_time_ - 0.001;
    if (round_changed) reset_round_audio();
    last_car_ = f.car;
    last_round_ = f.round_number;
    last_time_ = f.round_time;
    // Must follow the reset, which would otherwise wipe the cooldowns and the result_delay that
    // enter_phase sets for the new phase.
    if (const std::string next = current_phase(f); next != phase_) enter_phase(next, f);
    if (phase_ == "countdown") {
        // Rounded up, so 2.4 s left plays race_count_3. last_count_ holds it to one request per
        // number, and the range check skips counts above 3.
        const int n = static_cast<int>(std::ceil(f.countdown));
        if (n != last_count_ && n >= 1 && n <= 3) {
            play_sound("race_count_" + std::to_string(n));
            last_count_ = n;
        }
    } else if (phase_ == "racing") {
        drive_audio(f, delta);
        score_audio(f);
        hold_clock_audio(f, delta);
    } else if (phase_ == "results" && result_delay >= 0.0) {
        result_delay -= delta;
        if (result_delay < 0.0) select_music("mus_results", 0.5);
    }
    update_duck(delta);
    update_music(delta);
}

// Sets the driving loops from the car's motion and fires cues on changes since the last frame. r
// is the share of top speed: at 0.5 the idle loop has gain 0.575 and pitch 1.05, the running loop
// 0.5 and 1.2, so one gives way to the other.
void GameAudio::drive_audio(const AudioFrame& f, double delta) {
    const double v = std::isfinite(f.speed) ? std::abs(f.speed) : 0.0;
    const double top = f.top_speed > 0.0 ? f.top_speed : 17.0;
    const double r = std::clamp(v / top, 0.0, 1.0);
    const std::string family = f.model == 1 || f.model == 4 ? "muscle" : "compact";
    // Truck loudness falls off with distance: 0 from 55 m on, 0.5 at 27.5 m, and held at 0.7 from
    // 16.5 m inwards.
    const double near = std::clamp(1.0 - f.truck_distance / 55.0, 0.0, 0.7);
    const double t = std::clamp(std::abs(f.trailer_speed) / 15.0, 0.0, 1.0);
    const double s = f.on_trailer ? std::abs(f.forward_speed) : v;
    loop_sound(IDLE, "engine_" + family + "_idle", 1.0 - 0.85 * r, 0.9 + 0.3 * r, delta);
    loop_sound(ENGINE, "engine_" + family + "_run", r, 0.75 + 0.9 * r, delta);
    loop_sound(TRUCK_IDLE, "engine_truck_idle", near * (1.0 - 0.8 * t), 0.9 + 0.25 * t, delta);
    loop_sound(TRUCK_ENGINE, "engine_truck_run", near * t, 0.8 + 0.6 * t, delta);
    std::string road = "road_asphalt_loop";
    if (f.on_trailer) road = "ramp_roll_loop";
    else if (f.track == 4) road = "road_snow_loop";
    else if (f.track == 1 || f.grip < 0.7) road = "road_gravel_loop";
    loop_sound(ROAD, road, f.grounded ? std::clamp(s / 18.0, 0.0, 1.0) : 0.0, std::clamp(0.8 + 0.025 * s, 0.8, 1.4), delta);
    const double cap = f.track == 4 ? 0.25 : 0.65;
    // Skid needs ground contact, more than 3 m/s and a slide above 1.2 m/s. A slide of 3.7 m/s
    // gives 0.5, which track 4 caps at 0.25.
    const double skid = f.grounded && v > 3.0 ? std::clamp((std::abs(f.slide) - 1.2) / 5.0, 0.0, cap) : 0.0;
    loop_sound(SKID, "vehicle_skid_loop", skid, 0.9 + std::min(0.25, 0.01 * v), delta);
    static constexpr const char* AMBIENCES[] = {"amb_viaduct_loop", "amb_construction_loop", "amb_canyon_loop",
                                                "amb_viaduct_loop", "amb_alpine_loop", "amb_forest_loop"};
    const int track = std::clamp(f.track, 0, 5);
    loop_sound(AMBIENCE, AMBIENCES[track], track == 3 ? 0.0 : track == 4 ? 0.4 : 1.0, 1.0, delta);

    if (f.on_trailer && !was_on_trailer_) play_variant("ramp_entry", 2);
    else if (!f.on_trailer && was_on_trailer_ && !f.grounded) play_sound("ramp_fall");
    if (f.on_trailer && f.grounded && !was_grounded_ && f.vertical_speed < -0.8) play_sound("ramp_landing");
    was_on_trailer_ = f.on_trailer;
    was_grounded_ = f.grounded;
    if (f.truck_stage != last_stage_) {
        if (f.truck_stage == "warning") {
            play_sound("truck_horn", -4.0 * (1.0 - near));
        } else if (f.truck_stage == "active") {
            const std::string& m = f.truck_maneuver;
            const char* cue = "truck_accelerate";
            if (m == "braking" || m == "feint" || m == "double_feint") cue = "truck_air_brake";
            else if (m == "fishtail" || m == "swerve" || m == "escape_turn" || m == "sweep") cue = "truck_swerve";
            play_sound(cue, -8.0 * (1.0 - near));
        }
        last_stage_ = f.truck_stage;
    }
    // In a match the local driver's impact cues arrive through receive_network_audio, so contacts
    // are turned into sound here only outside one.
    if (!f.session.in_match && !f.car_key.empty()) observe_impacts(f.car_key, f.car_mass, f.contacts, 0, false);
}

// Works on the change since last_hold_: going from 1.9 to 2.1 s plays king_hold_2, and dropping to
// 0 plays king_hold_broken. A non-finite hold counts as 0.
void GameAudio::score_audio(const AudioFrame& f) {
    if (!f.has_drivers) return;
    const double h = std::isfinite(f.hold) ? f.hold : 0.0;
    if (h > 0.0 && last_hold_ <= 0.0) play_sound("king_hold_begin");
    else if (h <= 0.0 && last_hold_ > 0.0) play_sound("king_hold_broken");
    for (int k = 1; k <= 4; ++k)
        if (last_hold_ < k && h >= k) play_sound("king_hold_" + std::to_string(k));
    last_hold_ = h;
    const bool rival = std::any_of(f.rival_holds.begin(), f.rival_holds.end(), [](double x) { return x > 0.0; });
    if (rival && !rival_active_) play_sound("king_rival_holding");
    rival_active_ = rival;
    if (!time_warned_ && f.remaining <= 10.0) {
        time_warned_ = true;
        play_sound("race_time_warning");
    }
}

// Follows the longest hold of all drivers, not just the local one. Pitch stays at 1.0 up to 2 s,
// passes 1.25 at 3.5 s and nears 1.5 towards 5 s, where the loop fades out.
void GameAudio::hold_clock_audio(const AudioFrame& f, double delta) {
    double top = std::isfinite(f.hold) ? f.hold : 0.0;
    for (double x : f.rival_holds) if (std::isfinite(x)) top = std::max(top, x);
    const double pitch = 1.0 + 0.5 * std::clamp((top - 2.0) / 3.0, 0.0, 1.0);
    loop_sound(HOLD_CLOCK, "hold_clock", top > 0.0 && top < 5.0 ? 1.0 : 0.0, pitch, delta);
}

// --- the session ---

void GameAudio::network_changed(const AudioSessionFacts& s) {
    // The flag limits the lost-link cue to one per outage, and later makes enter_phase play the
    // reconnect cue instead of the start cues.
    if (s.waiting_reconnect && !resume_audio_pending) {
        resume_audio_pending = true;
        play_sound("net_connection_lost");
    }
    std::map<std::string, std::pair<bool, bool>> roster;
    for (const auto& m : s.members) roster[m.id] = {m.ready, m.connected};
    for (const auto& [id, state] : roster) {
        const auto before = net_roster_.find(id);
        // An empty old roster means this is the first list, so members already present don't each
        // play a join cue. The chain asks for at most one cue per member, with reconnecting ahead
        // of ready.
        if (before == net_roster_.end()) {
            if (!net_roster_.empty()) play_sound("net_join");
        } else if (state.second && !before->second.second) {
            play_sound("net_reconnected");
        } else if (state.first && !before->second.first) {
            play_sound("net_ready");
        }
    }
    if (roster.size() < net_roster_.size() && s.active) play_sound("net_leave");
    net_roster_ = std::move(roster);
    if (!s.active) resume_audio_pending = false;
}

// Plays the impact cues meant for the local driver. Ids must rise within an epoch: with 7 already
// received, a list of 6, 7, 8 yields only 8. Baseline events and those of other drivers also count
// as received, but stay silent.
void GameAudio::receive_network_audio(const Record& events, std::int64_t epoch, bool baseline) {
    if (epoch != received_audio_epoch) {
        received_audio_epoch = epoch;
        received_audio_seq = -1;
    }
    if (!events.is_array()) return;
    const std::size_t count = std::min(events.size(), RING);
    for (std::size_t i = 0; i < count; ++i) {
        const std::optional<AudioEvent> e = clean_audio_event(events[i]);
        if (!e || e->id <= received_audio_seq) continue;
        received_audio_seq = e->id;
        if (baseline || e->driver != local_slot() || !e->cue.starts_with("impact_") || !audio_catalog::find(e->cue)) continue;
        play_sound(e->cue);
    }
}

// --- background and buttons ---

void GameAudio::set_background(bool background) {
    // Players are paused, not stopped, so they can carry on where they were. On return, music
    // stays paused if the game is in its pause phase.
    if (background == background_) return;
    background_ = background;
    for (Voice& v : voices_) if (v.player) v.player->set_stream_paused(background);
    for (LoopPlayer& l : loops_) if (l.player) l.player->set_stream_paused(background);
    for (MusicSlot& m : music_) if (m.player) m.player->set_stream_paused(background || phase_ == "pause");
}

void GameAudio::wire_buttons(Node& root) {
    // The mark keeps a button from being connected again on the next walk; a second connection
    // would ask for its cue twice.
    if (auto* button = dynamic_cast<BaseButton*>(&root); button && !button->has_meta(WIRED_MARK)) {
        button->set_meta(WIRED_MARK, true);
        Handle<BaseButton> handle(button);
        button->pressed.connect(this, [this, handle] {
            if (BaseButton* b = handle.get()) {
                const std::string cue = button_cue ? button_cue(*b) : std::string("ui_confirm");
                if (!cue.empty()) play_sound(cue);
            }
        });
    }
    for (const auto& child : root.children()) wire_buttons(*child);
}

}  // namespace velkstra::game
