// The privacy and safety screen and its safety service: the service's calls against the local
// game server (status, rules, a deletion request from preparation to cancellation with its device
// receipt, reports, blocks and recent players); the screen's pages and states in French and
// English; and pictures of them at 1280 × 720 and 844 × 390, saved under the build folder
// ("privacy_pictures/").
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "../account/account_fixture.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/canvas_layer.hpp"
#include "engine/ui/label.hpp"
#include "engine/core/translation.hpp"
#include "engine/ui/ui_harness.hpp"
#include "engine/ui/ui_runtime.hpp"
#include "game/platform/privacy_screen.hpp"
#include "game/platform/safety_service.hpp"
#include "game/services/privacy_request.hpp"
#include "support/gl_test.hpp"
#include "program_paths.hpp"

namespace velkstra::test_support {
namespace {

using game::PrivacyScreen;
using game::SafetyService;

// Builds on the account fixture: a guest signed in on a local server, with a SafetyService in the
// same tree working for that account. The tests call the service directly, then run frames until
// its answer is in.
class SafetyTest : public AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        game::privacy_request::reset();
        // The server must be chosen before the account service is added and signs in, so that the
        // guest session is made on the local one.
        use_server(server);
        profiles::select(profiles::create_default());
        svc = add_service();
        ASSERT_TRUE(svc->choose_guest());
        // Signing in takes several frames. Waiting for the session and for busy to clear means the
        // safety service starts with a known user and no account call in flight.
        ASSERT_TRUE(run_until([&] { return svc->session.has_value() && !svc->busy; }));
        // The tree owns the service; the pointer kept here is only for access and is valid as long
        // as the tree keeps the node.
        safety = static_cast<SafetyService*>(tree->root()->add_child(std::make_unique<SafetyService>()));
        safety->setup(svc);
    }
    void TearDown() override {
        // The request state is held outside the fixture, so it is cleared on the way out as well;
        // otherwise a receipt left by one test could read as pending in the next.
        game::privacy_request::reset();
        AccountTest::TearDown();
    }
    // Runs frames until the current command has its answer. False means the wait gave up, hence
    // the ASSERT_TRUE around its uses.
    bool idle() { return run_until([&] { return !safety->busy; }); }
    LocalGameServer server;
    AccountService* svc = nullptr;
    SafetyService* safety = nullptr;
};

TEST_F(SafetyTest, DeletionRequestFromPreparationToCancellation) {
    // The server starts with the rules not accepted, so the accepted() read at the end of the test
    // can only come from accept_rules().
    ASSERT_TRUE(server.control(Record{{"op", "safety_rules"}, {"accepted", false}}));
    // An empty optional means "not called back yet", which a plain bool could not tell from a
    // failure.
    std::optional<bool> refreshed;
    safety->refresh([&](bool ok) { refreshed = ok; });
    ASSERT_TRUE(run_until([&] { return refreshed.has_value(); }));
    ASSERT_TRUE(*refreshed);
    EXPECT_TRUE(safety->enabled());
    EXPECT_FALSE(safety->accepted());

    // Without the acknowledgement, for another account or without a token: no call.
    std::optional<bool> refused;
    safety->confirm_deletion(safety->uid(), true, [&](bool ok) { refused = ok; });
    // No frame has run since the call: a refusal reaches the callback before confirm_deletion()
    // returns.
    EXPECT_EQ(refused, std::optional<bool>(false));
    safety->prepare_deletion();
    ASSERT_TRUE(idle());
    // The preparation yields the token that a confirmation needs. The two refusals that follow
    // therefore fail on the account or the acknowledgement, not on a lack of token.
    ASSERT_FALSE(safety->token.empty());
    safety->confirm_deletion("someone-else", true, [&](bool ok) { refused = ok; });
    EXPECT_EQ(refused, std::optional<bool>(false));
    safety->confirm_deletion(safety->uid(), false, [&](bool ok) { refused = ok; });
    EXPECT_EQ(refused, std::optional<bool>(false));

    // The token is not prepared again here, so the refusals above must have left it in place.
    std::optional<bool> confirmed;
    safety->confirm_deletion(safety->uid(), true, [&](bool ok) { confirmed = ok; });
    ASSERT_TRUE(run_until([&] { return confirmed.has_value(); }));
    ASSERT_TRUE(*confirmed);
    EXPECT_TRUE(safety->pending());
    // A confirmation uses up the token; another request would have to start from
    // prepare_deletion().
    EXPECT_TRUE(safety->token.empty());
    EXPECT_EQ(safety->message, "Demande enregistrée. Elle doit encore être traitée.");
    // The request is also known outside the service, through the device receipt, whose file must
    // exist while the request is open.
    EXPECT_TRUE(game::privacy_request::pending());
    EXPECT_TRUE(std::filesystem::exists(user("privacy_request.cfg")));

    safety->cancel_deletion();
    ASSERT_TRUE(idle());
    EXPECT_FALSE(safety->pending());
    // The cancellation removes the receipt along with the pending state, so a later start finds no
    // trace of an open request.
    EXPECT_FALSE(std::filesystem::exists(user("privacy_request.cfg")));

    safety->accept_rules();
    ASSERT_TRUE(idle());
    EXPECT_TRUE(safety->accepted());
    EXPECT_EQ(safety->message, "Règles acceptées.");
}

TEST_F(SafetyTest, ReportsBlocksAndRecentPlayers) {
    ASSERT_TRUE(server.control(Record{{"op", "online_seed"}, {"uid", "u_bruno"}, {"pilots", Record::array({Record{{"id", "p_" + std::string(32, 'b')}, {"name", "Bruno"}}})}}));
    // A hostile recent list: names cleaned, a row without uid dropped, at most 20 kept.
    Record players = Record::array({Record{{"uid", "u_bruno"}, {"name", std::string("Bru\x1bno") + std::string(30, 'o')}, {"match", "m-1"}},
                                    Record{{"name", "Nobody"}}});
    // With the two rows above this makes 27 players, more than the list may hold.
    for (int i = 0; i < 25; ++i) players.push_back(Record{{"uid", "u" + std::to_string(i)}, {"name", "X"}});
    ASSERT_TRUE(server.control(Record{{"op", "safety_recent"}, {"uid", svc->session->user_id}, {"players", players}}));
    safety->load_recent();
    ASSERT_TRUE(idle());
    ASSERT_EQ(safety->recent.size(), 19u);  // the double keeps 20; the row without uid goes
    // Without the control character the name is "Bruno" and 30 more letters, 35 in all; it is cut
    // to 18, which leaves "Bruno" and 13.
    EXPECT_EQ(safety->recent[0]["name"], "Bruno" + std::string(13, 'o'));
    EXPECT_EQ(safety->recent[0]["match"], "m-1");

    safety->player_action("report", "u_bruno", "harassment", "m-1");
    ASSERT_TRUE(idle());
    EXPECT_EQ(safety->message, "Signalement enregistré pour examen.");
    safety->player_action("block", "u_bruno");
    ASSERT_TRUE(idle());
    EXPECT_EQ(safety->message, "Joueur bloqué. Ta partie et ton groupe ont été quittés.");
    EXPECT_TRUE(safety->blocked.empty()) << "a block adds no row by itself";
    safety->load_blocks();
    ASSERT_TRUE(idle());
    // The list of blocks is filled by load_blocks(), so the block made above appears only now.
    ASSERT_EQ(safety->blocked.size(), 1u);
    safety->player_action("unblock", "u_bruno");
    ASSERT_TRUE(idle());
    // The row goes with the unblock itself; the test makes no second load_blocks() call.
    EXPECT_TRUE(safety->blocked.empty());
    // A report without an encounter sends no encounter key; a second command while one waits is busy.
    safety->player_action("report", "u_bruno", "name");
    std::optional<Record> busy;
    // Called while the report above still waits for its answer. The refusal comes back within the
    // call, so busy can be read on the next line with no frame in between.
    safety->command("status", Record::object(), [&](Record r) { busy = std::move(r); });
    EXPECT_EQ(records::get_text(*busy, "reason"), "busy");
    ASSERT_TRUE(idle());
    const Record sent = server.requests("/v2/rpc/qz_safety");
    // The last request the server saw is the report, which also shows that the status command
    // refused as busy was not sent after it.
    const Record last = Record::parse(sent.back()["body"].get<std::string>());
    EXPECT_EQ(last["action"], "report");
    EXPECT_FALSE(last.contains("encounter"));
    // A reply that is not a record is a failure with the generic text.
    ASSERT_TRUE(server.control(Record{{"op", "fault"}, {"path", "/v2/rpc/qz_safety"}, {"kind", "answer"}, {"payload", "hello"}}));
    safety->refresh();
    ASSERT_TRUE(idle());
    EXPECT_EQ(safety->message, "Le service est indisponible. Réessaie plus tard.");
}

TEST_F(SafetyTest, GateAndAccountChange) {
    // The age gate is asked when a command is given. The refusal comes at once and leaves the
    // message empty, so the screen shows no error for it.
    gate->band_value = "under12";
    std::optional<Record> refused;
    safety->command("status", Record::object(), [&](Record r) { refused = std::move(r); });
    EXPECT_EQ(records::get_text(*refused, "reason"), "age_restricted");
    EXPECT_TRUE(safety->message.empty());
    gate->band_value = "older";
    // A reply arriving after the account changed is dropped.
    ASSERT_TRUE(server.control(Record{{"op", "fault"}, {"path", "/v2/rpc/qz_safety"}, {"kind", "slow"}, {"delay", 0.5}}));
    std::optional<Record> late;
    safety->command("status", Record::object(), [&](Record r) { late = std::move(r); });
    // The account is signed out while the slow answer is still on its way, which is the order this
    // case needs.
    svc->shared_session_changed(std::nullopt, "");
    ASSERT_TRUE(run_until([&] { return late.has_value(); }));
    // The caller is still called back, with the reason in place of the answer, so nothing waits
    // forever; the late status itself is not stored in data.
    EXPECT_EQ(records::get_text(*late, "reason"), "account_changed");
    EXPECT_TRUE(safety->data.empty());
    EXPECT_EQ(safety->message, "Le compte a changé. Actualise avant de continuer.");
    std::optional<bool> signed_out;
    safety->refresh([&](bool ok) { signed_out = ok; });
    // With no session left, refresh() fails within the call and sets a message asking for an
    // account.
    EXPECT_EQ(signed_out, std::optional<bool>(false));
    EXPECT_EQ(safety->message, "Connecte ton compte pour gérer tes demandes.");
}

// --- the screen, its states filled in by hand ---

struct ScreenState {
    // Used in failure traces and as part of the picture's file name, so it must be unique in the
    // table or one picture would overwrite another.
    const char* name;
    const char* page;
    // Writes the service's fields directly, so a state needs no server and no account.
    std::function<void(SafetyService&)> fill;
    std::vector<std::string> french;   // texts that must show
    std::vector<std::string> english;
};

// A status answer as the service would hold it. The rules version comes from the service's own
// constant, so the table follows when that changes.
Record status(bool accepted, Record request = Record()) {
    Record r{{"ok", true}, {"enabled", true}, {"accepted", accepted}, {"rules_version", SafetyService::RULES_VERSION}};
    // The default request is null, not an object, and then the key is left out altogether: a page
    // without a request differs from one with an empty request.
    if (request.is_object()) r["request"] = request;
    return r;
}

// The table shared by the text checks and the pictures, built once on first use. Order matters:
// ButtonsFollowTheRules takes the deletion form by its index, 2, so new states belong at the end.
const std::vector<ScreenState>& states() {
    static const std::vector<ScreenState> all{
        {"home", "home", [](SafetyService& s) { s.data = status(false); },
         {"CONFIDENTIALITÉ ET SÉCURITÉ", "FAIRE UNE DEMANDE", "Joueurs rencontrés"},
         {"PRIVACY AND SAFETY", "MAKE A REQUEST", "Recent players"}},
        {"signed_out", "home", [](SafetyService&) {},
         {"Connecte ton compte ou actualise pour vérifier la disponibilité du service.", "ACTUALISER"},
         {"Sign in or refresh to check service availability.", "REFRESH"}},
        {"delete_form", "delete", [](SafetyService& s) { s.data = status(true), s.token = "t"; },
         {"DEMANDER LA SUPPRESSION", "CONFIRMER LA DEMANDE", "LE COMPTE EN LIGNE ET SES DONNÉES"},
         {"REQUEST ACCOUNT DELETION", "CONFIRM REQUEST", "YOUR ONLINE ACCOUNT AND DATA"}},
        {"delete_processing", "delete",
         [](SafetyService& s) { s.data = status(true, Record{{"id", "del_42"}, {"status", "processing"}}); },
         {"Traitement en cours", "Référence : del_42"}, {"Processing", "Reference: del_42"}},
        {"delete_queued", "delete",
         [](SafetyService& s) { s.data = status(true, Record{{"id", "del_43"}, {"status", "queued"}}); },
         {"En attente de traitement", "ANNULER LA DEMANDE"}, {"Awaiting processing", "CANCEL REQUEST"}},
        {"rules_accepted", "rules", [](SafetyService& s) { s.data = status(true); },
         {"RÈGLES DE LA COMMUNAUTÉ", "RÈGLES ACCEPTÉES"}, {"COMMUNITY RULES", "RULES ACCEPTED"}},
        {"data", "data", [](SafetyService&) {}, {"DONNÉES DU COMPTE", "LIRE LA POLITIQUE DE CONFIDENTIALITÉ"},
         {"ACCOUNT DATA", "READ THE PRIVACY POLICY"}},
        {"blocks_empty", "blocks", [](SafetyService& s) { s.data = status(true); },
         {"JOUEURS BLOQUÉS", "Aucun joueur bloqué affiché."}, {"BLOCKED PLAYERS", "No blocked players to show."}},
        {"recent", "recent",
         [](SafetyService& s) {
             s.data = status(true);
             // One row with a uid, so that the page has a player to offer the report and block
             // action for.
             s.recent = Record::array({Record{{"uid", "u1"}, {"name", "Bruno"}, {"match", "m-1"}}});
         },
         {"JOUEURS RENCONTRÉS", "Bruno", "SIGNALER / BLOQUER"}, {"RECENT PLAYERS", "Bruno", "REPORT / BLOCK"}},
        {"report", "report", [](SafetyService& s) { s.data = status(true); },
         {"SIGNALER OU BLOQUER", "À propos du joueur : Bruno", "ENVOYER LE SIGNALEMENT", "JOUEURS / SÉCURITÉ"},
         {"REPORT OR BLOCK", "About player: Bruno", "SEND REPORT", "PLAYERS / SAFETY"}},
    };
    return all;
}

// Walks the tree depth first and gathers the text of its labels and buttons, hidden ones included.
// The set drops duplicates, and callers look up whole texts, so "Bruno" is not found by way of "À
// propos du joueur : Bruno".
void texts_of(const Node& node, std::set<std::string>& out) {
    if (const auto* l = dynamic_cast<const Label*>(&node)) out.insert(l->text());
    if (const auto* b = dynamic_cast<const Button*>(&node)) out.insert(b->text());
    for (const auto& child : node.children()) texts_of(*child, out);
}

// Opens the screen on the state's page and puts its service into that state. The target given here
// is what the report page names as the player; the other pages open with it too.
PrivacyScreen* arrange(Node& parent, const ScreenState& state) {
    PrivacyScreen* screen = PrivacyScreen::open(parent, nullptr, Record{{"uid", "u1"}, {"name", "Bruno"}}, state.page);
    // Clears whatever opening the screen left in the message, so the page shows only what the
    // state puts there.
    screen->service->message.clear();
    state.fill(*screen->service);
    // Needed after fill: the screen was first built from the service's earlier fields, and writing
    // to them does not redraw it.
    screen->render();
    return screen;
}

TEST(PrivacyScreenStates, EachPageInFrenchAndEnglish) {
    TempDir data;
    for (const char* locale : {"fr", "en"}) {
        // Set before the screen is built, so that its texts are made in the language being
        // checked.
        translation::set_locale(locale);
        for (const ScreenState& state : states()) {
            SCOPED_TRACE(std::string(locale) + " " + state.name);
            SceneTree tree;
            UiHarness ui(tree, {1280, 720});
            PrivacyScreen* screen = arrange(*tree.root(), state);
            ui.layout();
            std::set<std::string> shown;
            texts_of(*screen, shown);
            for (const std::string& t : std::string(locale) == "en" ? state.english : state.french)
                EXPECT_TRUE(shown.count(t)) << t;
        }
    }
    // The locale is shared by the whole process, and other tests expect French texts.
    translation::set_locale("fr");
}

// The back key and "RETOUR" walk the same path from every page: where each lands (a page, or the
// screen closed) must agree, and a sub-page never closes the whole screen.
TEST(PrivacyScreenStates, BackKeyWalksTheSamePathAsReturn) {
    struct Row {
        std::string page, lands;  // "" : the screen closed
    };
    // A report opened directly has no list behind it, so going back closes the screen. Entered
    // from the recent list it returns there, which ButtonsFollowTheRules checks.
    const std::vector<Row> rows = {{"data", "home"},   {"rules", "home"},  {"blocks", "home"}, {"recent", "home"},
                                   {"delete", "home"}, {"home", ""},       {"report", ""}};
    TempDir data;
    for (const Row& row : rows) {
        // A new screen is made for each of the two ways, since the first one moves or closes it.
        for (const bool by_key : {false, true}) {
            SCOPED_TRACE(row.page + (by_key ? " by the back key" : " by RETOUR"));
            SceneTree tree;
            UiHarness ui(tree, {1280, 720});
            PrivacyScreen* screen = PrivacyScreen::open(*tree.root(), nullptr, Record{{"uid", "u1"}, {"name", "Bruno"}}, row.page);
            ui.layout();
            ASSERT_EQ(screen->mode, row.page);
            // Taken before the back action: a tap may free the screen at once.
            const Handle<PrivacyScreen> alive(screen);
            if (by_key) ui.key(Key::Escape);
            else ASSERT_TRUE(ui.tap("PrivacyBack"));
            ui.frame();
            ui.frame();
            // Closed counts either way: the handle gives null once the screen is freed, and before
            // that the screen is marked for deletion. The order of the two tests keeps a freed
            // screen from being read.
            const bool closed = !alive.get() || alive.get()->is_queued_for_deletion();
            EXPECT_EQ(closed, row.lands.empty());
            if (!closed) {
                EXPECT_EQ(alive.get()->mode, row.lands);
            }
        }
    }
}

TEST(PrivacyScreenStates, ButtonsFollowTheRules) {
    TempDir data;
    SceneTree tree;
    UiHarness ui(tree, {1280, 720});
    // This state has accepted rules and a token, so the missing tick is what keeps the
    // confirmation disabled.
    PrivacyScreen* screen = arrange(*tree.root(), states()[2]);  // the deletion form
    ui.layout();
    EXPECT_TRUE(ui.is_disabled("ConfirmDeletion")) << "unticked";
    // Ticked now, which leaves the empty uid as the reason for the disabled button.
    screen->acknowledged = true;
    screen->confirmation_uid = "";  // no account signed in: the confirmation binds to nobody
    screen->render();
    ui.layout();
    EXPECT_TRUE(ui.is_disabled("ConfirmDeletion"));
    // The report page: no report or block for a target without uid.
    screen->target = Record{{"name", "Sans uid"}};
    screen->navigate("report");
    // Gives the report page a working service with accepted rules, so the buttons can be disabled
    // only on account of the target.
    screen->service->data = status(true);
    screen->render();
    ui.layout();
    EXPECT_TRUE(ui.is_disabled("SendReport"));
    EXPECT_TRUE(ui.is_disabled("BlockPlayer"));
    // Back: from a report entered from the recent list to the list; from home the screen closes.
    screen->report_player(Record{{"uid", "u1"}, {"name", "Bruno"}});
    EXPECT_EQ(screen->mode, "report");
    // report_player() notes where the report was entered from, and back() returns there before it
    // goes on to home.
    screen->back();
    EXPECT_EQ(screen->mode, "recent");
    screen->back();
    EXPECT_EQ(screen->mode, "home");
    screen->back();
    // The screen is only marked for deletion; no frame has run, so the pointer can still be read.
    EXPECT_TRUE(screen->is_queued_for_deletion());
}

std::filesystem::path picture_dir() {
    // The pictures go beside the program in the build folder. Creating a directory that already
    // exists is not an error, so each picture may call this.
    const auto dir = std::filesystem::path(VELKSTRA_BINARY).parent_path() / "privacy_pictures";
    std::filesystem::create_directories(dir);
    return dir;
}

// Draws each state in both languages at one window size, saves the pictures and checks that they
// show something. It is the whole body of its tests, so the returns made by FAIL and GTEST_SKIP
// end the test.
void shoot(int w, int h) {
    std::string why;
    auto renderer = headless_renderer(w, h, &why);
    if (!renderer) {
        // A machine without GL may skip the pictures, but in CI a skip would hide that they are no
        // longer made.
        if (in_ci()) FAIL() << "GL unavailable in CI: " << why;
        GTEST_SKIP() << "GL unavailable: " << why;
    }
    TempDir data;
    RenderScene3D s;
    attach_ui(s.tree, *renderer);
    // Kept across both languages: the ten states give twenty pictures per size, and a page that
    // looks the same in French and English fails too.
    std::set<std::size_t> hashes;
    for (const char* locale : {"fr", "en"}) {
        translation::set_locale(locale);
        for (const ScreenState& state : states()) {
            SCOPED_TRACE(std::string(locale) + " " + state.name);
            PrivacyScreen* screen = arrange(*s.root, state);
            // Two frames give the new screen time to be laid out and drawn before the capture.
            s.tree.iteration(1.0 / 60.0);
            s.tree.iteration(1.0 / 60.0);
            const auto frame = renderer->capture_frame();
            ASSERT_TRUE(frame);
            const auto path = picture_dir() / (std::string(state.name) + "_" + locale + "_" + std::to_string(w) + "x" + std::to_string(h) + ".png");
            EXPECT_TRUE(frame->save_png(path)) << path;
            std::size_t hash = 0;
            int paper = 0, ink = 0;
            // Every fifth pixel each way is enough: 256 × 144 = 36864 samples at 1280 × 720, and
            // 169 × 78 = 13182 at 844 × 390.
            for (int y = 0; y < frame->height(); y += 5)
                for (int x = 0; x < frame->width(); x += 5) {
                    const Color c = frame->get_pixel(x, y);
                    // Multiplying before each addition makes the position of a colour count, and
                    // the channel weights tell colours apart: full red adds 1785, full green 765,
                    // full blue 255. Overflow simply wraps, as the type is unsigned.
                    hash = hash * 131 + static_cast<std::size_t>(c.r * 255) * 7 + static_cast<std::size_t>(c.g * 255) * 3 +
                           static_cast<std::size_t>(c.b * 255);
                    // Each test adds 0 or 1. Blue has a lower limit than red and green, so a
                    // slightly warm white still counts as paper; mid tones count as neither paper
                    // nor ink.
                    paper += c.r > 0.9f && c.g > 0.9f && c.b > 0.85f;
                    ink += c.r < 0.3f && c.g < 0.3f && c.b < 0.3f;
                }
            EXPECT_GT(paper, 100) << "the screen's paper shows";
            EXPECT_GT(ink, 10) << "text is drawn";
            EXPECT_TRUE(hashes.insert(hash).second) << "each state looks different";
            // The states share one tree, so the frame after close() lets the old screen go before
            // the next one is added.
            screen->close();
            s.tree.iteration(1.0 / 60.0);
        }
    }
    translation::set_locale("fr");
}

TEST(PrivacyPictures, DesktopWindow) { shoot(1280, 720); }
TEST(PrivacyPictures, PhoneInLandscape) { shoot(844, 390); }

}  // namespace
}  // namespace velkstra::test_support
