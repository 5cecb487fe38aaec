// SoloSeries: a match as a short series of rounds (manches), for any mode: how many rounds, which
// one is being played, a random id of the series, and one deep copy of each round's result in
// order. Each round is recorded once and in order; `advance` moves on only after the current
// round is recorded. Bot looks and the career stamp of a series come from its id.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/core/record.hpp"

namespace velkstra::game {

class SoloSeries {
public:
    static constexpr std::array<int, 4> COUNTS = {1, 2, 3, 5};

    int total = 1;
    int number = 1;
    std::string id;  // 24 lower-case hex digits, new for every series
    std::vector<Record> results;

    // The value when it is an integer among COUNTS, else 1 (texts and reals are not integers).
    static int clean(const Record& value);
    static std::array<std::string, 4> captions(bool english = false);
    static std::string count_label(int amount, bool english = false);

    void configure(int amount);
    bool record(const Record& value);
    bool has_next() const;
    bool complete() const;
    bool advance();
};

}  // namespace velkstra::game
