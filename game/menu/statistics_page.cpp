/*
 * Shows a driver's recorded rounds for a chosen mode, source, variant and set of context filters,
 * alone or beside a friend's. setup() builds the lasting widgets once; the handlers change the
 * selection and call refresh(), which picks the ledger, rewrites the texts and rebuilds the filter
 * grid and the body. A comparison replaces the live ledger with two snapshots taken together, and
 * lasts while the account, its generation and the active profile stay those it was opened with.
 * Changes reported by the social face go through social_changed(), which ends a comparison that no
 * longer fits.
 */
#include "game/menu/statistics_page.hpp"

#include <algorithm>
#include <set>

#include "engine/core/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/option_button.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/separator.hpp"
#include "engine/ui/touch_scroll.hpp"
#include "game/core/text.hpp"
#include "game/menu/garage_menu.hpp"
#include "game/social/pilot_social_face.hpp"
#include "game/menu/statistics_view.hpp"
#include "game/progression/player_statistics.hpp"
#include "game/progression/profiles.hpp"
#include "game/progression/statistics_storage.hpp"
#include "game/style/ui_style.hpp"

namespace velkstra::game {

using statistics_view::figure;
using statistics_view::txt;

namespace {

Label* page_label(Control& parent, const std::string& name, const std::string& text, int size, bool heading = false,
                  const Color& color = ui_style::INK) {
    auto* l = parent.add(ui_style::label(text, size, heading, color));
    l->set_name(name);
    l->auto_translate = false;  // chosen in the reader's language here
    return l;
}

// Buttons start without text: refresh() writes it, so a new language shows at the next refresh.
// Automatic translation is off because that text is already in the reader's language.
Button* page_button(Control& parent, const std::string& name, int size) {
    auto b = ui_style::button("", false, size);
    b->set_name(name);
    b->auto_translate = false;
    b->set_custom_minimum_size({0, 48});
    return parent.add(std::move(b));
}

// One filter drop-down. `key` names the entry both in a bucket's context and in the page's own
// `context`, so the same word finds the values on offer and stores the choice.
struct Field {
    const char* key;
    const char* fr;
    const char* en;
};
constexpr Field FIELDS[] = {
    {"track", "Circuit / arène", "Track / arena"}, {"vehicle", "Véhicule", "Vehicle"},
    {"difficulty", "Difficulté", "Difficulty"},    {"humans", "Humains", "Humans"},
    {"bots", "Bots", "Bots"},
};

// One line of the records section, shown only while `mode` is the selected mode. `metric` is the
// name handed to statistics_view::best(), so it has to match the name used in the totals.
struct RecordLine {
    const char* mode;
    const char* metric;
    const char* fr;
    const char* en;
};
constexpr RecordLine RECORDS[] = {
    {"ramp", "boardings", "Montées en une manche", "Boardings in one round"},
    {"ramp", "defenses", "Défenses en une manche", "Defenses in one round"},
    {"ramp", "occupied", "Temps à bord · secondes", "Time aboard · seconds"},
    {"coliseum", "eliminations", "Éliminations en une manche", "Eliminations in one round"},
    {"coliseum", "damage", "Dégâts en une manche", "Damage in one round"},
    {"coliseum", "assists", "Assistances en une manche", "Assists in one round"},
    {"fugitive", "distance", "Distance utile · mètres", "Useful distance · metres"},
    {"fugitive", "survival", "Survie · secondes", "Survival · seconds"},
    {"fugitive", "defenses", "Défenses en une manche", "Defenses in one round"},
};

// The buckets of `ledger` that match a mode, a source ("" for all) and a variant.
std::vector<Record> buckets(const Record& ledger, const std::string& mode, const std::string& source,
                            const std::string& variant) {
    std::vector<Record> out;
    const Record contexts = records::get_record(ledger, "contexts");
    for (const auto& [key, bucket] : contexts.items()) {
        if (!bucket.is_object() || records::get_text(bucket, "mode") != mode) continue;
        if (!source.empty() && records::get_text(bucket, "source") != source) continue;
        // Unlike the source, an empty variant is no wildcard: it is compared like any other value.
        if (records::get_text(bucket, "variant") != variant) continue;
        out.push_back(bucket);
    }
    return out;
}

}  // namespace

StatisticsPage::StatisticsPage() : MenuPage("StatisticsPage") { set_anchors_and_offsets_preset(LayoutPreset::FullRect); }

void StatisticsPage::later(std::function<void()> fn) {
    // Handlers use this because refresh() destroys the filter drop-downs, one of which may be
    // emitting the signal at that moment. Without a tree there is no queue to wait in, so the
    // change takes effect before the call returns.
    if (tree()) tree()->call_deferred(this, std::move(fn));
    else fn();
}

void StatisticsPage::setup(GarageMenu& garage) {
    MenuPage::setup(garage);
    auto* across = emplace_child<HBoxContainer>("StatisticsLayout");
    across->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    across->separation = 16;
    auto* side = across->emplace_child<VBoxContainer>("StatisticsSidebar");
    side->set_custom_minimum_size({210, 0});
    side->separation = 10;
    title_ = page_label(*side, "StatisticsTitle", "", 26, true);
    title_->set_autowrap(true);
    // The order counts: refresh() pairs these buttons by index with its own list of mode keys. A
    // mode added or moved here has to change there too, or a button would carry the wrong name and
    // highlight.
    for (const char* key : {"ramp", "fugitive", "coliseum"}) {
        Button* b = page_button(*side, std::string("Mode_") + key, 20);
        const std::string value = key;
        b->pressed.connect(this, [this, value] { later([this, value] { select_mode(value); }); });
        mode_buttons_.push_back(b);
    }
    side->emplace_child<Separator>("StatisticsSeparator");
    achievements_button_ = page_button(*side, "StatisticsAchievements", 18);
    achievements_button_->pressed.connect(this, [this] { garage_->navigate("achievements"); });

    auto* column = across->emplace_child<VBoxContainer>("StatisticsColumn");
    column->size_flags_horizontal = size_flags::ExpandFill;
    column->separation = 10;
    auto* header = column->emplace_child<HBoxContainer>("StatisticsHeader");
    heading = page_label(*header, "StatisticsMode", "", 32, true);
    pilot_line = page_label(*header, "StatisticsPilot", "", 22, true, ui_style::MUTED);
    pilot_line->size_flags_horizontal = size_flags::ExpandFill;
    pilot_line->size_flags_vertical = size_flags::ShrinkCenter;
    pilot_line->set_clip_text(true);
    pilot_line->set_text_overrun(Label::Overrun::Ellipsis);
    compare = page_button(*header, "Compare", 18);
    // One button opens and closes. It can clear the comparison directly, without later(), since
    // refresh() relabels the header's buttons but doesn't rebuild them.
    compare->pressed.connect(this, [this] {
        if (comparing()) clear_comparison();
        else garage_->navigate("friends");
    });
    auto* sources = column->emplace_child<HBoxContainer>("StatisticsSources");
    sources->separation = 8;
    for (const char* key : {"all", "solo", "local", "server"}) {
        Button* b = page_button(*sources, std::string("Source_") + key, 18);
        // "all" exists only in the button's name. The selection stores an empty string, which
        // buckets() reads as no limit on the source. These buttons too are matched by index in
        // refresh().
        const std::string value = std::string(key) == "all" ? "" : key;
        b->pressed.connect(this, [this, value] { later([this, value] { select_source(value); }); });
        source_buttons_.push_back(b);
    }
    filters_button_ = page_button(*sources, "Filters", 18);
    filters_button_->pressed.connect(this, [this] { later([this] { toggle_filters(); }); });
    variant_row = column->emplace_child<HBoxContainer>("StatisticsVariants");
    variant_row->separation = 8;
    for (const char* key : {"solo", "duel"}) {
        Button* b = page_button(*variant_row, std::string("Variant_") + key, 18);
        const std::string value = key;
        b->pressed.connect(this, [this, value] { later([this, value] { select_variant(value); }); });
        variant_buttons_.push_back(b);
    }
    filter_grid = column->emplace_child<GridContainer>("StatisticsFilters");
    // Five drop-downs make a row of three and one of two; the fugitive mode, which has no vehicle
    // filter, makes three and one.
    filter_grid->columns = 3;
    filter_grid->h_separation = filter_grid->v_separation = 8;
    auto* scroll = column->emplace_child<TouchScroll>("StatisticsScroll");
    scroll->horizontal_scroll_mode = ScrollContainer::ScrollMode::Disabled;
    scroll->size_flags_vertical = size_flags::ExpandFill;
    body = scroll->emplace_child<VBoxContainer>("StatisticsBody");
    body->separation = 8;
    body->size_flags_horizontal = size_flags::ExpandFill;
    body->mouse_filter = MouseFilter::Pass;
    // Comes last because a social signal can lead to refresh(), which needs the widgets above. If
    // no social face is found yet, show_comparison() tries again.
    bind_social();
}

void StatisticsPage::select_mode(const std::string& value) {
    mode = value;
    // The filters go because their values were gathered from the buckets of the former mode; a
    // track kept from there could leave the new selection empty. The source and the variant are
    // kept.
    context = Record::object();
    refresh();
}

void StatisticsPage::select_source(const std::string& value) {
    source = value;
    context = Record::object();
    refresh();
}

void StatisticsPage::select_variant(const std::string& value) {
    // Any value other than "duel" reads as "solo", so the page's variant is one of the two keys
    // that refresh() highlights.
    variant = value == "duel" ? "duel" : "solo";
    context = Record::object();
    refresh();
}

void StatisticsPage::toggle_filters() {
    // Closing the grid hides the filters but doesn't lift them: `context` is untouched and still
    // narrows the figures.
    filters_open = !filters_open;
    refresh();
}

void StatisticsPage::set_filter(const std::string& field, const Record& value) {
    // Null means "All" and removes the entry instead of storing null, since refresh() and
    // build_filters() test with contains() and empty(). From {track, bots}, a null for bots leaves
    // {track}.
    if (value.is_null()) context.erase(field);
    else context[field] = value;
    refresh();
}

void StatisticsPage::add_note(const std::string& text) {
    auto* l = page_label(*body, "StatisticsNote", text, 18, false, ui_style::MUTED);
    l->set_autowrap(true);
}

void StatisticsPage::add_section(const std::string& title) { page_label(*body, "StatisticsSection", title, 24, true); }

void StatisticsPage::add_line(const std::string& label, const std::string& value) {
    auto* row = body->emplace_child<HBoxContainer>("StatisticsLine");
    // The row ignores the pointer, so a drag that starts on it can reach the scrolling body
    // underneath.
    row->mouse_filter = MouseFilter::Ignore;
    page_label(*row, "LineLabel", label, 19)->size_flags_horizontal = size_flags::ExpandFill;
    page_label(*row, "LineValue", value, 19, true);
}

void StatisticsPage::add_cards(const Record& stats, const std::string& caption) {
    // The caption keeps the two grids of a comparison apart by name, as in "OwnCard0Value" and
    // "FriendCard0Value".
    auto* grid = body->emplace_child<GridContainer>(caption + "Cards");
    grid->columns = 4;
    grid->h_separation = grid->v_separation = 10;
    grid->mouse_filter = MouseFilter::Ignore;
    int i = 0;
    for (const statistics_view::StatisticsCard& card : statistics_view::cards(stats, mode, current_variant())) {
        auto* panel = grid->emplace_child<PanelContainer>(caption + "Card" + std::to_string(i));
        panel->set_style(ui_style::panel(Color(1, 1, 1), ui_style::LINE, 14));
        panel->size_flags_horizontal = size_flags::ExpandFill;
        panel->mouse_filter = MouseFilter::Ignore;
        auto* words = panel->emplace_child<VBoxContainer>("CardWords");
        // The counter moves on here, after the panel has used it, so a card and its three labels
        // share one number.
        const std::string prefix = caption + "Card" + std::to_string(i++);
        page_label(*words, prefix + "Label", card.label, 17, true, ui_style::MUTED);
        page_label(*words, prefix + "Value", card.value, 34, true);
        page_label(*words, prefix + "Detail", card.detail, 15, false, ui_style::MUTED)->set_autowrap(true);
    }
}

void StatisticsPage::build_filters() {
    while (!filter_grid->children().empty()) filter_grid->remove_child(filter_grid->children().back().get());
    filter_grid->set_visible(filters_open);
    if (!filters_open) return;
    // The values on offer follow the mode, source and variant but not `context`, so a choice in
    // one drop-down doesn't shorten the others and can be changed directly.
    std::vector<Record> matching = buckets(ledger, mode, source, current_variant());
    // The friend's buckets count as well, so a track that only the friend has driven can still be
    // chosen.
    if (comparing())
        for (const Record& b : buckets(comparison, mode, source, current_variant())) matching.push_back(b);
    for (const Field& field : FIELDS) {
        if (mode == "fugitive" && std::string(field.key) == "vehicle") continue;
        std::vector<Record> values;
        for (const Record& bucket : matching) {
            const Record c = records::get_record(bucket, "context");
            if (!c.contains(field.key)) continue;
            // Keeps one copy of each value, in the order first met. The values stay records, so
            // numbers and texts go through the same comparison.
            if (std::find(values.begin(), values.end(), c[field.key]) == values.end()) values.push_back(c[field.key]);
        }
        auto* drop = filter_grid->emplace_child<OptionButton>(std::string("Filter_") + field.key);
        drop->auto_translate = false;
        drop->add_item(txt(field.fr, field.en) + txt(" · Tous", " · All"));
        // Item 0 is "All", which puts values[i] at item i + 1. A filter whose value is no longer
        // on offer shows as "All" here, though `context` still holds it.
        int selected = 0;
        for (std::size_t i = 0; i < values.size(); ++i) {
            drop->add_item(statistics_view::filter_name(field.key, values[i], mode));
            if (context.contains(field.key) && context[field.key] == values[i]) selected = static_cast<int>(i) + 1;
        }
        drop->select(selected);
        drop->set_disabled(values.empty());
        const std::string key = field.key;
        // `values` is captured by copy because the local list ends with this loop pass. Item 2
        // gives values[1]; item 0 or an index out of range gives a null record, which set_filter()
        // takes as "remove this filter".
        drop->item_selected.connect(this, [this, key, values](int index) {
            const Record value = index <= 0 || index > static_cast<int>(values.size()) ? Record() : values[index - 1];
            later([this, key, value] { set_filter(key, value); });
        });
    }
}

void StatisticsPage::refresh() {
    // The page can be asked to refresh before setup() has run; there is nothing to fill then.
    if (!garage_ || !body) return;
    const std::string active = profiles::active();
    // Another profile is active: whatever belonged to the former one is dropped, while the mode,
    // the variant and the open filter grid stay. This must happen before the ledger is chosen, or
    // a former driver's snapshot could appear under the new name.
    if (active != bound_profile) {
        comparison = comparison_own = Record::object();
        comparison_name.clear();
        context = Record::object();
        source.clear();
        bound_profile = active;
    }
    // While comparing, the driver's own figures come from the snapshot captured with the friend's,
    // so later rounds don't shift one side alone.
    ledger = comparing() ? comparison_own : player_statistics::data(active);

    title_->set_text(txt("MES STATISTIQUES", "MY STATISTICS"));
    static const char* MODE_NAMES[3][2] = {{"VIVO ZA DOV ORIR", "VIVO ZA DOV ORIR"}, {"FUGITIF", "FUGITIVE"}, {"COLISEUM", "COLISEUM"}};
    static const char* MODE_KEYS[3] = {"ramp", "fugitive", "coliseum"};
    for (int i = 0; i < 3; ++i) {
        mode_buttons_[i]->set_text(txt(MODE_NAMES[i][0], MODE_NAMES[i][1]));
        ui_style::selected_button(*mode_buttons_[i], mode == MODE_KEYS[i]);
    }
    achievements_button_->set_text(txt("VOIR MES RÉUSSITES  ›", "VIEW ACHIEVEMENTS  ›"));
    heading->set_text(mode == "ramp" ? "KING" : mode == "fugitive" ? txt("FUGITIF", "FUGITIVE") : "COLISEUM");
    pilot_line->set_text(" / " + profiles::title(active));
    compare->set_text(comparing() ? txt("FERMER", "CLOSE") : txt("COMPARER", "COMPARE"));
    compare->tooltip_text = comparing() ? txt("Fermer la comparaison.", "Close this comparison.")
                                        : txt("Choisir un ami pour comparer vos résultats en ligne.",
                                              "Choose a friend to compare your online results.");
    compare->auto_translate = false;
    static const char* SOURCE_KEYS[4] = {"", "solo", "local", "server"};
    const std::string source_texts[4] = {txt("TOUT", "ALL"), "SOLO", "LOCAL", txt("EN LIGNE", "ONLINE")};
    for (int i = 0; i < 4; ++i) {
        source_buttons_[i]->set_text(source_texts[i]);
        ui_style::selected_button(*source_buttons_[i], source == SOURCE_KEYS[i]);
        // A comparison covers online results only, so just the last button, "server", stays
        // visible; show_comparison() has already selected that source.
        source_buttons_[i]->set_visible(!comparing() || i == 3);
    }
    filters_button_->set_text(txt("FILTRES", "FILTERS"));
    ui_style::selected_button(*filters_button_, filters_open);
    variant_row->set_visible(mode == "fugitive");
    variant_buttons_[0]->set_text(txt("FUGITIF SOLO", "SOLO FUGITIVE"));
    variant_buttons_[1]->set_text(txt("DUEL · 2 CAMIONS", "DUEL · 2 TRUCKS"));
    ui_style::selected_button(*variant_buttons_[0], variant == "solo");
    ui_style::selected_button(*variant_buttons_[1], variant == "duel");

    build_filters();
    while (!body->children().empty()) body->remove_child(body->children().back().get());

    // Stops before any figure is drawn, because zeros from an unreadable ledger would look like
    // real results. The header and the filters above are already up to date.
    if (!records::get_text(ledger, "read_error").empty()) {
        add_note(txt("Impossible de lire les statistiques de ce pilote. Les fichiers existants sont conservés.",
                     "This driver’s statistics could not be read. Existing files have been preserved."));
        return;
    }
    // A failed save is less serious than a failed read: the note is added and the figures still
    // follow.
    if (records::get_bool(ledger, "storage_error") || !records::get_text(ledger, "write_error").empty())
        add_note(txt("La dernière sauvegarde des statistiques n’a pas abouti. Les dernières données lisibles restent affichées.",
                     "The latest statistics save did not complete. The last readable data is still shown."));

    const std::string variant_key = current_variant();
    const Record totals = player_statistics::statistics(ledger, mode, source, variant_key, context);
    // An empty selection doesn't end the page. The cards and sections below still appear, so the
    // filters that caused it can be changed in place.
    if (records::get_int(totals, "rounds") == 0)
        add_note(txt("Aucune manche enregistrée dans cette sélection. Joue une partie pour enrichir tes statistiques.",
                     "No rounds recorded in this selection. Play a game to build your statistics."));
    if (source == "server")
        add_note(txt("Seuls les résultats confirmés par le serveur sont affichés.", "Only server-confirmed results are shown."));
    if (comparing()) add_section(profiles::title(active));
    add_cards(totals, "Own");
    if (comparing()) {
        add_section(comparison_name);
        // The source is fixed to "server" here, whereas the driver's own totals use `source`. Both
        // agree because the other source buttons are hidden during a comparison.
        add_cards(player_statistics::statistics(comparison, mode, "server", variant_key, context), "Friend");
        add_note(txt("La comparaison porte sur les mêmes filtres et les résultats en ligne confirmés de chaque pilote.",
                     "This comparison uses the same filters and each driver’s confirmed online results."));
        if (!records::get_bool(comparison, "complete") || !records::get_bool(comparison_own, "complete"))
            add_note(txt("L’historique disponible est partiel pour au moins un pilote. Le nombre de manches enregistrées est indiqué pour chacun.",
                         "The available history is partial for at least one driver. Each driver's number of recorded rounds is shown."));
    }

    add_section(txt("MES RECORDS", "MY RECORDS"));
    // The bests are read from `totals`, so they follow the source and the filters: they are
    // records within the selection, not necessarily over the whole history.
    for (const RecordLine& line : RECORDS)
        if (mode == line.mode) add_line(txt(line.fr, line.en), figure(statistics_view::best(totals, line.metric)));

    add_section(mode == "coliseum" ? txt("PAR ARÈNE", "BY ARENA") : txt("PAR CIRCUIT", "BY TRACK"));
    // The set removes repeats, since many buckets can share a track, and sorts by track id rather
    // than by displayed name.
    std::set<std::string> tracks;
    for (const Record& bucket : buckets(ledger, mode, source, variant_key)) {
        const Record c = records::get_record(bucket, "context");
        if (c.contains("track") && c["track"].is_string()) tracks.insert(c["track"].get<std::string>());
    }
    const bool solo_fugitive = mode == "fugitive" && variant_key == "solo";
    int track_lines = 0;
    for (const std::string& track : tracks) {
        // The next lines overwrite the filter's track, so without this test a page filtered on one
        // track would list the others as well. The remaining filters, such as bots, are carried
        // over.
        if (context.contains("track") && context["track"] != Record(track)) continue;
        Record filter = context;
        filter["track"] = track;
        const Record t = player_statistics::statistics(ledger, mode, source, variant_key, filter);
        const auto rounds = records::get_int(t, "rounds");
        // The tracks were gathered without regard to `context`, so one may have no round left once
        // the other filters apply; it gets no line.
        if (rounds < 1) continue;
        // A solo fugitive round succeeds by an escape; duels and the other modes count wins.
        const auto successes = records::get_int(t, solo_fugitive ? "escapes" : "wins");
        std::string counts = txt("%d réussites / %d manches", "%d successes / %d rounds");
        // The first replacement uses up the first "%d", so the second search finds the next one: 3
        // and 12 give "3 successes / 12 rounds". Both languages must keep two markers in this
        // order; with one missing, replace() would throw.
        counts.replace(counts.find("%d"), 2, std::to_string(successes));
        counts.replace(counts.find("%d"), 2, std::to_string(rounds));
        add_line(statistics_view::track_name(Record(track)), counts);
        ++track_lines;
    }
    if (track_lines == 0) add_line("—", "");

    if (!comparing()) {
        add_section(txt("DERNIÈRES MANCHES", "RECENT ROUNDS"));
        const std::vector<Record> items = statistics_view::recent(ledger, mode, source, variant_key, context);
        for (const Record& event : items) {
            std::string label;
            const Record c = records::get_record(event, "context");
            if (c.contains("track")) {
                // The separator is added only with a name, so a round on an unnamed track starts
                // straight with its state.
                const std::string name = statistics_view::track_name(c["track"]);
                if (!name.empty()) label = name + " · ";
            }
            label += statistics_view::recent_state(event) + " · " + statistics_view::source_name(records::get_text(event, "source"));
            add_line(label, statistics_view::recent_measure(event));
        }
        if (items.empty()) add_note(txt("Aucune manche récente dans cette sélection.", "No recent rounds in this selection."));
        std::string tally = txt("Abandons : %d · interruptions techniques : %d · parties terminées : %d",
                                "Abandoned: %d · technical interruptions: %d · completed series: %d");
        // The keys fill the markers from left to right, so their order has to match both sentences
        // above: 1, 0 and 4 read "Abandoned: 1 · technical interruptions: 0 · completed series:
        // 4".
        for (const char* key : {"abandoned", "interrupted", "parties"})
            tally.replace(tally.find("%d"), 2, std::to_string(records::get_int(totals, key)));
        add_note(tally);

        const Record legacy = records::get_record(records::get_record(ledger, "legacy"), mode);
        // The older totals are looked up by mode alone and can't follow a source or a context
        // filter. Showing them under one would pass them off as filtered, so they appear only when
        // neither is set.
        if (source.empty() && context.empty() && !legacy.empty()) {
            add_section(txt("HISTORIQUE GLOBAL CONSERVÉ", "PRESERVED OVERALL HISTORY"));
            add_note(txt("Ces anciens totaux peuvent inclure des manches détaillées ci-dessus. Ils ne s’ajoutent pas aux statistiques filtrées.",
                         "These older totals may include rounds detailed above. They are not added to filtered statistics."));
            const Record old = player_statistics::legacy_statistics(ledger, mode);
            struct Count {
                const char* key;
                const char* fr;
                const char* en;
            };
            for (const Count& c : {Count{"rounds", "Manches", "Rounds"}, Count{"wins", "Victoires", "Wins"}, Count{"parties", "Parties", "Games"}})
                if (legacy.contains(c.key)) add_line(txt(c.fr, c.en), figure(records::as_number(old.value(c.key, Record(0)))));
            // Here a metric is a record of its own, and its "sum" is what is displayed. As with
            // the counts above, a missing entry gets no line, which keeps "not recorded" distinct
            // from zero.
            const Record sums = records::get_record(old, "metrics");
            for (const Count& c : {Count{"distance", "Distance · mètres", "Distance · metres"}, Count{"defenses", "Défenses", "Defenses"},
                                   Count{"occupied", "Temps à bord · secondes", "Time aboard · seconds"}})
                if (sums.contains(c.key))
                    add_line(txt(c.fr, c.en), figure(records::as_number(records::get_record(sums, c.key).value("sum", Record()))));
        }
    }
    add_note(txt("— : mesure non enregistrée pour ces manches.", "—: a measurement was not recorded for these rounds."));
    if (!comparing())
        add_note(txt("Statistiques de ", "Statistics for ") + profiles::title(active) + " · " + statistics_view::backup_status(ledger));
}

// --- comparison ---

void StatisticsPage::bind_social() {
    PilotSocialFace* social = pilot_social(*this);
    // Called from setup() and again from show_comparison(); the flag prevents a second connection,
    // which would run social_changed() twice per change.
    if (!social || social_bound_) return;
    social_bound_ = true;
    social->changed.connect(this, [this] { social_changed(); });
    // When the face leaves the tree, the flag is lowered so that a later one can be bound. The
    // comparison ends too, as its account can no longer be checked.
    social->tree_exiting.connect(this, [this] {
        social_bound_ = false;
        if (comparing()) clear_comparison();
    });
}

void StatisticsPage::social_changed() {
    if (!comparing()) return;
    PilotSocialFace* social = pilot_social(*this);
    // The comparison belongs to one account, one generation of it and one profile. The same
    // account under a new generation ends it as well, and so does a profile switch that refresh()
    // hasn't seen yet.
    if (!social || social->uid() != comparison_account || social->generation != comparison_generation ||
        social->profile_id != profiles::active() || profiles::active() != bound_profile) {
        clear_comparison();
        return;
    }
    // A friend's absence counts only when the list is marked fresh; a list that is not says
    // nothing about whether the friendship has ended.
    if (social->fresh && std::find(social->friends.begin(), social->friends.end(), comparison_pilot) == social->friends.end())
        clear_comparison();
}

// Opens a comparison, or returns false with the current selection untouched: every check comes
// before the first assignment. An empty `owner_profile` or `captured_binding` skips its own check,
// but an account and both snapshots are needed in any case.
bool StatisticsPage::show_comparison(const std::string& target_pilot, const std::string& target_name, const Record& snapshot,
                                     const std::string& owner_profile, const Record& captured_binding, const Record& own_snapshot) {
    const std::string active = profiles::active();
    if (!owner_profile.empty() && owner_profile != active) return false;
    bind_social();
    PilotSocialFace* social = pilot_social(*this);
    if (!social || social->uid().empty() || social->profile_id != active) return false;
    // Turns away a result requested under another sign-in: one captured at generation 3 is refused
    // once the face is at generation 4.
    if (captured_binding.is_object() && !captured_binding.empty() &&
        (records::get_text(captured_binding, "account") != social->uid() ||
         records::get_int(captured_binding, "generation", -1) != social->generation))
        return false;
    const Record theirs = player_statistics::public_snapshot(snapshot, target_pilot);
    const Record ours = player_statistics::public_snapshot(own_snapshot, social->pilot_id);
    // Each snapshot is read for its own pilot id, and one empty result is enough to refuse, since
    // a one-sided comparison would have nothing to set against the other column.
    if (theirs.empty() || ours.empty()) return false;
    comparison_account = social->uid();
    comparison_generation = social->generation;
    comparison_pilot = target_pilot;
    // Must be set before refresh(), which would otherwise see a change of profile and wipe the
    // comparison just stored.
    bound_profile = active;
    comparison = theirs;
    comparison_own = ours;
    comparison_name = text::left(text::trim_control(target_name), 18);
    source = "server";
    context = Record::object();
    refresh();
    return true;
}

void StatisticsPage::invalidate_comparison(const std::string& target_pilot) {
    // An empty id closes the open comparison whoever the friend is; otherwise it closes only if it
    // concerns that pilot.
    if (comparing() && (target_pilot.empty() || target_pilot == comparison_pilot)) clear_comparison();
}

// Returns to the driver's live figures. The source goes from "server" back to all and the filters
// are lifted, since they may hold values that only the friend's buckets offered.
void StatisticsPage::clear_comparison() {
    comparison = comparison_own = Record::object();
    comparison_name.clear();
    comparison_account.clear();
    comparison_pilot.clear();
    comparison_generation = -1;
    source.clear();
    context = Record::object();
    refresh();
}

}  // namespace velkstra::game
