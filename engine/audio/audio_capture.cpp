/*
 * Holds interleaved stereo frames in a circular buffer described by a start index and a count,
 * both in frames. push writes behind the newest frame and read takes from the oldest; both hold
 * the same mutex, so they may run on different threads.
 */
#include "engine/audio/audio_capture.hpp"

#include <algorithm>

namespace velkstra {

AudioCapture::AudioCapture(int capacity_frames) : capacity_(std::max(1, capacity_frames)) {
    ring_.assign(static_cast<std::size_t>(capacity_) * 2, 0.0f);
}

int AudioCapture::frames_available() const {
    std::lock_guard lock(mutex_);
    return count_;
}

std::uint64_t AudioCapture::discarded_frames() const {
    std::lock_guard lock(mutex_);
    return discarded_;
}

void AudioCapture::clear() {
    std::lock_guard lock(mutex_);
    // The running total in discarded_ survives a clear.
    start_ = count_ = 0;
}

void AudioCapture::push(const float* stereo, int frames) {
    std::lock_guard lock(mutex_);
    for (int i = 0; i < frames; ++i) {
        // Full: stepping start forward gives up the oldest frame. With capacity 4 and start 3,
        // start becomes 0 and the new frame goes to (0 + 3) % 4 = 3, the freed slot.
        if (count_ == capacity_) {
            start_ = (start_ + 1) % capacity_;
            --count_;
            ++discarded_;
        }
        const int at = (start_ + count_) % capacity_;
        ring_[static_cast<std::size_t>(at) * 2] = stereo[2 * i];
        ring_[static_cast<std::size_t>(at) * 2 + 1] = stereo[2 * i + 1];
        ++count_;
    }
}

std::vector<float> AudioCapture::read(int frames) {
    std::lock_guard lock(mutex_);
    // A negative request, or an empty ring, gives an empty vector.
    const int n = std::clamp(frames, 0, count_);
    std::vector<float> out(static_cast<std::size_t>(n) * 2);
    for (int i = 0; i < n; ++i) {
        const int at = (start_ + i) % capacity_;
        out[static_cast<std::size_t>(i) * 2] = ring_[static_cast<std::size_t>(at) * 2];
        out[static_cast<std::size_t>(i) * 2 + 1] = ring_[static_cast<std::size_t>(at) * 2 + 1];
    }
    start_ = (start_ + n) % capacity_;
    count_ -= n;
    return out;
}

}  // namespace velkstra
