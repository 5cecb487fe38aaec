// Seeded generator shared by every decision-maker: PCG32 (XSH-RR, 64-bit state). The same seed
// gives the same draws on every platform; the order of draws is part of each caller's contract.
// One draw = one 32-bit output; `randf` maps it to [0, 1).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velkstra {

class RandomGenerator {
public:
    static constexpr std::uint64_t DEFAULT_SEED = 0x853c49e6748fea9bULL;

    RandomGenerator() { set_seed(DEFAULT_SEED); }
    explicit RandomGenerator(std::uint64_t seed) { set_seed(seed); }

    void set_seed(std::uint64_t seed);
    std::uint64_t seed() const { return seed_; }
    // Seeds from the operating system's entropy.
    void randomize();
    std::uint64_t state() const { return state_; }
    void set_state(std::uint64_t state) { state_ = state; }

    std::uint32_t randi();
    // One draw in [0, 1).
    double randf();
    // u(a, b) = a + (b - a) * draw.
    double u(double a, double b) { return a + (b - a) * randf(); }
    double randf_range(double a, double b) { return u(a, b); }
    // floor(draw * n) in [0, n): one draw; 0 when n <= 0.
    int index(int n);
    // Integer in [lo, hi] inclusive from one draw.
    int randi_range(int lo, int hi);
    // Standard normal (two draws, Box-Muller).
    double randfn(double mean = 0.0, double deviation = 1.0);

    // Fisher-Yates from the end, one draw per swap.
    template <typename T>
    void shuffle(std::vector<T>& items) {
        for (std::size_t i = items.size(); i > 1; --i) {
            const std::size_t j = static_cast<std::size_t>(index(static_cast<int>(i)));
            std::swap(items[i - 1], items[j]);
        }
    }

private:
    std::uint64_t seed_ = 0;
    std::uint64_t state_ = 0;
    static constexpr std::uint64_t INCREMENT = 1442695040888963407ULL;
};

namespace random {

// Cryptographically secure random bytes, as lower-case hex (2 characters per byte).
std::string secure_hex(std::size_t byte_count);
std::string secure_bytes(std::size_t byte_count);
std::uint64_t secure_u64();

}  // namespace random
}  // namespace velkstra
