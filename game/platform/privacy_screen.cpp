/*
 * Shows the account's privacy and safety pages in a full-screen layer, one page at a time, chosen
 * by the string `mode`. `render` throws away the contents of `stack_` and builds the current page
 * again from the state of the child `service`. Signals from the service only mark a render as
 * pending, and `process` carries it out on a later frame. Button actions are deferred, since many
 * of them end in a render that frees the pressed button. The account uid is remembered when a
 * report or a deletion form is begun, so a change of account drops that work.
 */
#include "game/platform/privacy_screen.hpp"

#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/color_rect.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/separator.hpp"
#include "engine/ui/touch_scroll.hpp"
#include "game/account/account_service.hpp"
#include "game/platform/safety_service.hpp"
#include "game/style/ui_style.hpp"

namespace velkstra::game {

namespace {

// Adds a wrapping label and returns it, still owned by `parent`, so that the caller can name it or
// change its layout. Automatic translation is off because callers pass finished strings, mostly
// already chosen by `txt`.
Label* text(Control& parent, const std::string& value, int size = 20, bool heading = false,
            const Color& color = ui_style::MUTED) {
    auto l = ui_style::label(value, size, heading, color);
    l->auto_translate = false;
    l->set_autowrap(true);
    return parent.add(std::move(l));
}

void title(VBoxContainer& stack, const std::string& value, const std::string& subtitle = "") {
    text(stack, value, 40, true, ui_style::INK)->set_name("PrivacyTitle");
    if (!subtitle.empty()) text(stack, subtitle, 20)->set_name("PrivacySubtitle");
}

// Returns the inner column, not the plate around it, so whatever the caller adds is stacked inside
// the panel. An empty heading adds no label.
VBoxContainer* card(Control& parent, const std::string& name, const std::string& heading) {
    auto* plate = parent.emplace_child<PanelContainer>(name);
    plate->set_style(ui_style::panel(Color(1, 1, 1), ui_style::LINE, 16));
    plate->size_flags_horizontal = size_flags::ExpandFill;
    auto* box = plate->emplace_child<VBoxContainer>(name + "Box");
    box->separation = 12;
    if (!heading.empty()) text(*box, heading, 28, true, ui_style::INK);
    return box;
}

}  // namespace

std::string PrivacyScreen::txt(const std::string& fr, const std::string& en) { return SafetyService::txt(fr, en); }

// The root, margin and scroll area are built once and survive every render; only the children of
// `stack_` are replaced. Anything added directly to `stack_` here would vanish at the first
// render.
PrivacyScreen::PrivacyScreen() : CanvasLayer(NODE_NAME, LAYER) {
    auto* root = emplace_child<ColorRect>("PrivacyRoot", ui_style::PAPER);
    root->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    auto* margin = root->emplace_child<MarginContainer>("PrivacyMargin");
    margin->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    margin->set_margin_all(24);
    auto* scroll = margin->emplace_child<TouchScroll>("PrivacyScroll");
    scroll->horizontal_scroll_mode = ScrollContainer::ScrollMode::Disabled;
    stack_ = scroll->emplace_child<VBoxContainer>("PrivacyStack");
    stack_->separation = 12;
    stack_->size_flags_horizontal = size_flags::ExpandFill;
    set_process(true);
}

// At most one live screen is shown at a time. If one is already up it is returned unchanged, and
// the account, player and page passed in are ignored. A screen that is already closing does not
// count, so opening again right after `close` gives a new one. The result is null when `parent` is
// not in a tree.
PrivacyScreen* PrivacyScreen::open(Node& parent, AccountService* account, const Record& player, const std::string& initial) {
    SceneTree* tree = parent.tree();
    if (!tree) return nullptr;
    if (auto* shown = tree->root()->find_child_as<PrivacyScreen>(NODE_NAME, false); shown && !shown->is_queued_for_deletion())
        return shown;
    // The screen joins the tree before `setup`, because `setup` renders at once and the layout
    // depends on the viewport width.
    auto* screen = tree->root()->add(std::make_unique<PrivacyScreen>());
    screen->setup(account, player, initial);
    return screen;
}

void PrivacyScreen::setup(AccountService* account, const Record& player, const std::string& initial) {
    // Anything but an object becomes an empty record, so the report page finds an empty uid and
    // keeps its send and block buttons disabled.
    target = player.is_object() ? player : Record::object();
    mode = initial;
    account_ = Handle<AccountService>(account);
    account_node_ = account != nullptr;
    service = add(std::make_unique<SafetyService>());
    service->setup(account);
    // Setting a flag instead of rendering here keeps widgets from being freed in the middle of a
    // service call, and several changes within one frame cost a single render.
    service->changed.connect(this, [this] { render_pending_ = true; });
    // Remembered only when the screen opens straight on the report page. An empty value switches
    // off the account check in `render`.
    report_uid = initial == "report" ? service->uid() : std::string();
    // The close is deferred because the account node is in the middle of leaving the tree. Both
    // tree checks cover the case where this screen has left it as well.
    if (account) account->tree_exiting.connect(this, [this] {
            if (tree()) tree()->call_deferred(this, [this] { close(); });
        });
    confirmation_uid = service->uid();
    // The page is drawn before the refresh is asked for, so the player sees it at once and the
    // answer fills it in later.
    render();
    // Pages that need server data load it only after a successful refresh, when `enabled()` can be
    // relied on to choose. The mode is read when the answer arrives, not when the screen opened,
    // so a player who has moved on gets the data for the page now shown. The handle covers a
    // screen closed in the meantime.
    service->refresh([this, alive = Handle<PrivacyScreen>(this)](bool ok) {
        if (!alive.get() || !ok) return;
        if (mode == "recent" && service->enabled()) service->load_recent();
        if (mode == "delete" && service->enabled() && !service->pending()) service->prepare_deletion();
        if (mode == "blocks" && service->enabled()) service->load_blocks();
    });
}

void PrivacyScreen::enter_tree() {
    // The back key walks the same path as "RETOUR": a sub-page returns to its parent page, the
    // home page closes the screen.
    if (Input* input = tree()->find_service<Input>())
        input->back_claim.connect(this, [this](bool& claimed) {
            // A closing screen leaves `claimed` as it found it, so the key press is not swallowed
            // by a page that is going away.
            if (is_queued_for_deletion()) return;
            claimed = true;
            // Going back may render or close the screen, so it waits until the input signal has
            // finished.
            tree()->call_deferred(this, [this] { back(); });
        });
}

void PrivacyScreen::exit_tree() {
    // The tree may already be gone at this point, hence the check before looking for the input
    // service.
    if (Input* input = tree() ? tree()->find_service<Input>() : nullptr) input->back_claim.disconnect_all(this);
}

void PrivacyScreen::process(double) {
    // This threshold must match the one in `render`. A width of 999 gives one column and 1000
    // gives two; resizing without crossing it causes no render.
    const int wanted = viewport_size().x >= 1000 ? 2 : 1;
    if (wanted != columns_ || render_pending_) render();
}

void PrivacyScreen::close() {
    // Several paths can ask for a close, such as the button, the back key and the account leaving,
    // so a second request does nothing.
    if (is_queued_for_deletion()) return;
    // Hiding first takes the layer off the screen without waiting for the queued deletion.
    visible = false;
    queue_free();
}

// Every page change goes through here so that consent never carries over: the acknowledgement is
// cleared and the deletion form is tied to the account signed in now. The old service message goes
// too, as it belonged to the previous page.
void PrivacyScreen::navigate(const std::string& next) {
    mode = next;
    acknowledged = false;
    confirmation_uid = service ? service->uid() : std::string();
    if (service) service->message.clear();
    // Rendering comes before the loads, so the page appears straight away; later `changed` signals
    // from the service bring it up to date.
    render();
    if (!service || !service->enabled()) return;
    // A deletion is prepared only when no request is pending, since in that case the page shows
    // the progress of the request instead of the form.
    if (next == "delete" && !service->pending()) service->prepare_deletion();
    else if (next == "blocks") service->load_blocks();
    else if (next == "recent") service->load_recent();
}

// A report returns to wherever it was opened from. From home to recent players to a report, three
// steps back give recent, home, then closed; a report opened directly closes at the first step.
void PrivacyScreen::back() {
    if (mode == "report" && report_from_recent) navigate("recent");
    else if (mode == "home" || mode == "report") close();
    else navigate("home");
}

// The target, the account and the default reason are set before `navigate`, because `navigate`
// renders the report page immediately from these fields.
void PrivacyScreen::report_player(const Record& player) {
    target = player;
    report_from_recent = true;
    report_uid = service ? service->uid() : std::string();
    reason = "name";
    navigate("report");
}

// Adds a button whose enabled state is fixed when it is built; a change in the service shows only
// after the next render. The returned pointer is valid until that render, so callers use it at
// once and do not keep it.
Button* PrivacyScreen::button(Control& parent, const std::string& name, const std::string& caption, bool accent, int size,
                              std::function<void()> action, bool disabled) {
    auto b = ui_style::button(caption, accent, size);
    b->set_name(name);
    b->auto_translate = false;
    b->set_custom_minimum_size({0, 48});
    b->set_disabled(disabled);
    Button* raw = parent.add(std::move(b));
    // Rendering frees the button: run the action after the press is handled.
    raw->pressed.connect(this, [this, action] {
        // The tree check drops a press that arrives when the screen is no longer attached.
        // `action` is captured by value because it runs after this call has returned.
        if (tree()) tree()->call_deferred(this, action);
    });
    return raw;
}

// Takes the column count that `render` has just stored, so it must be called from a page builder
// and not before `columns_` is set.
Control* PrivacyScreen::grid(VBoxContainer& stack) {
    auto* g = stack.emplace_child<GridContainer>("PrivacyGrid");
    g->columns = columns_;
    g->h_separation = g->v_separation = 20;
    g->size_flags_horizontal = size_flags::ExpandFill;
    return g;
}

void PrivacyScreen::render() {
    // Cleared before building, so a change signalled while the page is being built still leads to
    // another render.
    render_pending_ = false;
    if (!stack_ || !service) return;
    columns_ = viewport_size().x >= 1000 ? 2 : 1;
    const std::string now = service->uid();
    // A report belongs to the account that began it. If account A opened it and B is signed in
    // now, the target is dropped and the home page is shown, so B cannot send A's report.
    if (!report_uid.empty() && report_uid != now) {
        target = Record::object();
        report_uid.clear();
        report_from_recent = false;
        mode = "home";
    }
    // The uid is emptied, not replaced by the new one. The confirm button therefore stays disabled
    // until `navigate` opens a page again and records the current account.
    if (!confirmation_uid.empty() && confirmation_uid != now) {
        acknowledged = false;
        confirmation_uid.clear();
    }
    while (!stack_->children().empty()) stack_->remove_child(stack_->children().back().get());
    // The header is rebuilt with the page because its heading depends on `mode`, which the account
    // check above may have just changed.
    auto* header = stack_->emplace_child<HBoxContainer>("PrivacyHeader");
    header->separation = 16;
    button(*header, "PrivacyBack", txt("RETOUR", "BACK"), false, 20, [this] { back(); });
    auto* heading = text(*header, mode == "report" ? txt("JOUEURS / SÉCURITÉ", "PLAYERS / SAFETY") : txt("MON COMPTE", "MY ACCOUNT"),
                         28, true, ui_style::INK);
    heading->set_autowrap(false);
    heading->size_flags_horizontal = size_flags::ExpandFill;
    heading->size_flags_vertical = size_flags::ShrinkCenter;
    button(*header, "PrivacyClose", txt("FERMER", "CLOSE"), false, 20, [this] { close(); });
    stack_->emplace_child<Separator>("PrivacySeparator");

    // A mode that matches none of these names, including an empty one, falls through to the home
    // page.
    if (mode == "delete") build_delete(*stack_);
    else if (mode == "report") build_report(*stack_);
    else if (mode == "rules") build_rules(*stack_);
    else if (mode == "data") build_data(*stack_);
    else if (mode == "blocks") build_blocks(*stack_);
    else if (mode == "recent") build_recent(*stack_);
    else build_home(*stack_);

    // Progress takes precedence over a message, so an earlier result is not shown while a new call
    // is running. Both labels carry the same node name, and at most one exists.
    if (service->busy) text(*stack_, txt("Connexion au service…", "Connecting…"), 18)->set_name("PrivacyStatus");
    else if (!service->message.empty()) text(*stack_, service->message, 18)->set_name("PrivacyStatus");
    // The data page is left out because its text does not depend on the service. Refresh is
    // disabled while a call runs and when the uid is empty, that is, with no account to ask about.
    if (!service->enabled() && mode != "data") {
        text(*stack_, txt("Connecte ton compte ou actualise pour vérifier la disponibilité du service.",
                          "Sign in or refresh to check service availability."), 17)
            ->set_name("PrivacyAvailability");
        button(*stack_, "PrivacyRefresh", txt("ACTUALISER", "REFRESH"), false, 20, [this] { service->refresh(); },
               service->busy || now.empty())
            ->size_flags_horizontal = size_flags::ShrinkBegin;
    }
}

// The first two cards share the grid and sit side by side on a wide viewport. The deletion card is
// added to the stack itself, so it takes a full row below them.
void PrivacyScreen::build_home(VBoxContainer& stack) {
    title(stack, txt("CONFIDENTIALITÉ ET SÉCURITÉ", "PRIVACY AND SAFETY"), txt("Tes données, tes choix.", "Your data, your choices."));
    Control* g = grid(stack);
    VBoxContainer* data = card(*g, "PrivacyDataCard", txt("TES DONNÉES", "YOUR DATA"));
    text(*data, txt("Comprends les données utilisées par Velkstra.", "Understand the data used by Velkstra."));
    button(*data, "PrivacyPolicy", txt("Politique de confidentialité", "Privacy policy"), false, 24, [this] { service->open_policy(false); });
    button(*data, "AccountData", txt("Données du compte", "Account data"), false, 24, [this] { navigate("data"); });
    text(*data, txt("Compte, sauvegardes en ligne et activité de jeu.", "Account, online saves and gameplay activity."), 17);
    VBoxContainer* together = card(*g, "PrivacyTogetherCard", txt("JOUER ENSEMBLE", "PLAYING TOGETHER"));
    text(*together, txt("Un espace respectueux pour tous les pilotes.", "A respectful space for every driver."));
    button(*together, "CommunityRules", txt("Règles de la communauté", "Community rules"), false, 24, [this] { navigate("rules"); });
    button(*together, "RecentPlayers", txt("Joueurs rencontrés", "Recent players"), false, 24, [this] { navigate("recent"); });
    button(*together, "BlockedPlayers", txt("Joueurs bloqués", "Blocked players"), false, 24, [this] { navigate("blocks"); });
    VBoxContainer* deletion = card(stack, "PrivacyDeletionCard", txt("SUPPRIMER MON COMPTE", "DELETE MY ACCOUNT"));
    text(*deletion, txt("Demande la suppression de ton compte en ligne et des données associées.",
                        "Request deletion of your online account and associated data."));
    const bool enabled = service->enabled();
    button(*deletion, "DeletionRequest",
           service->pending() ? txt("SUIVRE MA DEMANDE", "VIEW MY REQUEST") : txt("FAIRE UNE DEMANDE", "MAKE A REQUEST"), false, 24,
           [this] {
               // The state is checked again at the press, as it may have changed since the button
               // was built. Without the service the button opens the policy with `true`, where the
               // other policy buttons pass `false`.
               if (service->enabled()) navigate("delete");
               else service->open_policy(true);
           },
           service->busy && enabled);
    text(*deletion, txt("Tes pilotes enregistrés sur cet appareil sont distincts des sauvegardes en ligne.",
                        "Drivers saved on this device are separate from online saves."), 17);
}

// Shows one of two pages: the progress of a request that already exists, or the form for a new
// one. The early return keeps the form from appearing under a pending request.
void PrivacyScreen::build_delete(VBoxContainer& stack) {
    title(stack, txt("DEMANDER LA SUPPRESSION", "REQUEST ACCOUNT DELETION"),
          txt("Vérifie les conséquences avant de confirmer.", "Review the consequences before confirming."));
    if (service->pending()) {
        const Record request = service->request();
        const std::string status = records::get_text(request, "status");
        // A status not listed here, or a missing one, reads as "Request received", so a new server
        // state still gives a sensible line.
        std::string state = status == "queued"            ? txt("En attente de traitement", "Awaiting processing")
                            : status == "processing"      ? txt("Traitement en cours", "Processing")
                            : status == "account_removed" ? txt("Compte effacé, vérifications complémentaires en cours",
                                                                "Account removed, further checks in progress")
                            : status == "completed"       ? txt("Traitement terminé", "Processing completed")
                                                          : txt("Demande enregistrée", "Request received");
        text(stack, state, 26, true, ui_style::INK)->set_name("DeletionState");
        // A text id is shown without the quotes that `dump()` would add, a numeric id such as 42
        // becomes "42", and a missing id leaves the reference blank.
        const Record id = request.value("id", Record(""));
        text(stack, txt("Référence : ", "Reference: ") + (id.is_string() ? id.get<std::string>() : id.dump()), 18)
            ->set_name("DeletionReference");
        // Only a request still in the queue offers cancellation; once processing has begun the
        // button is gone.
        if (status == "queued")
            button(stack, "CancelDeletion", txt("ANNULER LA DEMANDE", "CANCEL REQUEST"), false, 24, [this] { service->cancel_deletion(); },
                   service->busy);
        return;
    }
    VBoxContainer* box = card(stack, "DeletionCard", txt("LE COMPTE EN LIGNE ET SES DONNÉES", "YOUR ONLINE ACCOUNT AND DATA"));
    text(*box, txt("La demande concerne ton compte, ses sauvegardes en ligne et les données de jeu associées.",
                   "The request covers your account, online saves and associated gameplay data."));
    box->emplace_child<Separator>("DeletionCardLine");
    text(*box, txt("SUR CET APPAREIL", "ON THIS DEVICE"), 28, true, ui_style::INK);
    text(*box, txt("Tes pilotes locaux restent présents sur cet appareil.", "Your local drivers remain on this device."));
    text(stack, txt("Une demande sera transmise pour traitement. La suppression ne sera pas immédiate.",
                    "A request will be submitted for processing. Deletion will not be immediate."));
    button(stack, "DeletionPolicy", txt("Politique de confidentialité et conservation", "Privacy policy and retention"), false, 20,
           [this] { service->open_policy(false); });
    // The tick is drawn from `acknowledged`, not from the button's own toggle state: a press flips
    // the field and renders, which builds a new button with the matching symbol.
    Button* tick = button(stack, "DeletionAcknowledgement",
                          (acknowledged ? "☑  " : "☐  ") + txt("J’ai compris les conséquences de cette demande.",
                                                                "I understand the consequences of this request."),
                          false, 20, [this] {
                              acknowledged = !acknowledged;
                              render();
                          },
                          service->busy);
    tick->toggle_mode = true;
    tick->set_pressed(acknowledged, true);
    auto* row = stack.emplace_child<HBoxContainer>("DeletionActions");
    row->separation = 12;
    row->alignment = BoxContainer::Alignment::End;
    button(*row, "CancelDeletionForm", txt("ANNULER", "CANCEL"), false, 24, [this] { navigate("home"); }, service->busy);
    // All six conditions must hold. The separate check for an empty uid matters when nobody is
    // signed in: two empty uids would compare equal and pass the last test on their own.
    const bool can_confirm = acknowledged && !service->busy && !service->token.empty() && service->enabled() &&
                             !confirmation_uid.empty() && confirmation_uid == service->uid();
    button(*row, "ConfirmDeletion", txt("CONFIRMER LA DEMANDE", "CONFIRM REQUEST"), true, 24,
           [this] { service->confirm_deletion(confirmation_uid, acknowledged); }, !can_confirm);
}

void PrivacyScreen::build_report(VBoxContainer& stack) {
    std::string name = records::get_text(target, "name");
    if (name.empty()) name = "Pilote";
    title(stack, txt("SIGNALER OU BLOQUER", "REPORT OR BLOCK"), txt("À propos du joueur : ", "About player: ") + name);
    // The uid is copied into the button actions below, so they act on the player shown on this
    // page even if `target` changes before they run.
    const std::string uid = records::get_text(target, "uid");
    const std::string own = service->uid();
    Control* g = grid(stack);
    VBoxContainer* report = card(*g, "ReportCard", txt("SIGNALER UN PROBLÈME", "REPORT A PROBLEM"));
    text(*report, txt("Choisis le motif du signalement.", "Choose the reason for your report."));
    // The key on the left is the value sent with the report and must stay stable; the captions are
    // only display text and may be reworded.
    static const std::vector<std::pair<std::string, std::pair<const char*, const char*>>> REASONS{
        {"name", {"Pseudo inapproprié", "Inappropriate name"}},
        {"harassment", {"Harcèlement", "Harassment"}},
        {"cheating", {"Triche ou abus", "Cheating or abuse"}},
        {"other", {"Autre comportement", "Other behaviour"}}};
    for (const auto& [key, caption] : REASONS) {
        // Structured bindings cannot be captured by a lambda before C++20, so the key is copied
        // into an ordinary variable first.
        const std::string chosen = key;
        Button* b = button(*report, "ReportReason_" + key, (reason == key ? "◉  " : "○  ") + txt(caption.first, caption.second),
                           false, 22, [this, chosen] {
                               // Choosing a reason renders the page again, which moves the filled
                               // mark. With `reason` at "cheating", only that row gets it, so the
                               // buttons behave as a single choice.
                               reason = chosen;
                               render();
                           },
                           service->busy);
        b->toggle_mode = true;
        b->set_pressed(reason == key, true);
    }
    text(*report, txt("Le signalement sera examiné avant toute décision.", "The report will be reviewed before any decision."), 17);
    button(*report, "SendReport", txt("ENVOYER LE SIGNALEMENT", "SEND REPORT"), true, 24,
           [this, uid] { service->player_action("report", uid, reason, records::get_text(target, "match")); },
           !service->enabled() || service->busy || uid.empty() || uid == own);
    VBoxContainer* block = card(*g, "BlockCard", txt("BLOQUER CE JOUEUR", "BLOCK THIS PLAYER"));
    text(*block, txt("Il ne pourra plus t’inviter ni te rejoindre dans un groupe.",
                     "They will no longer be able to invite you or join you in a group."));
    text(*block, txt("Tu quitteras ta partie et ton groupe actuels. Tu pourras le débloquer dans Mon compte.",
                     "You will leave your current game and group. You can unblock them in My account."), 17);
    button(*block, "BlockPlayer", txt("BLOQUER", "BLOCK"), false, 24, [this, uid] { service->player_action("block", uid); },
           !service->enabled() || service->busy || uid.empty() || uid == own);
}

void PrivacyScreen::build_rules(VBoxContainer& stack) {
    title(stack, txt("RÈGLES DE LA COMMUNAUTÉ", "COMMUNITY RULES"));
    text(stack, txt("Choisis un pseudo respectueux. Les insultes, les contenus haineux, sexuels ou illégaux, les menaces et le harcèlement sont interdits. Ne publie aucune donnée personnelle d’autrui. N’utilise pas de triche ni de moyens pour nuire aux autres joueurs.",
                    "Choose a respectful name. Insults, hateful, sexual or illegal content, threats and harassment are prohibited. Do not share anyone else’s personal data. Do not cheat or use tools to harm other players."));
    text(stack, txt("Depuis Mes amis, ton groupe ou Joueurs rencontrés, tu peux signaler et bloquer un joueur. Les signalements sont examinés ; un pseudo peut être masqué et un compte suspendu.",
                    "From My friends, your group or Recent players, you can report and block a player. Reports are reviewed; names may be hidden and accounts suspended."));
    // Once accepted, the button stays in place as a disabled confirmation instead of disappearing.
    const bool accepted = service->accepted();
    button(stack, "AcceptRules", accepted ? txt("RÈGLES ACCEPTÉES", "RULES ACCEPTED") : txt("J’ACCEPTE CES RÈGLES", "I ACCEPT THESE RULES"),
           true, 24, [this] { service->accept_rules(); },
           service->busy || accepted || !service->enabled() ||
               records::get_text(service->data, "rules_version") != SafetyService::RULES_VERSION)
        ->size_flags_horizontal = size_flags::ShrinkBegin;
}

// Plain text with no account state, which is why `render` shows this page without the availability
// notice. When the stored data or the age choice changes in the game, these paragraphs need the
// same change in both languages.
void PrivacyScreen::build_data(VBoxContainer& stack) {
    title(stack, txt("DONNÉES DU COMPTE", "ACCOUNT DATA"));
    text(stack, txt("Pour jouer en ligne : identifiant du compte et de connexion, pseudo, apparence du pilote, sauvegardes, résultats et relations entre joueurs. Si tu choisis Google, son identifiant sert à retrouver ton compte.",
                    "Online play uses your account and login identifiers, driver name and appearance, saves, results and player relationships. If you choose Google, its identifier is used to find your account."));
    text(stack, txt("La tranche d’âge et sa date de déclaration sont enregistrées par pilote. Avec une sauvegarde en ligne, elles sont aussi conservées dans son compte pour être retrouvées après réinstallation. Elles ne sont pas visibles des autres joueurs. Aucune date de naissance n’est demandée à Google. Tu peux modifier ce choix dans Mon pilote.",
                    "The age range and its declaration date are saved for each driver. With an online backup, they are also stored in the account so they can be restored after reinstallation. Other players cannot see them. No date of birth is requested from Google. You can change this choice in My driver."));
    text(stack, txt("Les vidéos de partie sont enregistrées sur ton appareil. Leur partage utilise l’application que tu choisis. Les demandes et signalements sont traités pour gérer tes droits et la sécurité des joueurs.",
                    "Gameplay videos are saved on your device and shared using the app you choose. Requests and reports are processed to manage your rights and player safety."));
    text(stack, txt("La politique de confidentialité précise les destinataires, la conservation et les moyens de contact.",
                    "The privacy policy explains recipients, retention and contact options."));
    button(stack, "ReadPrivacyPolicy", txt("LIRE LA POLITIQUE DE CONFIDENTIALITÉ", "READ THE PRIVACY POLICY"), false, 24,
           [this] { service->open_policy(false); })
        ->size_flags_horizontal = size_flags::ShrinkBegin;
}

void PrivacyScreen::build_blocks(VBoxContainer& stack) {
    title(stack, txt("JOUEURS BLOQUÉS", "BLOCKED PLAYERS"));
    if (service->blocked.empty()) text(stack, txt("Aucun joueur bloqué affiché.", "No blocked players to show."));
    int index = 0;
    for (const Record& row : service->blocked) {
        // The index keeps the row names distinct, while the unblock buttons share one name; a
        // lookup must go through the row first.
        auto* line = stack.emplace_child<HBoxContainer>("BlockedRow" + std::to_string(index++));
        line->separation = 12;
        auto* name = text(*line, records::get_text(row, "name", "Pilote"), 24, true, ui_style::MUTED);
        name->set_autowrap(false);
        name->size_flags_horizontal = size_flags::ExpandFill;
        // Copied out of the row because the action runs later, when the service may have replaced
        // its list.
        const std::string uid = records::get_text(row, "uid");
        button(*line, "UnblockPlayer", txt("DÉBLOQUER", "UNBLOCK"), false, 24, [this, uid] { service->player_action("unblock", uid); },
               service->busy);
    }
}

void PrivacyScreen::build_recent(VBoxContainer& stack) {
    title(stack, txt("JOUEURS RENCONTRÉS", "RECENT PLAYERS"),
          txt("Retrouve les joueurs de tes parties en ligne pour signaler un problème ou les bloquer.",
              "Find players from your online games to report a problem or block them."));
    text(stack, txt("Les 20 derniers joueurs sont affichés. Les bots ne figurent pas dans cette liste privée.",
                    "Your last 20 players are shown. Bots are excluded from this private list."), 18);
    button(stack, "RefreshRecent", txt("ACTUALISER", "REFRESH"), false, 20, [this] { service->load_recent(); },
           service->busy || !service->enabled())
        ->size_flags_horizontal = size_flags::ShrinkBegin;
    // The empty notice is held back while the service is busy, so a list still loading is not
    // announced as empty.
    if (service->recent.empty() && !service->busy) text(stack, txt("Aucun joueur rencontré affiché.", "No recent players to show."));
    int index = 0;
    for (const Record& row : service->recent) {
        auto* line = stack.emplace_child<HBoxContainer>("RecentRow" + std::to_string(index++));
        line->separation = 12;
        line->set_custom_minimum_size({0, 56});
        auto* name = text(*line, records::get_text(row, "name", "Pilote"), 24, true, ui_style::INK);
        name->set_autowrap(false);
        name->size_flags_horizontal = size_flags::ExpandFill;
        // The whole record is copied, not just the uid, because the report page also needs the
        // name and the match. The copy keeps them available if the list is reloaded before the
        // press is handled.
        const Record player = row;
        button(*line, "ReportRecentPlayer", txt("SIGNALER / BLOQUER", "REPORT / BLOCK"), false, 20,
               [this, player] { report_player(player); }, service->busy || !service->enabled());
    }
}

}  // namespace velkstra::game
