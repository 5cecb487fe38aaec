/*
 * Runs the garage page inside the menu and keeps the two in step. refresh builds the page on the
 * first visit and on later ones binds the selection again, reloads it and redraws. A successful
 * save travels from Selection through told to saved, which hands the car to the menu; leave does
 * the same with what the file holds at departure. The callbacks read the menu through garage_, so
 * setup has to come first.
 */
#include "game/menu/garage_menu_page.hpp"

#include "engine/ui/button.hpp"
#include "engine/core/translation.hpp"
#include "game/garage/garage_page.hpp"
#include "game/garage/garage_selection.hpp"
#include "game/menu/garage_menu.hpp"
#include "game/menu/menu_host.hpp"
#include "game/menu/number_picker.hpp"
#include "game/progression/profiles.hpp"

namespace velkstra::game {

// The page's selection: the garage's own, telling the page of every save it made.
class GarageMenuPage::Selection : public GarageSelection {
public:
    explicit Selection(GarageMenuPage& page) : page_(page) {}
    // Another pilot, or the same pilot with a newer ledger (ownership is read from it).
    void bind(const std::string& pilot, Record ledger) { GarageSelection::operator=(GarageSelection(pilot, std::move(ledger))); }

    Status select_vehicle(int id) override { return told(GarageSelection::select_vehicle(id)); }
    Status select_paint(std::string_view id) override { return told(GarageSelection::select_paint(id)); }
    Status select_decoration(std::string_view kind, std::string_view id) override {
        return told(GarageSelection::select_decoration(kind, id));
    }
    Status select_marking(std::string_view mode) override { return told(GarageSelection::select_marking(mode)); }
    Status select_number(int n) override { return told(GarageSelection::select_number(n)); }

private:
    // Runs after the base class has finished its write. Only Ok reaches the menu, so a failed save
    // leaves the menu on its former car; the status goes back unchanged for the caller to handle.
    Status told(Status status) {
        if (status == Status::Ok) page_.saved();
        return status;
    }
    GarageMenuPage& page_;
};

GarageMenuPage::GarageMenuPage() : MenuPage("GarageMenuPage"), selection_(std::make_unique<Selection>(*this)) {}

// Defined here because Selection is complete only in this file, and the unique_ptr needs the
// complete type to delete it.
GarageMenuPage::~GarageMenuPage() = default;

void GarageMenuPage::setup(GarageMenu& garage) { MenuPage::setup(garage); }

void GarageMenuPage::build() {
    bind();
    GaragePage::Actions actions;
    actions.open_store = [this](const std::string& destination) { garage_->open_store(destination); };
    // A pending join takes the button over: join runs if it is set, and the page does not go back
    // either way.
    actions.finish_vehicle = [this] {
        if (join_pending && join_pending()) {
            if (join) join();
            return;
        }
        garage_->go_back();
    };
    actions.joining = [this] { return join_pending && join_pending(); };
    actions.joinable = [this](int vehicle) { return join_allowed && join_allowed(vehicle); };
    actions.returning_to_rooms = [this] { return garage_->local_context && garage_->local_return_page == "local"; };
    actions.translate = [](std::string_view fr) { return translation::translate(std::string(fr)); };
    actions.english = translation::english();
    actions.available_height = [this] { return garage_->page_host ? garage_->page_host->size().y : 0.0f; };
    actions.resumable = [this] { return garage_->can_resume; };
    view = add(std::make_unique<GaragePage>(*selection_, std::move(actions)));
    view->set_anchors_and_offsets_preset(LayoutPreset::FullRect);

    number = emplace_child<NumberPicker>("GarageNumber");
    // menu_root is dereferenced, so the menu's frame has to exist before the first visit.
    number->configure(*garage_->menu_root);
    number->hide();
    number->number_selected.connect(this, [this](int value) {
        selection_->select_number(value);
        view->refresh();
    });
    // The page's number button steps the number when it stands alone; here it opens the keypad.
    if (auto* button = view->find_child_as<Button>("NumberPicker")) {
        button->pressed.disconnect_all(view);
        button->pressed.connect(this, [this] {
            number->select(Record(selection_->current().number));
            number->open_picker();
        });
    }
}

void GarageMenuPage::bind() {
    const MenuHost* host = garage_->host();
    const bool files = !host || host->uses_pilot_files();
    // Refills the existing selection object, the one the view was given; a new object here would
    // leave the view on the old one.
    selection_->bind(files ? profiles::active() : std::string(profiles::PENDING), garage_->pilot_ledger());
    // Comes after the bind, which replaces the whole selection, so the car read belongs to the
    // pilot just bound.
    selection_->load();
}

void GarageMenuPage::refresh() {
    if (!garage_ || saving_) return;
    // Built on the first visit: the page chooses its language when it is made.
    if (!view) {
        build();
        return;
    }
    bind();
    view->refresh();
}

void GarageMenuPage::leave() {
    if (!view || garage_->pilot_file().empty()) return;  // nothing stored: each save was handed over already
    // When the load fails the menu keeps the car it already has.
    if (selection_->load() == Status::Ok) garage_->adopt_car(selection_->current());
}

void GarageMenuPage::saved() {
    saving_ = true;
    garage_->adopt_car(selection_->current());
    saving_ = false;
}

std::string GarageMenuPage::preview_id() const { return view ? view->preview_id() : std::string(); }

void GarageMenuPage::end_preview() {
    if (!view) return;
    view->end_preview();
    view->refresh();
}

}  // namespace velkstra::game
