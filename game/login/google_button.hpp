// The two sign-in buttons that the login screen, the pilot saves panel and the account page
// share: "Continuer avec Google" (a white face with a grey border, dark text, the Google mark on
// the left when its picture is installed) and "Jouer en invité".
#pragma once

#include <memory>

namespace velkstra {
class Button;
}

namespace velkstra::game::google_button {

std::unique_ptr<Button> make();
std::unique_ptr<Button> guest();

}  // namespace velkstra::game::google_button
