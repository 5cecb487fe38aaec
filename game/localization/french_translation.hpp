// FrenchTranslation: the program's own language; every text is shown as written.
#pragma once

#include "engine/core/translation.hpp"

namespace velkstra::game {

class FrenchTranslation : public Translation {
public:
    FrenchTranslation() : Translation("fr") {}
    std::string message(const std::string& source) const override { return source; }
};

}  // namespace velkstra::game
