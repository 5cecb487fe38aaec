/*
 * Draws come from one 64-bit state that randi advances by one step; the other draw methods are
 * built on it, so they all move the same sequence on. Nothing else is carried between draws, so
 * restoring the state resumes the sequence. The functions in `random` use OpenSSL instead and
 * leave that state alone.
 */
#include "engine/core/random.hpp"

#include <cmath>

#include <openssl/rand.h>

#include "engine/core/hash.hpp"

namespace velkstra {

void RandomGenerator::set_seed(std::uint64_t seed) {
    seed_ = seed;
    state_ = 0;
    randi();
    state_ += seed;
    randi();
}

void RandomGenerator::randomize() { set_seed(random::secure_u64()); }

std::uint32_t RandomGenerator::randi() {
    const std::uint64_t old = state_;
    state_ = old * 6364136223846793005ULL + INCREMENT;
    const auto xorshifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
    const auto rot = static_cast<std::uint32_t>(old >> 59u);
    // The mask keeps the left shift in range: for rot 0 it gives 32 & 31 = 0, where a shift by 32
    // would be undefined.
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

double RandomGenerator::randf() { return static_cast<double>(randi()) * (1.0 / 4294967296.0); }

int RandomGenerator::index(int n) {
    if (n <= 0) return 0;
    const int i = static_cast<int>(std::floor(randf() * n));
    return i >= n ? n - 1 : i;
}

int RandomGenerator::randi_range(int lo, int hi) {
    if (hi < lo) std::swap(lo, hi);
    // For 2 and 5, index(4) gives 0 to 3, hence 2 to 5.
    return lo + index(hi - lo + 1);
}

double RandomGenerator::randfn(double mean, double deviation) {
    double u1 = randf();
    const double u2 = randf();
    // Only a draw of 0 is changed, since the next one up is 2^-32; log(0) would be infinite.
    if (u1 < 1e-300) u1 = 1e-300;
    return mean + deviation * std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * M_PI * u2);
}

namespace random {

std::string secure_bytes(std::size_t byte_count) {
    std::string out(byte_count, '\0');
    if (byte_count > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(byte_count)) != 1) {
        // OpenSSL's generator failing is fatal for secrets: better no bytes than weak ones.
        return {};
    }
    return out;
}

std::string secure_hex(std::size_t byte_count) { return hash::to_hex(secure_bytes(byte_count)); }

std::uint64_t secure_u64() {
    const std::string b = secure_bytes(8);
    std::uint64_t v = 0;
    for (unsigned char c : b) v = (v << 8) | c;
    return v;
}

}  // namespace random
}  // namespace velkstra
