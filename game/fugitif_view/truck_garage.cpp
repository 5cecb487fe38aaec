/*
 * Runs the truck garage page and the matches started from it. Entering the tree gathers the pilots
 * and options and builds the page; after that, handlers change the state (edited slot, selections,
 * drafts, solo options) and call refresh(), which rewrites labels and highlights from it. Starting
 * a round hides the page and adds a match as a child of this node, and the match's signals lead
 * back to the page or on to another round. Because the state lives outside the controls, the page
 * can be thrown away and rebuilt when the language changes.
 */
#include "game/fugitif_view/truck_garage.hpp"

#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/canvas_layer.hpp"
#include "engine/ui/color_rect.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/separator.hpp"
#include "engine/ui/texture_rect.hpp"
#include "engine/ui/touch_scroll.hpp"
#include "engine/core/translation.hpp"
#include "game/fugitif/fugitif_match.hpp"
#include "game/progression/pilot_session.hpp"
#include "game/fugitif_view/fugitif_presentation.hpp"
#include "game/fugitif_view/fugitif_texts.hpp"
#include "game/fugitif_view/truck_preview.hpp"
#include "game/garage/identity.hpp"
#include "game/language/language.hpp"
#include "game/launch/launch_context.hpp"
#include "game/progression/experience.hpp"
#include "game/progression/profiles.hpp"
#include "game/style/ui_style.hpp"
#include "game/world_view/drawn_world.hpp"

namespace velkstra::game {
namespace {

// Automatic translation is off because callers pass text already chosen for the current language,
// or a pilot's name, which must stay as written.
Label* page_label(Control& parent, const std::string& name, const std::string& text, int size, bool heading = false,
                  const Color& colour = ui_style::INK) {
    Label* l = parent.add(ui_style::label(text, size, heading, colour));
    l->set_name(name);
    l->auto_translate = false;
    return l;
}

// The name matters beyond display: refresh() finds the variant and profile buttons by it.
Button* page_button(Control& parent, const std::string& name, const std::string& text, bool accent = false, int size = 20) {
    auto b = ui_style::button(text, accent, size);
    b->set_name(name);
    b->auto_translate = false;
    return parent.add(std::move(b));
}

// An empty id is how this class recognises a guest.
std::string profile_id(const Record& source) { return records::get_text(source, "profile_id"); }

}  // namespace

TruckGarage::TruckGarage() : Node("TruckGarage") { set_process(true); }
TruckGarage::~TruckGarage() = default;

// French is the fallback for any language other than English.
std::string TruckGarage::tr_text(const std::string& fr, const std::string& en) { return translation::english() ? en : fr; }

void TruckGarage::enter_tree() {
    // The garage answers the back request itself: the system must not close the game meanwhile.
    if (Input* input = tree() ? tree()->find_service<Input>() : nullptr) {
        // Done on each entry, ahead of the one-time guard below, because exit_tree() puts the
        // saved value back each time the node leaves.
        previous_quit_on_go_back_ = input->quit_on_go_back;
        input->quit_on_go_back = false;
    }
    // The rest runs once only; a second entry would connect the input handlers twice and reset the
    // selections.
    if (entered_) return;
    entered_ = true;
    // This flag shapes the whole visit: it shows the back button, hides the variant and profile
    // choices, and keeps the match solo.
    from_mode_chooser = tree() && launch_context(*tree()).take_entry("fugitif") == EnteredFrom::mode_chooser;
    // Must be read before the list is filled just below. Pilots supplied by the owner beforehand
    // are used as given and not read again at launch.
    read_profiles_on_launch = available_pilots.empty();
    if (available_pilots.empty())
        for (Record& source : profile_reader::available())
            if (!profile_id(source).empty()) available_pilots.push_back(std::move(source));
    const std::string active = profiles::active();
    // The first slot starts as a guest and changes only if the active profile is among the
    // available pilots.
    selections[0] = profile_reader::guest(0);
    for (const Record& source : available_pilots)
        if (!active.empty() && profile_id(source) == active) selections[0] = source;
    selections[1] = profile_reader::guest(1);
    const std::string first = profile_id(selections[0]);
    // A guest has no stored options, so an empty record is cleaned into the defaults.
    solo_choices = first.empty() ? solo_options::clean(Record::object()) : solo_options::read(first);
    if (Input* input = tree() ? tree()->find_service<Input>() : nullptr) {
        input->back_requested.connect(this, [this] {
            // The open language picker answers the back request itself.
            if (!Language::picker_open(tree())) back_to_modes();
        });
        input->unhandled_input.connect(this, [this](InputEvent& event) {
            // Key repeats are ignored, and the event is marked handled only when it leads back, so
            // Escape stays available to others during a match.
            if (event.type == InputEventType::Key && event.pressed && !event.echo && event.key == Key::Escape && from_mode_chooser && !game) {
                event.handled = true;
                back_to_modes();
            }
        });
    }
    // Comes last because the page reads the flags, pilots and options set above.
    build_page();
}

void TruckGarage::exit_tree() {
    // Hands back the value saved on entry, so the garage's handling of the back request ends with
    // it.
    if (Input* input = tree() ? tree()->find_service<Input>() : nullptr) input->quit_on_go_back = previous_quit_on_go_back_;
}

void TruckGarage::build_page() {
    // On a rebuild the old layer goes first. The control pointers kept by this class are all
    // assigned again below, before refresh() uses them.
    if (page_layer) {
        remove_child(page_layer);
        page_layer = nullptr;
    }
    // Locale and revision are noted together: process() compares the revision to spot a change,
    // and refresh_language() compares the locale to decide whether this page is out of date.
    page_locale = translation::locale();
    language_revision_ = translation::revision();
    page_layer = emplace_child<CanvasLayer>("TruckGarageLayer", 3);
    auto* paper = page_layer->emplace_child<ColorRect>("TruckGaragePage", ui_style::PAPER);
    paper->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    page = paper;
    auto* margin = paper->emplace_child<MarginContainer>("TruckGarageMargin");
    margin->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    margin->set_margin_all(24);
    auto* column = margin->emplace_child<VBoxContainer>("TruckGarageColumn");
    column->separation = 12;

    auto* header = column->emplace_child<HBoxContainer>("TruckGarageHeader");
    header->separation = 14;
    back_button = page_button(*header, "TruckGarageBack", "‹", false, 26);
    back_button->set_custom_minimum_size({56, 48});
    // Visible in the two cases where back_to_modes() has something to do.
    back_button->set_visible(from_mode_chooser || network_selection);
    back_button->pressed.connect(this, [this] { back_to_modes(); });
    header->add(ui_style::logo());
    page_label(*header, "TruckGarageBrand", "VELKSTRA /", 26, true, ui_style::MUTED);
    title = page_label(*header, "TruckGarageTitle", tr_text("GARAGE CAMION", "TRUCK GARAGE"), 30, true);
    title->size_flags_horizontal = size_flags::ExpandFill;
    auto* badge_row = header->emplace_child<HBoxContainer>("TruckGarageBadgeRow");
    badge_row->separation = 10;
    // The helmet is a placeholder, as are the empty labels here and below; refresh() fills them in
    // at the end.
    auto avatar = identity::picture("helmet", 52);
    avatar->set_name("TruckGarageBadgeAvatar");
    badge_avatar = badge_row->add(std::move(avatar));
    auto* badge = badge_row->emplace_child<VBoxContainer>("TruckGarageBadge");
    badge_name = page_label(*badge, "TruckGarageBadgeName", "", 20, true);
    badge_level = page_label(*badge, "TruckGarageBadgeLevel", "", 15, false, ui_style::MUTED);
    column->emplace_child<Separator>("TruckGarageSeparator")->color = ui_style::LINE;

    // Despite its name this row does not scroll; only the options column inside it does.
    auto* body = column->emplace_child<HBoxContainer>("TruckGarageScroll");
    body->size_flags_vertical = size_flags::ExpandFill;
    body->separation = 24;
    auto* left = body->emplace_child<VBoxContainer>("TruckGarageShowcase");
    left->size_flags_horizontal = size_flags::ExpandFill;
    left->size_flags_stretch_ratio = 1.4f;
    auto made_preview = std::make_unique<TruckPreview>();
    made_preview->size_flags_vertical = size_flags::ExpandFill;
    made_preview->size_flags_horizontal = size_flags::ExpandFill;
    preview = left->add(std::move(made_preview));
    preview->enable_rotation();
    // The showcase's own controls, as on the car garage: how to turn it, and the way back square.
    // They stand along the preview's foot, so a phone's short column keeps its lines below.
    auto* preview_row = preview->emplace_child<HBoxContainer>("TruckShowcaseControls");
    preview_row->set_anchors_and_offsets_preset(LayoutPreset::BottomWide);
    // Makes a strip 44 high along the bottom edge of the preview.
    preview_row->set_offsets(0, -44, 0, 0);
    // The row lies over the preview, so it must let drags through to it. The hint does the same,
    // while the recentre button still takes its own presses.
    preview_row->mouse_filter = MouseFilter::Ignore;
    preview_row->separation = 10;
    Label* hint = page_label(*preview_row, "TruckRotateHint", tr_text("Glisse pour tourner et incliner", "Drag to turn and tilt"), 14,
                             false, ui_style::MUTED);
    hint->size_flags_horizontal = size_flags::ExpandFill;
    hint->size_flags_vertical = size_flags::ShrinkCenter;
    hint->mouse_filter = MouseFilter::Ignore;
    page_button(*preview_row, "TruckRecenter", tr_text("Recentrer", "Recentre"), false, 16)->pressed.connect(this, [this] {
        if (preview) preview->recenter();
    });
    page_label(*left, "TruckShowcaseTitle", tr_text("CAMION FUGITIF", "FUGITIVE TRUCK"), 26, true);
    page_label(*left, "TruckShowcaseDescription",
               tr_text("Tracteur et remorque · personnalisation visuelle", "Tractor and trailer · cosmetic customisation"), 16, false,
               ui_style::MUTED);
    course_label = page_label(*left, "TruckGarageCourse", "", 20, true);
    settings_label = page_label(*left, "TruckGarageSettings", "", 17);
    status = page_label(*left, "TruckGarageStatus", "", 15, false, ui_style::MUTED);

    auto* right_column = body->emplace_child<VBoxContainer>("TruckGarageOptionsColumn");
    right_column->size_flags_horizontal = size_flags::ExpandFill;
    right_column->separation = 10;
    // The options are taller than a phone's screen: they scroll, the launch button stays.
    auto* options_scroll = right_column->emplace_child<TouchScroll>("TruckGarageOptionsScroll");
    options_scroll->horizontal_scroll_mode = ScrollContainer::ScrollMode::Disabled;
    options_scroll->size_flags_vertical = size_flags::ExpandFill;
    auto* right = options_scroll->emplace_child<VBoxContainer>("TruckGarageOptions");
    right->size_flags_horizontal = size_flags::ExpandFill;
    right->separation = 10;
    page_label(*right, "TruckGarageHeading", tr_text("PERSONNALISER", "CUSTOMISE"), 22, true);
    variant_row = right->emplace_child<HBoxContainer>("TruckGarageVariant");
    variant_row->separation = 8;
    page_button(*variant_row, "TruckVariantSolo", "SOLO")->pressed.connect(this, [this] { choose_variant(false); });
    page_button(*variant_row, "TruckVariantDuel", tr_text("DUEL LOCAL", "LOCAL DUEL"))->pressed.connect(this, [this] { choose_variant(true); });
    for (int i = 0; i < 2; ++i) {
        slot_buttons[static_cast<std::size_t>(i)] = page_button(*variant_row, "TruckSlot" + std::to_string(i + 1), "P" + std::to_string(i + 1));
        slot_buttons[static_cast<std::size_t>(i)]->pressed.connect(this, [this, i] {
            edit_slot = i;
            refresh();
        });
    }
    // Hidden, not left out, because refresh() looks for buttons inside this row and the picker
    // below.
    variant_row->set_visible(!from_mode_chooser);
    profile_picker = right->emplace_child<VBoxContainer>("TruckProfilePicker");
    profile_picker->separation = 6;
    profile_picker->set_visible(!from_mode_chooser);
    // One button more than there are pilots: 0 is the guest and i stands for pilot i - 1, so three
    // pilots give TruckProfile0 to TruckProfile3.
    for (int i = 0; i <= static_cast<int>(available_pilots.size()); ++i) {
        const std::string name = i == 0 ? tr_text("Invité · sans profil", "Guest · no profile")
                                        : records::get_text(records::get_record(available_pilots[static_cast<std::size_t>(i - 1)], "public"), "name");
        page_button(*profile_picker, "TruckProfile" + std::to_string(i), name, false, 18)->pressed.connect(this, [this, i] {
            // Deferred so the selection changes after the press has been dispatched, not in the
            // middle of it.
            tree()->call_deferred(this, [this, i] { choose_profile(i); });
        });
    }
    build_looks(*right);
    right_column->emplace_child<Separator>("TruckGarageSeparator2")->color = ui_style::LINE;
    // A text set by the owner wins over both defaults.
    launch = page_button(*right_column, "TruckGarageLaunch",
                         !launch_text.empty() ? launch_text
                         : network_selection ? tr_text("VALIDER CE CAMION  ›", "SELECT THIS TRUCK  ›")
                                           : tr_text("LANCER LA POURSUITE  ›", "START THE CHASE  ›"),
                         true, 24);
    launch->set_custom_minimum_size({0, 62});
    launch->pressed.connect(this, [this] { start_match(); });
    // Gives the new controls their first content, including after a rebuild.
    refresh();
}

void TruckGarage::refresh() {
    // Lets callers change the state before the page has been built; building it ends with a
    // refresh anyway.
    if (!page) return;
    const std::string locale = translation::locale();
    const bool en = translation::english();
    course_label->set_text(solo_options::track_name(duel ? 0 : solo_choices.track, locale));
    settings_label->set_text(fugitif_texts::settings_line(duel, duel ? 8 : solo_choices.bots,
                                                          solo_options::level_name(duel ? 1 : solo_choices.difficulty, locale),
                                                          solo_choices.rounds, en));
    // Texts set by the owner replace the computed lines, each on its own.
    if (!course_text.empty()) course_label->set_text(course_text);
    if (!settings_text.empty()) settings_label->set_text(settings_text);
    const Record& edited = selections[static_cast<std::size_t>(edit_slot)];
    const Record edited_card = records::get_record(edited, "public");
    badge_name->set_text(records::get_text(edited_card, "name"));
    // The card's avatar is cleaned already (an unknown id shows the helmet).
    badge_avatar->set_texture(identity::texture(records::get_text(edited_card, "avatar", "helmet")));
    if (profile_id(edited).empty()) {
        badge_level->set_text(tr_text("INVITÉ · AUCUNE PROGRESSION", "GUEST · NO PROGRESSION"));
    } else {
        const Record progression = records::get_record(edited, "progression");
        const std::int64_t total = records::get_int(records::get_record(progression, "xp"), "total");
        // The level is worked out from the total XP, not read from a stored level.
        const experience::LevelProgress p = experience::progress(total);
        badge_level->set_text(std::string(en ? "LEVEL " : "NIVEAU ") + std::to_string(p.level) + " · " + std::to_string(total) + " XP");
    }
    for (int i = 0; i < 2; ++i) {
        Button* b = slot_buttons[static_cast<std::size_t>(i)];
        // A solo game has one truck, so there is no slot to pick.
        b->set_visible(duel);
        ui_style::selected_button(*b, i == edit_slot);
    }
    if (Button* solo = dynamic_cast<Button*>(variant_row->find_child("TruckVariantSolo"))) ui_style::selected_button(*solo, !duel);
    if (Button* d = dynamic_cast<Button*>(variant_row->find_child("TruckVariantDuel"))) ui_style::selected_button(*d, duel);
    // Stays 0, the guest's button, unless the edited pilot is found by id. The second pilot of the
    // list gives 2. Ids are compared because the edited record may carry a different look from the
    // one in the list.
    int chosen = 0;
    for (std::size_t i = 0; i < available_pilots.size(); ++i)
        if (!profile_id(edited).empty() && profile_id(available_pilots[i]) == profile_id(edited)) chosen = static_cast<int>(i) + 1;
    for (int i = 0; i <= static_cast<int>(available_pilots.size()); ++i)
        if (auto* b = dynamic_cast<Button*>(profile_picker->find_child("TruckProfile" + std::to_string(i)))) ui_style::selected_button(*b, i == chosen);
    // A preview id means a look is being tried on without being equipped.
    status->set_text(preview_id.empty() ? tr_text("Personnalisation pour cette session", "Customisation for this session")
                                        : tr_text("Aperçu verrouillé · non équipé", "Locked preview · not equipped"));
    refresh_looks();
    if (preview) preview->show_pilot(shown_card());
}

void TruckGarage::choose_variant(bool duel_value) {
    if (from_mode_chooser) return;
    duel = duel_value;
    // Back to the first slot, because solo hides the slot buttons and the second slot would
    // otherwise stay under edit with no way to leave it.
    edit_slot = 0;
    refresh();
}

void TruckGarage::choose_profile(int index) {
    const std::size_t slot = static_cast<std::size_t>(edit_slot);
    // The preview ends while the slot still holds the pilot it was opened for.
    end_preview();
    // Keeps the outgoing pilot's edited record, keyed by pilot and slot, before the slot is
    // overwritten.
    drafts[draft_key(selections[slot], edit_slot)] = selections[slot];
    // Index 0 or one out of range gives a guest; index 2 gives available_pilots[1].
    const Record source = index <= 0 || index > static_cast<int>(available_pilots.size())
                              ? profile_reader::guest(edit_slot)
                              : available_pilots[static_cast<std::size_t>(index - 1)];
    // A pilot chosen again comes back with the look edited for it during this visit.
    const auto draft = drafts.find(draft_key(source, edit_slot));
    const Record chosen = draft != drafts.end() ? draft->second : source;
    selections[slot] = chosen;
    // Solo options follow the chosen pilot. In a duel they are left alone, so they are still there
    // on a return to solo.
    if (!duel) {
        const std::string id = profile_id(chosen);
        solo_choices = id.empty() ? solo_options::clean(Record::object()) : solo_options::read(id);
    }
    // One pilot drives one truck: the other slot becomes a fresh guest.
    const std::size_t other = 1 - slot;
    if (!profile_id(chosen).empty() && profile_id(selections[other]) == profile_id(chosen))
        selections[other] = profile_reader::guest(static_cast<int>(other));
    refresh();
}

void TruckGarage::start_match() {
    // When choosing a truck for a network game, the button only saves the look; no match starts
    // here.
    if (network_selection) save_network_look();
    else start_round(false);
}

void TruckGarage::start_round(bool continuing) {
    end_preview();
    // One match at a time: a second request while one exists changes nothing.
    if (game) return;
    // A continued round keeps the running series and its results. Otherwise a new series starts,
    // with a single round for a duel.
    if (!continuing) series.configure(duel && !from_mode_chooser ? 1 : solo_choices.rounds);
    if (!continuing && read_profiles_on_launch) {
        const int humans = duel && !from_mode_chooser ? 2 : 1;
        for (int i = 0; i < humans; ++i) {
            const std::string id = profile_id(selections[static_cast<std::size_t>(i)]);
            if (id.empty()) continue;
            // If the profile no longer comes back under the same id, the slot falls back to a
            // guest.
            const Record fresh = profile_reader::capture(id);
            Record& selection = selections[static_cast<std::size_t>(i)];
            // The pilot's file may have changed since the garage opened; the look chosen here stays.
            selection = profile_id(fresh) == id ? profile_reader::with_cosmetics(fresh, records::get_record(selection, "public"))
                                                : profile_reader::guest(i);
        }
    }
    // The page is hidden but kept, so its controls and state are still there when the player
    // returns.
    if (page_layer) page_layer->visible = false;
    if (page) page->hide();
    auto made = std::make_unique<FugitifMatch>();
    const bool is_duel = duel && !from_mode_chooser;
    FugitifSetup setup;
    setup.duel = is_duel;
    // Without rendering, the match gets neither this world nor the presentation added below, and
    // runs on its own.
    if (render_matches) setup.course_looks = std::make_shared<DrawnWorld>();
    setup.series_id = series.id;
    setup.round_number = series.number;
    setup.last_round = series.number >= series.total;
    // Gives each round of a series its own id: round 2 of series "abc" becomes "abc:2".
    setup.session_id = series.id + ":" + std::to_string(series.number);
    setup.track_id = solo_choices.track;
    setup.bot_count = solo_choices.bots;
    setup.difficulty = solo_choices.difficulty;
    // Ids and sources are filled in step, in slot order. A guest still adds its empty id, so the
    // same index means the same pilot in both lists.
    setup.pilot_ids.push_back(profile_id(selections[0]));
    setup.pilot_sources.push_back(selections[0]);
    if (is_duel) {
        setup.pilot_ids.push_back(profile_id(selections[1]));
        setup.pilot_sources.push_back(selections[1]);
    }
    // Configured before being added, since joining the tree may already start the match's set-up.
    made->configure(std::move(setup));
    game = add(std::move(made));
    // Deferred because the handlers remove the match that is sending the signal; the same holds
    // for a restart.
    game->leave_requested.connect(this, [this] { tree()->call_deferred(this, [this] { return_to_garage(); }); });
    game->restart_requested.connect(this, [this] { tree()->call_deferred(this, [this] { replay(); }); });
    game->finished.connect(this, [this](const Record& result) {
        // Each finished round of a solo series is recorded once, in order.
        if (!game || game->duel() || records::get_text(result, "status") != "finished") return;
        // Copied because the round number is added to it and the received result is read-only.
        Record copy = result;
        copy["_round_number"] = series.number;
        series.record(copy);
    });
    // The match may finish during its own set-up (a refused seat): the series has it by now.
    if (render_matches && game->setup_error().empty()) {
        // The presentation is a child of the match, so it leaves with it and is never removed
        // separately.
        auto view = std::make_unique<FugitifPresentation>(*game);
        // Points at this garage's own series, which carries on from one match to the next.
        view->series = &series;
        view->uses_pilot_file = uses_pilot_file;
        presentation = game->add(std::move(view));
    }
}

void TruckGarage::free_match() {
    if (!game) return;
    // Both pointers are cleared afterwards because the presentation goes with the match; a null
    // `game` is also what allows the next round to start.
    remove_child(game);
    game = nullptr;
    presentation = nullptr;
}

void TruckGarage::return_to_garage() {
    // Must be read before the match is removed, since the answer comes from it.
    const bool from_results = from_mode_chooser && game && game->leaving_results();
    // Comes before back_to_modes(), which does nothing from the mode chooser while a match still
    // exists.
    free_match();
    if (from_results) {
        back_to_modes();
        return;
    }
    if (page_layer) page_layer->visible = true;
    if (page) page->show();
    // Picks up a language change made during the match, which could not rebuild the page then. The
    // refresh after it covers the case where no rebuild was needed.
    refresh_language();
    refresh();
}

void TruckGarage::replay() {
    // The call was deferred, so the match may already be gone, for example if leaving was
    // requested just before.
    if (!game) return;
    // advance() stands last so that the series moves on only after a finished solo round. If it
    // refuses, or the round was a duel or unfinished, start_round() opens a new series. The result
    // is read here because the match is removed next.
    const bool continuing = !game->duel() && records::get_text(game->result(), "status") == "finished" && series.advance();
    free_match();
    start_round(continuing);
}

void TruckGarage::back_to_modes() {
    if (network_selection) {
        // The owner decides what follows a cancelled selection; the garage itself stays as it is.
        network_cancelled.emit();
        return;
    }
    if (!from_mode_chooser || game) return;
    // Left in the launch context before the change of scene, so the main menu can tell where to
    // open.
    if (tree()) launch_context(*tree()).menu_return = MenuReturn{"fugitive", "modes"};
    if (go_to_main) go_to_main();
}

// A language change while the page shows (the picker over the garage) rebuilds it at the end of
// the frame; during a match, when the player comes back.
void TruckGarage::process(double) {
    if (translation::revision() == language_revision_) return;
    // Marked as seen before the call is deferred, so one change queues one rebuild and not another
    // on each frame.
    language_revision_ = translation::revision();
    if (tree()) tree()->call_deferred(this, [this] { refresh_language(); });
}

void TruckGarage::refresh_language() {
    // The locale is compared because a new revision need not mean a different language for this
    // page. With a match running nothing happens, and return_to_garage() asks again later.
    if (page && !game && page_locale != translation::locale()) {
        // The preview ends while the controls it was shown on still exist.
        end_preview();
        build_page();
    }
}

}  // namespace velkstra::game
