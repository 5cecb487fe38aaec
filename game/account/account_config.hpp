// The sign-in switch: while false no account operation starts and the Google status reads
// "La connexion du compte est indisponible.".
#pragma once

namespace velkstra::game::account_config {

inline constexpr bool ENABLED = true;

}  // namespace velkstra::game::account_config
