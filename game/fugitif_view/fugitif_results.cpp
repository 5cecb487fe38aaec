/*
 * Fills the end-of-round screen for a Fugitif match from its result record, the optional solo
 * series and the room fields set on the panel beforehand. display_fugitive runs the whole pass: it
 * empties the boxes, writes the buttons, verdict and subtitle, gathers the rounds for the shared
 * standings table, then hands the XP column to build_xp before showing the panel. title_for and
 * cup_for read the same record, so the heading and the cup follow one verdict. build_xp appends to
 * xp_box without emptying it, so it relies on the clearing done earlier in the pass. Room fields
 * take precedence over the series for the buttons and the stage line.
 */
#include "game/fugitif_view/fugitif_results.hpp"

#include <cmath>
#include <cstdio>

#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/separator.hpp"
#include "engine/ui/texture_rect.hpp"
#include "engine/core/translation.hpp"
#include "game/core/settings_writer.hpp"
#include "game/fugitif/fugitif_match.hpp"
#include "game/fugitif/solo_options.hpp"
#include "game/match/solo_series.hpp"
#include "engine/ui/progress_bar.hpp"
#include "game/progression/achievements.hpp"
#include "game/progression/career_v2.hpp"
#include "game/progression/experience.hpp"
#include "game/results/participant_results.hpp"
#include "game/results/participants_table.hpp"
#include "game/results/result_xp_layout.hpp"
#include "game/screens/result_parts.hpp"
#include "game/style/ui_style.hpp"

namespace velkstra::game {
namespace {

// The text is cut at 239 bytes plus the terminator. Values pass through C varargs, so each must
// match its specifier exactly: long long for %lld, a char pointer for %s, never a std::string.
std::string format(const char* pattern, auto... values) {
    char text[240];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

// French comes first here, while the inline choices in this file put English first (en ? English :
// French). Swapping the arguments compiles without a word and shows the wrong language.
std::string local_text(const char* fr, const char* en) { return translation::english() ? en : fr; }

// The child list is read again on each turn because every removal shortens it. Taking the last
// child first leaves the others where they are.
void clear(Control* box) {
    if (!box) return;
    // At once, so a second display never shows the first one's rows beside its own.
    while (!box->children().empty()) box->remove_child(box->children().back().get());
}

// Turns a record value into a number that %lld can print. A missing or non-numeric value, NaN,
// infinity or a magnitude of 1e9 and more gives 0, which also keeps llround within range. Halves
// round away from zero, so 12.5 gives 13.
long long whole(const Record& v) {
    if (!v.is_number()) return 0;
    const double d = v.get<double>();
    return std::isfinite(d) && std::abs(d) < 1e9 ? std::llround(d) : 0;
}

}  // namespace

FugitifResults::FugitifResults() {
    set_name("FugitifResults");
    if (details_button) details_button->hide();
}

// The order of the tests matters: an interrupted duel may carry no winner, and the -1 default
// would then read as a defeat for slot 0 or 1. In solo, round 2 of 3 falls through to the last
// line, and the third round gives the series title once series_complete is true.
std::string FugitifResults::title_for(const Record& result, bool duel, int local_slot, bool series_complete, bool en) {
    if (records::get_text(result, "status") == "interrupted") return en ? "MATCH INTERRUPTED" : "PARTIE INTERROMPUE";
    if (records::get_bool(result, "draw")) return en ? "DRAW" : "ÉGALITÉ";
    if (duel) return records::get_int(result, "winner_slot", -1) == local_slot ? (en ? "VICTORY!" : "VICTOIRE !") : (en ? "DEFEAT" : "DÉFAITE");
    if (series_complete) return en ? "SERIES COMPLETE" : "FIN DE PARTIE";
    return en ? "ROUND COMPLETE" : "FIN DE MANCHE";
}

// A solo round has no winner slot to compare, so lasting until the time limit is what earns the
// cup. In a duel the time limit alone earns nothing: winner_slot must be the local slot.
bool FugitifResults::cup_for(const Record& result, bool duel, int local_slot) {
    if (records::get_text(result, "status") == "interrupted" || records::get_bool(result, "draw")) return false;
    if (duel) return records::get_int(result, "winner_slot", -1) == local_slot;
    return records::get_text(result, "reason") == "time_limit";
}

void FugitifResults::display_fugitive(const FugitifMatch& game, const SoloSeries* series) {
    const bool en = translation::english();
    const Record& result = game.result();
    const bool networked = game.network();
    // Without a series the round counts as 1 of 1, complete and with nothing after it, so a lone
    // solo round gets the end-of-series title and the replay caption.
    const int number = series ? series->number : 1, total = series ? series->total : 1;
    const bool complete = series ? series->complete() : true;
    const bool has_next = series && series->has_next();

    menu_button->set_text(networked ? local_text("QUITTER", "LEAVE") : local_text("RETOUR AU MENU", "BACK TO MENU"));
    menu_button->auto_translate = false;
    // In a room the series is the room's: its button starts the room's next round, never a replay.
    const bool room_series = networked && room_rounds > 0;
    // In round 2 of a room's 3, the caption offers round 3 / 3. In round 3, 3 < 3 is false and it
    // turns into the replay caption. Outside a room the series supplies the same two numbers.
    const int next_number = room_series ? room_round + 1 : number + 1, next_total = room_series ? room_rounds : total;
    const bool next_round = room_series ? room_round < room_rounds : has_next;
    next_button->set_text(next_round ? format(en ? "CONTINUE · ROUND %d / %d  ›" : "CONTINUER · MANCHE %d / %d  ›", next_number, next_total)
                                     : local_text("REJOUER  ›", "PLAY AGAIN  ›"));
    // Written after the default caption so that the room's own wording wins when there is one.
    if (networked && !room_next_caption.empty()) next_button->set_text(room_next_caption);
    next_button->auto_translate = false;
    // A local game can always go on or replay from here. In a network game the button appears only
    // on a phone that the room allows to ask for what comes next.
    next_button->set_visible(!networked || room_next);
    // Everything below appends, so the boxes must be empty first. This also takes out the label
    // that result_note points to from an earlier display; the pointer is stale until build_xp
    // assigns it again.
    clear(scores_box);
    clear(xp_box);
    clear(king_identity_box);

    stage->auto_translate = false;
    // A room's duel is one round of the room's series, which names it; a lone duel is the match.
    stage->set_text(room_series  ? format(en ? "FUGITIVE · ROUND %d / %d" : "FUGITIF · MANCHE %d / %d", room_round, room_rounds)
                    : game.duel() ? local_text("FUGITIF · PARTIE TERMINÉE", "FUGITIVE · MATCH OVER")
                                : format(en ? "FUGITIVE · ROUND %d / %d" : "FUGITIF · MANCHE %d / %d", number, total));
    heading->auto_translate = false;
    heading->set_text(title_for(result, game.duel(), game.local_slot(), complete, en));
    victory_cup->set_visible(cup_for(result, game.duel(), game.local_slot()));

    // Tested before the other subtitle cases, as in title_for, so that an unfinished round never
    // names a winner or a distance beside the interrupted heading.
    const bool interrupted = records::get_text(result, "status") == "interrupted";
    std::string line;
    if (interrupted) {
        line = local_text("Aucune victoire attribuée.", "No victory awarded.");
    } else if (!game.duel()) {
        // A solo round has a single truck of interest, the first rig. With no rig the line reads 0
        // m, and 1234.6 is shown as 1235 m.
        const double distance = game.rigs().empty() ? 0.0 : game.rigs().front()->distance;
        line = format(en ? "%s · %d pursuers · %lld m travelled" : "%s · %d poursuivants · %lld m parcourus",
                      solo_options::track_name(game.track_id(), translation::locale()).c_str(), game.bot_count(),
                      static_cast<long long>(std::llround(distance)));
    } else if (records::get_text(result, "reason") == "time_limit") {
        line = local_text("Temps écoulé · 2 minutes atteintes · Les Docks", "Time limit · 2 minutes reached · The Docks");
    } else if (!records::get_bool(result, "draw")) {
        // Reached only in a duel that was neither interrupted, nor ended by the time limit, nor
        // drawn, which leaves a survivor to name.
        const int winner = static_cast<int>(records::get_int(result, "winner_slot", 0));
        line = format(en ? "%s · last survivor · %d pursuers" : "%s · dernier survivant · %d poursuivants",
                      records::get_text(game.pilots().public_pilot(winner), "name").c_str(), game.bot_count());
    } else {
        line = local_text("Deux camions à égalité · Les Docks", "Both trucks tied · The Docks");
    }
    subtitle->set_text(line);
    table_title->auto_translate = false;
    table_title->set_text(game.duel() ? local_text("CLASSEMENT", "STANDINGS") : local_text("VOTRE COURSE", "YOUR RUN"));

    // Identity: the local pilot's name and metadata.
    const Record me = game.pilots().public_pilot(game.local_slot());
    Label* who = text(*king_identity_box, records::get_text(me, "name"), 24, true);
    who->set_name("FugitifIdentityName");
    who->auto_translate = false;

    // Standings: the shared table over every round of the series, the current one last.
    std::vector<std::pair<int, Record>> rounds;
    // Each stored round keeps its own _round_number; one without it takes its position, so index 0
    // becomes round 1.
    if (series)
        for (std::size_t i = 0; i < series->results.size(); ++i) {
            const Record& r = series->results[i];
            rounds.emplace_back(static_cast<int>(records::get_int(r, "_round_number", static_cast<std::int64_t>(i) + 1)), r);
        }
    // The series may or may not already hold the round being shown. With stored rounds 1 and 2 and
    // number 2, nothing is added; with round 1 alone, the current result goes in as round 2.
    // Without a series the list is just this result as round 1.
    if (rounds.empty() || rounds.back().first != number) rounds.emplace_back(number, result);
    Record result_rounds = Record::array();
    for (const auto& [round, r] : rounds) result_rounds.push_back(participant_results::fugitive(r, round));
    Record pilots = Record::array();
    // Pushed in slot order, so a pilot's index in the array is its slot, the same numbering as the
    // local slot passed to the table.
    for (int slot = 0; slot < game.rig_count(); ++slot) pilots.push_back(game.pilots().public_pilot(slot));
    // The shared table stands in for the inherited score rows, so one is hidden as the other is
    // shown.
    scores_box->hide();
    participants_table->show();
    participants_table->configure(std::string(participant_results::FUGITIVE), result_rounds, pilots, game.local_slot(),
                                  series ? series->complete() : true);
    build_xp(game);
    show();
    layout();
}

// Works down the column in order: gain and note, detail lines, season line, then the level. The
// level comes last because a guest leaves the method before it.
void FugitifResults::build_xp(const FugitifMatch& game) {
    const bool en = translation::english();
    Label* caption = text(*xp_box, local_text("XP COMMUNS", "SHARED XP"), 22, true);
    caption->auto_translate = false;
    // A slot with no report yet gets an empty object, which reads as a gain of 0, not persisted,
    // and so shows the unconfirmed note.
    const auto it = game.progression_previews().find(game.local_slot());
    const Record report = it == game.progression_previews().end() ? Record::object() : it->second;
    // Held in memory for a folder that takes no file is not saved: the strip over the screen says so.
    const bool persisted = records::get_bool(report, "persisted") && !profiles::held_in_memory();
    Label* gain = text(*xp_box, format("+%lld XP", whole(report.value("gain", Record(0)))), 34, true, ui_style::ORANGE);
    gain->set_name("FugitifXpGain");
    gain->auto_translate = false;
    result_note = text(*xp_box, persisted ? local_text("Progression sauvegardée", "Progress saved")
                                          : local_text("Aucun gain confirmé", "No confirmed reward"),
                       16, false, ui_style::MUTED);
    // Must come before xp_layout is given the note's text below, or the compact summary would keep
    // the default wording while the column shows the room's reason.
    if (game.network() && !room_note.empty()) result_note->set_text(room_note);
    result_note->set_name("FugitifXpNote");
    result_note->auto_translate = false;
    // The compact screen's summary follows the same report (it stayed "pending" otherwise).
    if (xp_layout)
        xp_layout->set_report(report, persisted, persisted ? std::string() : result_note->text());
    // A server receipt's report carries the same lines without a local policy; another local
    // policy names lines this list does not have, so its rows would not add up to the gain.
    const std::string policy = records::get_text(report, "policy");
    if (policy.empty() || policy == career_v2::POLICY) {
        // The keys are the field names in the report's detail and also end the row names. The
        // table's order is the order of the rows on screen.
        static const std::pair<const char*, std::pair<const char*, const char*>> lines[] = {
            {"round", {"Participation active", "Active participation"}},
            {"win", {"Victoire / évasion", "Win / escape"}},
            {"actions", {"Actions utiles (plafond 30)", "Useful actions (cap 30)"}},
            {"party", {"Partie terminée", "Series complete"}},
            {"badges", {"Badges", "Badges"}},
        };
        const Record detail = report.value("detail", Record::object());
        for (const auto& [key, words] : lines) {
            const long long amount = whole(detail.is_object() ? detail.value(key, Record(0)) : Record(0));
            // Zero and negative amounts get no row. A detail with round 20 and win 0 shows the
            // participation line with +20 and nothing for the win.
            if (amount <= 0) continue;
            Label* l = text(*xp_box, format("%s  +%lld", en ? words.second : words.first, amount), 16);
            l->set_name(std::string("FugitifXpLine_") + key);
            l->auto_translate = false;
        }
    }
    xp_breakdown::season_line(*xp_box, report);
    xp_box->emplace_child<Separator>("FugitifXpSeparator")->color = ui_style::LINE;
    const Record binding = game.pilots().local_binding(game.local_slot());
    std::string pilot = binding.is_object() ? records::get_text(binding, "profile_id") : std::string();
    // Locally a pilot needs both a bound profile and a slot inside pilot_sources; failing either,
    // the player is treated as a guest.
    bool seated = game.local_slot() >= 0 && game.local_slot() < static_cast<int>(game.pilot_sources().size());
    // A network round ignores the match's binding: room_pilot alone decides, and when it is empty
    // the guest line below appears.
    if (game.network()) pilot = room_pilot, seated = true;
    if (pilot.empty() || !seated) {
        Label* guest = text(*xp_box, local_text("INVITÉ · AUCUNE PROGRESSION", "GUEST · NO PROGRESSION"), 18, true);
        guest->set_name("FugitifXpGuest");
        guest->auto_translate = false;
        return;
    }
    // The level as the pilot's ledger holds it now (the round's XP is in it once persisted).
    const Record ledger = achievements::data(pilot);
    // Level, meter and figures all derive from the ledger's XP total, not from the report's gain.
    // A total read before the round was persisted therefore shows the level without this round.
    const experience::LevelProgress level = experience::progress(records::get_int(records::get_record(ledger, "xp"), "total"));
    Label* caption_level = text(*xp_box, format(en ? "LEVEL %lld" : "NIVEAU %lld", static_cast<long long>(level.level)), 18, true);
    caption_level->set_name("FugitifXpLevel");
    caption_level->auto_translate = false;
    auto* meter = xp_box->add(xp_breakdown::level_meter(level.to_record(), 15));
    meter->set_name("FugitifXpMeter");
    meter->size_flags_horizontal = size_flags::ExpandFill;
    Label* xp = text(*xp_box, format("%lld / %lld XP", static_cast<long long>(level.current), static_cast<long long>(level.needed)), 16);
    xp->set_name("FugitifXpFigures");
    xp->auto_translate = false;
}

}  // namespace velkstra::game
