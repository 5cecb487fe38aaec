// Pictures of the online pages drawn headless ("menu_pictures/online_*.png"): the online page
// (King with its settings, the public format, a failed service probe, Fugitif, a friends group's leader editing its game
// and a member seeing it read-only), the online truck garage, and the waiting panel while
// searching (many seats, a tip), after a failure and for a friends group's launch, at 1280 × 720 and at a phone's
// 844 × 390, in French and in English. On each, every visible text and button lies inside the
// screen, no two of them overlap, and no text is cut; a failure's retry button shows whole
// without a scroll by the player.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <sstream>

#include "engine/ui/base_button.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/canvas_layer.hpp"
#include "engine/ui/color_rect.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/scroll_container.hpp"
#include "engine/core/translation.hpp"
#include "engine/ui/ui_runtime.hpp"
#include "game/account/account_fixture.hpp"
#include "game/account/account_service.hpp"
#include "game/localization/english_translation.hpp"
#include "game/account/account_service.hpp"
#include "game/menu/garage_menu.hpp"
#include "game/menu/online_page.hpp"
#include "game/menu/online_waiting_panel.hpp"
#include "game/menu/preparation_views.hpp"
#include "game/menu/waiting_room.hpp"
#include "game/online/modes.hpp"
#include "game/online/waiting_session.hpp"
#include "game/progression/profiles.hpp"
#include "game/room/progress_model.hpp"
#include "game/social/online_friends.hpp"
#include "support/gl_test.hpp"
#include "support/temp_dir.hpp"
#include "menu_pictures.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

Record capabilities(bool public_matches) {
    Record rules = Record::object();
    for (const auto mode : modes::ORDER) rules[std::string(mode)] = modes::rules(mode).value("rules_version", std::string());
    Record features = Record::array();
    for (const auto f : modes::FEATURES) features.push_back(std::string(f));
    return Record{{"build", std::string(modes::BUILD)}, {"modes", {"king", "coliseum", "fugitif"}}, {"rules", rules},
                  {"vehicles", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13}}, {"bot_modes", {"king", "coliseum", "fugitif"}},
                  {"dune_modes", {"coliseum"}}, {"selene_v3_modes", {"king", "fugitif"}}, {"features", features},
                  {"public_match_enabled", public_matches}, {"public_modes", {"king", "coliseum"}}, {"xp", true},
                  {"safety", {{"enabled", true}, {"accepted", true}}}};
}

// A session as the panel reads one, without a network.
struct StillSession : WaitingSession {
    ProgressModel model;
    bool running = true;
    Record seats = Record::array();
    std::string mode = "coliseum";
    Record options = Record{{"mode", "coliseum"}, {"track", "dune"}, {"count", 15}, {"rounds", 3}, {"difficulty", 2}};
    ProgressModel& preparation() override { return model; }
    bool active() const override { return running; }
    Record members() const override { return seats; }
    Record my_profile() const override { return Record{{"name", "Camille"}, {"vehicle", 3}}; }
    std::string game_mode() const override { return mode; }
    Record requested_options() const override { return options; }
    bool friend_group_active() const override { return group; }
    void search() override {}
    void leave() override {}
    bool group = false;
};

bool inside(const Rect2& inner, const Rect2& outer) {
    return inner.position.x >= outer.position.x - 1 && inner.position.y >= outer.position.y - 1 &&
           inner.position.x + inner.size.x <= outer.position.x + outer.size.x + 1 &&
           inner.position.y + inner.size.y <= outer.position.y + outer.size.y + 1;
}

bool overlap(const Rect2& a, const Rect2& b) {
    const float w = std::min(a.position.x + a.size.x, b.position.x + b.size.x) - std::max(a.position.x, b.position.x);
    const float h = std::min(a.position.y + a.size.y, b.position.y + b.size.y) - std::max(a.position.y, b.position.y);
    return w > 1.5f && h > 1.5f;
}

struct Shown {
    const Control* control;
    Rect2 rect;
    Rect2 clip;  // the scroll view it is seen through, or the screen
    bool across = false, down = false;  // that view scrolls across, down
    int layer = 0;
};

// Visible labels with text and buttons, under visible layers, with the area they can be seen in.
void collect(const Node& node, const Shown& view, Vector2 screen, std::vector<Shown>& out) {
    for (const auto& child : node.children()) {
        const auto* layer = dynamic_cast<const CanvasLayer*>(child.get());
        if (layer && !layer->visible) continue;
        const auto* control = dynamic_cast<const Control*>(child.get());
        if (control && !control->is_visible()) continue;
        Shown inner = view;
        // A layer draws over the whole screen, whatever control it hangs under.
        if (layer) inner = Shown{nullptr, {}, Rect2({0, 0}, screen), false, false, layer->layer};
        if (control) {
            const Rect2 rect = control->global_rect();
            const auto* label = dynamic_cast<const Label*>(control);
            if ((label && !label->text().empty()) || dynamic_cast<const BaseButton*>(control))
                out.push_back({control, rect, view.clip, view.across, view.down, view.layer});
            if (const auto* scroll = dynamic_cast<const ScrollContainer*>(control)) {
                // A view that does not scroll cuts what overflows it.
                inner.clip = rect.intersection(view.clip);
                inner.across = view.across || scroll->horizontal_scroll_mode != ScrollContainer::ScrollMode::Disabled;
                inner.down = view.down || scroll->vertical_scroll_mode != ScrollContainer::ScrollMode::Disabled;
            }
        }
        collect(*child, inner, screen, out);
    }
}

bool ancestor(const Node* a, const Node* b) {
    for (const Node* n = b->parent(); n; n = n->parent())
        if (n == a) return true;
    return false;
}

// The highest layer that an opaque page covers whole: what lies under it is not seen.
int covering_layer(const Node& node, Vector2 screen, int layer = 0) {
    int found = 0;
    for (const auto& child : node.children()) {
        const auto* l = dynamic_cast<const CanvasLayer*>(child.get());
        if (l && !l->visible) continue;
        const auto* control = dynamic_cast<const Control*>(child.get());
        if (control && !control->is_visible()) continue;
        const int here = l ? l->layer : layer;
        if (const auto* rect = dynamic_cast<const ColorRect*>(child.get());
            rect && rect->color.a >= 1.0f && inside(Rect2({0, 0}, screen), rect->global_rect()))
            found = std::max(found, here);
        found = std::max(found, covering_layer(*child, screen, here));
    }
    return found;
}

// What is wrong with the screen's layout, one line each; empty when nothing.
std::string layout_faults(const SceneTree& tree, Vector2 screen) {
    std::vector<Shown> all, shown;
    collect(*tree.root(), Shown{nullptr, {}, Rect2({0, 0}, screen)}, screen, all);
    const int floor = covering_layer(*tree.root(), screen);
    for (const Shown& s : all)
        if (s.layer >= floor) shown.push_back(s);
    std::ostringstream faults;
    for (const Shown& s : shown) {
        const auto* label = dynamic_cast<const Label*>(s.control);
        // Seen through a scroll, a control may lie beyond the view along the way it scrolls.
        Rect2 area = s.clip;
        if (s.across) {
            area.position.x = s.rect.position.x;
            area.size.x = s.rect.size.x;
        }
        if (s.down) {
            area.position.y = s.rect.position.y;
            area.size.y = s.rect.size.y;
        }
        if (!inside(s.rect, area))
            faults << "cut or off screen: " << s.control->name() << " '" << (label ? label->text() : "") << "'\n";
        if (label && !label->clip_text) {
            const Vector2 needed = label->text_size(label->autowrap ? s.rect.size.x : 0.0f);
            if ((!label->autowrap && needed.x > s.rect.size.x + 2) || needed.y > s.rect.size.y + 2)
                faults << "text cut: " << s.control->name() << " '" << label->text() << "'\n";
        }
    }
    for (std::size_t i = 0; i < shown.size(); ++i)
        for (std::size_t j = i + 1; j < shown.size(); ++j) {
            const Shown &a = shown[i], &b = shown[j];
            if (ancestor(a.control, b.control) || ancestor(b.control, a.control)) continue;
            // Controls seen through a scroll view overlap only where it shows them.
            if (!overlap(a.rect.intersection(a.clip), b.rect.intersection(b.clip))) continue;
            faults << "overlap: " << a.control->name() << " / " << b.control->name() << "\n";
        }
    return faults.str();
}

// The part of the screen where `control` can be seen: the screen cut by every scroll view it lies in.
Rect2 seen_area(const Control& control, Vector2 screen) {
    Rect2 area({0, 0}, screen);
    for (const Node* n = control.parent(); n; n = n->parent())
        if (const auto* scroll = dynamic_cast<const ScrollContainer*>(n)) area = area.intersection(scroll->global_rect());
    return area;
}

// The shown label whose text is `text`, anywhere below `node`.
const Label* find_label(const Node* node, const std::string& text) {
    if (const auto* label = dynamic_cast<const Label*>(node); label && label->is_visible_in_tree() && label->text() == text)
        return label;
    for (const auto& child : node->children())
        if (const Label* found = find_label(child.get(), text)) return found;
    return nullptr;
}

void shoot(int w, int h, bool english) {
    std::string why;
    auto renderer = test_support::headless_renderer(w, h, &why);
    if (!renderer) VELKSTRA_GL_UNAVAILABLE(why);
    test_support::TempDir data;
    set_access_gate(std::make_shared<test_support::TestGate>());
    profiles::reset_state();
    profiles::prepare_installation();
    profiles::select(profiles::create("Camille"));
    // The program's English catalogue, as a player has it: the queue's sentences are its entries.
    auto catalogue = std::make_shared<EnglishTranslation>();
    translation::add(catalogue);
    translation::set_locale(english ? "en" : "fr");
    test_support::RenderScene3D s;
    auto* garage = test_support::open_garage_menu(s, *renderer);
    OnlinePage* page = garage->online_page;
    StillSession session;
    auto made = std::make_unique<OnlineWaitingPanel>();
    made->session = &session;
    made->garage = garage;
    auto* panel = s.root->add(std::move(made));
    // The page as a probe answered it; the real probe of this offline run is dropped.
    const auto answered = [&](bool public_matches) {
        garage->navigate("online");
        ++page->generation;
        page->checking = false;
        page->failure.clear();
        page->capabilities = capabilities(public_matches);
        page->refresh();
    };
    const auto waiting = [&](bool failed) {
        panel->show_panel(false);
        garage->open(Record{{"name", "Camille"}}, false);
        const std::int64_t token = session.model.begin("global");
        session.model.complete(token, "service");
        session.model.set_detail(token, "players", "Recherche de pilotes de niveau proche…");
        session.seats = Record::array();
        const char* names[] = {"Camille", "Zoé", "Bot Rapide"};
        for (int i = 0; i < 3; ++i)
            session.seats.push_back({{"name", names[i]}, {"vehicle", i * 4}, {"bot", i == 2}, {"level", i == 2 ? 0 : 12 + i}});
        session.running = !failed;
        if (failed) session.model.fail(token, "La recherche a expiré. Réessaie.");
        panel->present_from(*garage);
    };
    // A group of three on the page, its state set as a reply would leave it.
    const auto grouped = [&](bool leader) {
        panel->show_panel(false);
        garage->open(Record{{"name", "Camille"}}, false);
        answered(false);
        OnlineFriends* friends = page->friends_service.get();
        ASSERT_TRUE(friends && friends->account);
        net::GameServerSession session;
        session.token = "t";
        session.user_id = "u_camille";
        friends->account->session = session;
        Record caps = capabilities(false);
        caps["parties"] = true;
        caps["party_version"] = 1;
        caps["party_flow"] = 2;
        caps["social"] = Record{{"enabled", true}, {"version", 1}, {"graph", "pilot-v1"}};
        page->capabilities = caps;
        friends->configure(caps, {});
        friends->pilot_id = "p_" + std::string(32, 'c');
        Record members = Record::array();
        const char* names[][2] = {{"u_camille", "Camille"}, {"u_zoe", "Zoé"}, {"u_leonard", "Léonard-Maxime"}};
        char tag = 'c';
        for (const auto& [uid, name] : names)
            members.push_back({{"uid", uid}, {"pilot", "p_" + std::string(32, tag++)}, {"profile", {{"name", name}, {"avatar", "helmet"}}}, {"online", true}});
        friends->party = Record{{"id", "g_pictures"}, {"leader", leader ? "u_camille" : "u_zoe"}, {"members", members}, {"phase", "idle"},
                                {"mode", "king"}, {"options", Record{{"track", 2}, {"participants", 6}, {"rounds", 3}}}, {"flow", 2},
                                {"requests", Record::array()}};
        friends->fresh = true;
        friends->changed.emit();
        if (leader) page->edit_group_settings();
    };
    // A friends group's King launch, led from this device: the group's members stand in the
    // seats until the server's, and the launch chose a compatible vehicle.
    // It runs after the page's group shots and takes the page's group service.
    const auto waiting_grouped = [&] {
        panel->show_panel(false);
        garage->open(Record{{"name", "Camille"}}, false);
        OnlineFriends* friends = page->friends_service.get();
        ASSERT_TRUE(friends && friends->account);
        net::GameServerSession lead;
        lead.token = "t";
        lead.user_id = "u-camille";
        friends->account->session = lead;
        friends->pilot_id = "cp-camille";
        friends->party = Record{
            {"id", "grp-1"}, {"flow", 2}, {"leader", "u-camille"}, {"phase", "queued"},
            {"members", {Record{{"uid", "u-camille"}, {"profile", Record{{"name", "Camille"}, {"vehicle", 3}, {"avatar", "fox"}}}},
                         Record{{"uid", "u-zoe"}, {"profile", Record{{"name", "Zoé"}, {"vehicle", 8}, {"avatar", "robot"}}}},
                         Record{{"uid", "u-bruno"}, {"profile", Record{{"name", "Bruno"}, {"vehicle", 11}}}}}},
            {"launch", Record{{"party", "grp-1"}, {"pilot", "cp-camille"}, {"mode", "king"}, {"vehicle_replaced", true},
                              {"profile", Record{{"name", "Camille"}, {"vehicle", 6}}}}}};
        session.group = true;
        session.mode = "king";
        session.options = Record{{"mode", "king"}, {"track", 2}, {"participants", 6}, {"rounds", 2}, {"difficulty", 1}};
        session.seats = Record::array();
        session.running = true;
        const std::int64_t token = session.model.begin("global");
        session.model.complete(token, "service");
        session.model.set_detail(token, "players", "Recherche de pilotes de niveau proche ; bots pour compléter.");
        panel->present_from(*garage);
    };
    bool foot_still = false;
    const std::vector<std::pair<const char*, std::function<void()>>> shots = {
        {"king", [&] { answered(false); page->choose("ramp"); }},
        {"coliseum", [&] { answered(false); page->choose("coliseum"); }},
        {"fugitif", [&] { answered(false); page->choose("fugitive"); }},
        {"public", [&] { answered(true); page->choose("ramp"); }},
        // The service did not answer: the note tells so beside its retry button.
        {"failed",
         [&] {
             answered(false);
             page->choose("ramp");
             page->failure = english ? "Online service unavailable. Try again in a moment." : OnlinePage::SERVICE_DOWN;
             page->refresh();
         }},
        {"truck", [&] { answered(false); page->choose("fugitive"); page->open_truck_garage(); }},
        {"waiting", [&] { page->close_truck_garage(); waiting(false); }},
        {"waiting_failed", [&] { waiting(true); }},
        {"group_leader", [&] { grouped(true); }},
        {"group_member", [&] { grouped(false); }},
        // The foot of the member's settings, scrolled to as a player would on a phone (the action
        // and the safety button stand under them, in view either way).
        {"group_member_foot",
         [&] {
             s.tree.iteration(1.0 / 60.0);
             if (auto* scroll = page->find_child_as<ScrollContainer>("OnlineUpperScroll")) {
                 scroll->set_scroll_vertical(static_cast<int>(scroll->max_scroll(1)));
                 foot_still = scroll->max_scroll(1) < 1.0f;
             }
         }},
        {"waiting_group", [&] { waiting_grouped(); }},
    };
    std::set<std::size_t> hashes;
    const std::string tag = std::to_string(w) + "x" + std::to_string(h) + (english ? "_en" : "_fr");
    for (const auto& [name, arrange] : shots) {
        SCOPED_TRACE(name);
        arrange();
        for (int i = 0; i < 4; ++i) s.tree.iteration(1.0 / 60.0);
        const auto frame = renderer->capture_frame();
        ASSERT_TRUE(frame);
        const auto path = test_support::picture_path("menu_pictures", "online_" + std::string(name) + "_" + tag + ".png");
        EXPECT_TRUE(frame->save_png(path)) << path;
        EXPECT_GT(test_support::spread(*frame), 8.0) << "the page draws more than a flat colour";
        std::size_t hash = 0;
        for (int y = 0; y < frame->height(); y += 9)
            for (int x = 0; x < frame->width(); x += 9) {
                const auto p = test_support::pixel(*frame, x, y);
                hash = hash * 131 + static_cast<std::size_t>(p.r * 65536 + p.g * 256 + p.b);
            }
        // A settings column that fits whole has no foot to scroll to: its picture is the last one.
        if (!(foot_still && std::string(name) == "group_member_foot")) {
            EXPECT_TRUE(hashes.insert(hash).second) << "each page looks different";
        }
        EXPECT_EQ(layout_faults(s.tree, Vector2(static_cast<float>(w), static_cast<float>(h))), "") << path;
        if (std::string(name).rfind("waiting", 0) != 0 && std::string(name) != "truck") {
            // The page's action stands on screen whole, with no scroll first.
            const Rect2 act = page->action->global_rect();
            EXPECT_TRUE(page->action->is_visible_in_tree()) << path;
            EXPECT_GE(act.position.y, 0.0f) << path;
            EXPECT_LE(act.end().y, static_cast<float>(h)) << path;
        }
        if (page->retry_button->is_visible_in_tree() && std::string(name).rfind("waiting", 0) != 0 && std::string(name) != "truck") {
            // The retry stands whole in what the page's scrolls show, with no scroll by the player.
            EXPECT_TRUE(inside(page->retry_button->global_rect(), seen_area(*page->retry_button, Vector2(w, h))))
                << path << ": retry at " << page->retry_button->global_rect().position.y << "+"
                << page->retry_button->global_rect().size.y;
        }
        if (std::string(name) == "failed") {
            EXPECT_TRUE(page->retry_button->is_visible_in_tree()) << path;
        }
        if (std::string(name).rfind("waiting", 0) == 0) {
            // The connection column shows its five steps whole, the last one too, without a scroll.
            const auto* scroll = panel->find_child_as<Control>("WaitingScroll");
            ASSERT_NE(scroll, nullptr);
            ASSERT_FALSE(panel->checklist->rows.empty());
            const auto* last = dynamic_cast<const Control*>(panel->checklist->rows.back().icon->parent());
            ASSERT_NE(last, nullptr);
            EXPECT_LE(last->global_rect().end().y, scroll->global_rect().end().y + 0.5f) << path;
        }
        if (english && std::string(name) == "waiting") {
            const auto* detail = find_label(s.tree.root(), "Finding drivers of a similar level…");
            EXPECT_NE(detail, nullptr) << "the search step's detail in English";
        }
        if (std::string(name) == "waiting_group") {
            EXPECT_TRUE(page->friends_service.get() && page->friends_service.get()->is_leader());
            EXPECT_NE(find_label(s.tree.root(), english ? "Finding drivers of a similar level; bots fill the empty seats."
                                                        : "Recherche de pilotes de niveau proche ; bots pour compléter."),
                      nullptr)
                << "King's search step";
            EXPECT_EQ(panel->back_button->text(), english ? "CANCEL SEARCH" : "ANNULER LA RECHERCHE");
            EXPECT_EQ(panel->pilots->members.size(), 3u) << "the group's members in the seats";
        }
    }
    translation::set_locale("fr");
    translation::remove(catalogue.get());
    profiles::reset_state();
    set_access_gate(nullptr);
}

}  // namespace

TEST(OnlinePictures, DesktopWindow) { shoot(1280, 720, false); }
TEST(OnlinePictures, PhoneInLandscape) { shoot(844, 390, false); }
TEST(OnlinePictures, PhoneInLandscapeInEnglish) { shoot(844, 390, true); }
TEST(OnlinePictures, DesktopWindowInEnglish) { shoot(1280, 720, true); }
