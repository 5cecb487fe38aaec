/*
 * Mixes playing voices into a tree of buses and writes the master bus to the output, one block per
 * mix call. play creates a voice that names its bus; mix looks that name up, lets mix_voice
 * resample the voice into the bus buffer, then folds the buses from the last index down to 0.
 * Ended voices leave the list during mix, and their ids wait in finished_ until take_finished
 * collects them. Public methods that touch buses or voices lock one non-recursive mutex, so they
 * must not call each other while holding it.
 */
#include "engine/audio/audio_mixer.hpp"

#include <algorithm>
#include <cmath>

namespace velkstra {

// Minus infinity gives 0, while NaN and plus infinity fall back to unity gain. For example 20 dB
// gives 10 and -20 dB gives 0.1.
float db_to_linear(float db) { return std::isfinite(db) ? std::pow(10.0f, db / 20.0f) : (db < 0 ? 0.0f : 1.0f); }
float linear_to_db(float linear) { return linear > 0.0f ? 20.0f * std::log10(linear) : -INFINITY; }

namespace {
constexpr int CHUNK = 256;  // source frames decoded at a time per voice
constexpr float LIMITER_RELEASE_SECONDS = 0.1f;
}  // namespace

// One playing sound with its own read position, so the same stream can play several times at once.
// Output is interpolated between frames `a` and `b` at the fraction `frac`.
struct AudioMixer::Voice {
    VoiceId id = 0;
    AudioStreamRef stream;  // keeps the data alive for the playback
    // Declared after `stream` so that it is destroyed first: a playback may refer back to the
    // stream it came from.
    std::unique_ptr<AudioPlayback> playback;
    std::string bus;
    float gain = 1.0f;
    float pitch = 1.0f;
    bool paused = false;
    bool ended = false;
    // Resampler state: the two source frames around the read position.
    float a[2] = {0, 0}, b[2] = {0, 0};
    double frac = 0.0;
    // Frames `a` and `b` are loaded on the first mix, not in play.
    bool primed = false;
    bool source_done = false;
    bool tail = false;  // `b` is the silence after the last frame
    std::vector<float> chunk;
    int chunk_pos = 0, chunk_len = 0;

    // Hands out source frames one at a time from a decoded chunk, refilling it when used up. Once
    // a read yields nothing, source_done stays set and the playback is not asked again.
    bool next_frame(float out[2]) {
        if (chunk_pos >= chunk_len) {
            if (source_done) return false;
            chunk.resize(CHUNK * 2);
            chunk_len = playback->read(chunk.data(), CHUNK);
            chunk_pos = 0;
            if (chunk_len <= 0) {
                source_done = true;
                return false;
            }
        }
        out[0] = chunk[static_cast<std::size_t>(chunk_pos) * 2];
        out[1] = chunk[static_cast<std::size_t>(chunk_pos) * 2 + 1];
        ++chunk_pos;
        return true;
    }
};

struct AudioMixer::Bus {
    std::string name;
    float volume_db = 0.0f;
    bool mute = false;
    // Kept as a name and resolved in every block, so the target bus may be added later.
    std::string send = MASTER;
    struct Effect {
        // Both kinds share one struct: a limiter uses `ceiling` and `gain`, a capture uses only
        // `capture`.
        enum class Kind { Limiter, Capture } kind = Kind::Limiter;
        float ceiling = 1.0f;
        // Carried from block to block, so a release spans buffer boundaries without a jump.
        float gain = 1.0f;  // limiter state
        std::shared_ptr<AudioCapture> capture;
    };
    std::vector<Effect> effects;
    std::vector<float> buffer;
    bool live = false;  // something reached the bus this block (else `buffer` is stale)
};

AudioMixer::AudioMixer(int sample_rate, int max_voices)
    : sample_rate_(std::clamp(sample_rate, 8000, 192000)), max_voices_(std::max(1, max_voices)) {
    auto master = std::make_unique<Bus>();
    master->name = MASTER;
    // The master ends the chain and has no send.
    master->send.clear();
    buses_.push_back(std::move(master));
}

AudioMixer::~AudioMixer() = default;

int AudioMixer::bus_count() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(buses_.size());
}

int AudioMixer::add_bus(const std::string& name) {
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < buses_.size(); ++i)
        if (buses_[i]->name == name) return static_cast<int>(i);
    auto bus = std::make_unique<Bus>();
    bus->name = name;
    buses_.push_back(std::move(bus));
    return static_cast<int>(buses_.size()) - 1;
}

int AudioMixer::bus_index(const std::string& name) const {
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < buses_.size(); ++i)
        if (buses_[i]->name == name) return static_cast<int>(i);
    return -1;
}

std::string AudioMixer::bus_name(int i) const {
    std::lock_guard lock(mutex_);
    return i >= 0 && i < static_cast<int>(buses_.size()) ? buses_[static_cast<std::size_t>(i)]->name : std::string();
}

// Locks the mutex, returns `ret` for an index out of range and otherwise binds `b` to the bus. It
// relies on a parameter called `bus`; void methods leave `ret` empty.
#define VELKSTRA_BUS_OR(ret)                                                    \
    std::lock_guard lock(mutex_);                                              \
    if (bus < 0 || bus >= static_cast<int>(buses_.size())) return ret;         \
    Bus& b = *buses_[static_cast<std::size_t>(bus)];

// NaN leaves the volume unchanged. The boost is capped at 24 dB, a gain of about 15.8, but there
// is no lower limit, so minus infinity silences the bus.
void AudioMixer::set_bus_volume_db(int bus, float db) {
    VELKSTRA_BUS_OR()
    if (!std::isnan(db)) b.volume_db = std::min(db, 24.0f);
}
float AudioMixer::bus_volume_db(int bus) const {
    std::lock_guard lock(mutex_);
    return bus >= 0 && bus < static_cast<int>(buses_.size()) ? buses_[static_cast<std::size_t>(bus)]->volume_db : 0.0f;
}
void AudioMixer::set_bus_mute(int bus, bool mute) {
    VELKSTRA_BUS_OR()
    b.mute = mute;
}
bool AudioMixer::is_bus_mute(int bus) const {
    std::lock_guard lock(mutex_);
    return bus >= 0 && bus < static_cast<int>(buses_.size()) && buses_[static_cast<std::size_t>(bus)]->mute;
}
// The name is stored unchecked because mix decides whether it is usable. A call for index 0
// changes nothing.
void AudioMixer::set_bus_send(int bus, const std::string& target) {
    VELKSTRA_BUS_OR()
    if (bus != 0) b.send = target;
}
bool AudioMixer::add_limiter(int bus, float ceiling_db) {
    VELKSTRA_BUS_OR(false)
    Bus::Effect e;
    e.kind = Bus::Effect::Kind::Limiter;
    // A ceiling above 0 dB is held at full scale, and a non-finite one counts as 0 dB.
    e.ceiling = std::clamp(db_to_linear(std::isfinite(ceiling_db) ? ceiling_db : 0.0f), 0.0f, 1.0f);
    b.effects.push_back(e);
    return true;
}
std::shared_ptr<AudioCapture> AudioMixer::add_capture(int bus, int capacity_frames) {
    VELKSTRA_BUS_OR(nullptr)
    Bus::Effect e;
    e.kind = Bus::Effect::Kind::Capture;
    e.capture = std::make_shared<AudioCapture>(capacity_frames);
    b.effects.push_back(e);
    // The bus and the caller share the capture, so the caller can still read what it holds after
    // remove_capture.
    return e.capture;
}
bool AudioMixer::remove_capture(int bus, const std::shared_ptr<AudioCapture>& capture) {
    VELKSTRA_BUS_OR(false)
    const auto before = b.effects.size();
    std::erase_if(b.effects, [&](const Bus::Effect& e) { return e.kind == Bus::Effect::Kind::Capture && e.capture == capture; });
    return b.effects.size() != before;
}
int AudioMixer::effect_count(int bus) const {
    VELKSTRA_BUS_OR(0)
    return static_cast<int>(b.effects.size());
}
bool AudioMixer::has_limiter(int bus) const {
    VELKSTRA_BUS_OR(false)
    return std::any_of(b.effects.begin(), b.effects.end(), [](const Bus::Effect& e) { return e.kind == Bus::Effect::Kind::Limiter; });
}
#undef VELKSTRA_BUS_OR

// The caller must hold the mutex, and the pointer is good only while it does: mix and stop erase
// voices.
AudioMixer::Voice* AudioMixer::find(VoiceId id) {
    for (auto& v : voices_)
        if (v->id == id) return v.get();
    return nullptr;
}
const AudioMixer::Voice* AudioMixer::find(VoiceId id) const {
    for (const auto& v : voices_)
        if (v->id == id) return v.get();
    return nullptr;
}

VoiceId AudioMixer::play(const AudioStreamRef& stream, const std::string& bus, float volume_db, float pitch, double from) {
    if (!stream) return 0;
    auto v = std::make_unique<Voice>();
    v->stream = stream;
    // The playback is created and positioned before the lock is taken, so opening a decoder does
    // not hold up mix. If the voice limit is then reached, the prepared voice is simply dropped.
    v->playback = stream->instance();
    if (from > 0.0 && std::isfinite(from)) v->playback->seek(from);
    v->bus = bus;
    v->gain = db_to_linear(volume_db);
    v->pitch = std::isfinite(pitch) ? std::clamp(pitch, 0.01f, 16.0f) : 1.0f;
    std::lock_guard lock(mutex_);
    // Paused voices stay in the list and count towards the limit.
    if (static_cast<int>(voices_.size()) >= max_voices_) return 0;
    // Ids start at 1, which leaves 0 free to mean refused.
    v->id = next_id_++;
    const VoiceId id = v->id;
    voices_.push_back(std::move(v));
    return id;
}

void AudioMixer::stop(VoiceId id) {
    std::lock_guard lock(mutex_);
    // A voice removed here is not put in finished_, so take_finished reports only voices that ran
    // out by themselves.
    std::erase_if(voices_, [&](const auto& v) { return v->id == id; });
}

void AudioMixer::stop_all() {
    std::lock_guard lock(mutex_);
    voices_.clear();
}

bool AudioMixer::is_playing(VoiceId id) const {
    std::lock_guard lock(mutex_);
    const Voice* v = find(id);
    // A paused voice still counts as playing.
    return v && !v->ended;
}

void AudioMixer::set_voice_volume_db(VoiceId id, float db) {
    std::lock_guard lock(mutex_);
    if (Voice* v = find(id)) v->gain = db_to_linear(std::isnan(db) ? 0.0f : db);
}

void AudioMixer::set_voice_pitch(VoiceId id, float pitch) {
    std::lock_guard lock(mutex_);
    if (Voice* v = find(id); v && std::isfinite(pitch)) v->pitch = std::clamp(pitch, 0.01f, 16.0f);
}

void AudioMixer::set_voice_paused(VoiceId id, bool paused) {
    std::lock_guard lock(mutex_);
    if (Voice* v = find(id)) v->paused = paused;
}

void AudioMixer::set_voice_bus(VoiceId id, const std::string& bus) {
    std::lock_guard lock(mutex_);
    if (Voice* v = find(id)) v->bus = bus;
}

double AudioMixer::voice_position(VoiceId id) const {
    std::lock_guard lock(mutex_);
    const Voice* v = find(id);
    // This is how far the playback has been read. Since next_frame reads up to CHUNK frames at
    // once, the value moves in steps and runs ahead of the mixed sound.
    return v ? v->playback->position() : 0.0;
}

int AudioMixer::active_voices() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(voices_.size());
}

std::vector<VoiceId> AudioMixer::take_finished() {
    std::lock_guard lock(mutex_);
    std::vector<VoiceId> out;
    // The swap hands over the list and leaves an empty one, so each id is reported once.
    out.swap(finished_);
    return out;
}

// Adds the voice to `out` without clearing it, so several voices can share a bus buffer. The
// caller holds the mutex.
void AudioMixer::mix_voice(Voice& v, float* out, int frames) {
    // Source frames to advance per output frame: a 44100 Hz stream at pitch 1 into 48000 Hz gives
    // 0.91875.
    const double step = static_cast<double>(v.pitch) * v.stream->sample_rate() / sample_rate_;
    if (!v.primed) {
        v.primed = true;
        // An empty stream ends at once, having added nothing.
        if (!v.next_frame(v.a)) {
            v.ended = true;
            return;
        }
        // With a single source frame, silence stands in as the second, so the sound ramps down to
        // zero.
        if (!v.next_frame(v.b)) {
            v.b[0] = v.b[1] = 0.0f;
            v.tail = true;
        }
    }
    for (int i = 0; i < frames; ++i) {
        const float t = static_cast<float>(v.frac);
        out[2 * i] += (v.a[0] + (v.b[0] - v.a[0]) * t) * v.gain;
        out[2 * i + 1] += (v.a[1] + (v.b[1] - v.a[1]) * t) * v.gain;
        v.frac += step;
        // A step above 1 passes several source frames: from frac 0 a step of 2.5 shifts `a` and
        // `b` twice and leaves 0.5.
        while (v.frac >= 1.0) {
            v.frac -= 1.0;
            // Past the last real frame: the voice is over.
            if (v.tail) {
                v.ended = true;
                return;
            }
            v.a[0] = v.b[0];
            v.a[1] = v.b[1];
            // The source is used up but `a` still holds its last frame, so one more interval fades
            // it to silence before the voice ends.
            if (!v.next_frame(v.b)) {
                v.b[0] = v.b[1] = 0.0f;
                v.tail = true;
            }
        }
    }
}

void AudioMixer::mix(float* out, int frames) {
    if (frames <= 0) return;
    std::lock_guard lock(mutex_);
    const std::size_t n = static_cast<std::size_t>(frames) * 2;
    // Only buses something reaches this block are filled and summed: a menu plays music on one
    // bus while the others stay silent, and a silent bus stays silent through its volume and
    // limiter and adds nothing to its send.
    const auto wake = [n](Bus& bus) {
        // Clearing happens on the first arrival in a block only; a later one must keep what has
        // been summed so far.
        if (bus.live) return;
        bus.buffer.assign(n, 0.0f);
        bus.live = true;
    };
    for (auto& bus : buses_) bus->live = false;

    for (auto& vp : voices_) {
        Voice& v = *vp;
        // A paused voice does not advance or wake its bus, so it resumes exactly where it stopped.
        if (v.paused || v.ended) continue;
        Bus* target = buses_[0].get();
        for (auto& bus : buses_)
            if (bus->name == v.bus) { target = bus.get(); break; }
        wake(*target);
        mix_voice(v, target->buffer.data(), frames);
        if (v.ended) finished_.push_back(v.id);
    }
    // Erased after the loop, since removing an element during it would invalidate the iteration.
    std::erase_if(voices_, [](const auto& v) { return v->ended; });

    // Share of the remaining distance to unity gain recovered per sample. At 48000 Hz it is about
    // 0.00021, so after 0.1 s roughly 37% of the reduction is left.
    const float release = 1.0f - std::exp(-1.0f / (LIMITER_RELEASE_SECONDS * static_cast<float>(sample_rate_)));
    // A send reaches only a lower index, so going downwards each bus has received all its input
    // before it is processed. The test decrements the unsigned index, which lets the loop include
    // 0 without wrapping inside the body.
    for (std::size_t bi = buses_.size(); bi-- > 0;) {
        Bus& bus = *buses_[bi];
        if (!bus.live) {
            for (auto& e : bus.effects) {
                if (e.kind == Bus::Effect::Kind::Limiter) {
                    // The release runs on over silence, sample by sample as below.
                    for (int i = 0; i < frames && e.gain < 1.0f; ++i) e.gain += (1.0f - e.gain) * release;
                } else if (e.capture) {
                    wake(bus);  // a capture records the silence too
                    e.capture->push(bus.buffer.data(), frames);
                }
            }
            continue;
        }
        const float g = bus.mute ? 0.0f : db_to_linear(bus.volume_db);
        if (g != 1.0f)
            for (float& s : bus.buffer) s *= g;
        for (auto& e : bus.effects) {
            if (e.kind == Bus::Effect::Kind::Limiter) {
                for (int i = 0; i < frames; ++i) {
                    float& l = bus.buffer[2 * static_cast<std::size_t>(i)];
                    float& r = bus.buffer[2 * static_cast<std::size_t>(i) + 1];
                    const float peak = std::max(std::abs(l), std::abs(r));
                    // With ceiling 0.5, peak 0.8 and gain 1, the peak would pass the ceiling, so
                    // the needed gain is 0.5 / 0.8 = 0.625. A zero peak never passes the test, so
                    // there is no division by zero.
                    const float needed = peak * e.gain > e.ceiling ? e.ceiling / peak : 1.0f;
                    if (needed < e.gain) e.gain = needed;                 // instant attack
                    else e.gain += (std::min(1.0f, needed) - e.gain) * release;  // smooth release
                    // The release may just have raised the gain past what this sample allows, so
                    // the clamp holds the ceiling. Left and right share one gain, which keeps the
                    // stereo balance.
                    l = std::clamp(l * e.gain, -e.ceiling, e.ceiling);
                    r = std::clamp(r * e.gain, -e.ceiling, e.ceiling);
                }
            } else if (e.capture) {
                // Records the bus after its volume and the effects added earlier; a limiter added
                // later does not affect the recording.
                e.capture->push(bus.buffer.data(), frames);
            }
        }
        if (bi == 0) break;
        Bus* send = buses_[0].get();
        // Searching only below `bi` rules out cycles: a bus naming itself or a later bus goes to
        // the master.
        for (std::size_t k = 0; k < bi; ++k)
            if (buses_[k]->name == bus.send) { send = buses_[k].get(); break; }
        wake(*send);
        for (std::size_t k = 0; k < n; ++k) send->buffer[k] += bus.buffer[k];
    }
    if (!buses_[0]->live) {
        std::fill(out, out + n, 0.0f);
        return;
    }
    const auto& master = buses_[0]->buffer;
    for (std::size_t k = 0; k < n; ++k) {
        const float s = master[k];
        // The device gets silence in place of NaN or infinity.
        out[k] = std::isfinite(s) ? std::clamp(s, -1.0f, 1.0f) : 0.0f;
    }
}

}  // namespace velkstra
