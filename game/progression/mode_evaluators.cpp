/*
 * Keeps one process-wide map from mode key to evaluator, which install fills and find searches.
 */
#include "game/progression/mode_evaluators.hpp"

#include <map>
#include <string>

namespace velkstra::game::mode_evaluators {
namespace {

// Built on the first call, so an install during static start-up finds a constructed map.
std::map<std::string, Evaluator, std::less<>>& table() {
    static std::map<std::string, Evaluator, std::less<>> evaluators;
    return evaluators;
}

}  // namespace

void install(std::string_view mode, Evaluator evaluator) { table()[std::string(mode)] = std::move(evaluator); }

// The pointer holds until clear; reinstalling the mode changes the evaluator behind it.
const Evaluator* find(std::string_view mode) {
    const auto it = table().find(mode);
    return it == table().end() ? nullptr : &it->second;
}

void clear() { table().clear(); }

}  // namespace velkstra::game::mode_evaluators
