// AudioCapture: a ring of the most recent stereo frames that passed a bus (the mixed game audio
// for a recording). The audio thread pushes, any thread reads; when the ring is full the oldest
// frames are dropped and counted, so a slow reader loses the past, never the present.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

namespace velkstra {

class AudioCapture {
public:
    explicit AudioCapture(int capacity_frames);

    int capacity() const { return capacity_; }
    int frames_available() const;
    // Up to `frames` of the oldest frames held, interleaved stereo, removed from the ring.
    std::vector<float> read(int frames);
    void clear();
    std::uint64_t discarded_frames() const;

    void push(const float* stereo, int frames);

private:
    mutable std::mutex mutex_;
    std::vector<float> ring_;
    int capacity_;
    int start_ = 0;
    int count_ = 0;
    std::uint64_t discarded_ = 0;
};

}  // namespace velkstra
