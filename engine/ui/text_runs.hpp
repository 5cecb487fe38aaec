// Text runs: how one line of text splits into pieces that HarfBuzz shapes each with one face, one
// script and one direction, and the left-to-right order in which those pieces are drawn.
//
// Direction is a small bidi pass, not the whole Unicode algorithm: letters of right-to-left
// scripts (Hebrew, Arabic, ...) are strong right-to-left, letters of other scripts strong
// left-to-right; the line's direction is that of its first strong letter (left-to-right when it
// has none). Digits after right-to-left letters stay a left-to-right number inside them, a
// single "." "," ":" or "/" between digits belongs to the number, marks follow their letter,
// and neutrals (spaces, punctuation, emoji) take the direction of the letters on both sides when
// those agree, else the line's. No embeddings, isolates or bracket pairs. Scripts: a neutral
// takes the script before it (the first letter's at the start), so "Ali 42" stays one run.
//
// Invariants: runs cover the code points exactly once; each run's code points are contiguous in
// the text; run order is visual (left to right), which for a line with no right-to-left letter
// is the text order.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/utf8.hpp"

namespace velkstra::text_runs {

struct Run {
    std::size_t first = 0;      // index of its first code point
    std::size_t last = 0;       // one past its last code point
    int face = 0;               // the caller's face index, as given per code point
    std::uint32_t script = 0;   // HarfBuzz script (an ISO 15924 tag)
    bool rtl = false;
    int level = 0;              // bidi embedding level: even left-to-right, odd right-to-left
};

// `faces[i]` is the face chosen for code point i (same size as `cps`).
std::vector<Run> itemize(const std::vector<utf8::CodePoint>& cps, const std::vector<int>& faces);

// True when some code point is a letter of a right-to-left script (the line needs the bidi pass).
bool has_rtl(const std::vector<utf8::CodePoint>& cps);

}  // namespace velkstra::text_runs
