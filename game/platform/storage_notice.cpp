/*
 * Builds a warning strip hidden, then polls the settings writer every frame and shows the strip
 * the first time saves are held in memory; nothing here hides it again.
 */
#include "game/platform/storage_notice.hpp"

#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "game/core/settings_writer.hpp"
#include "game/style/ui_style.hpp"

namespace velkstra::game {

StorageNotice::StorageNotice() : CanvasLayer(NODE_NAME, LAYER) {
    set_process(true);
    set_process_mode(ProcessMode::Always);
    auto* strip = emplace_child<PanelContainer>("StorageNoticeStrip");
    strip->set_style(ui_style::panel(ui_style::PAPER, ui_style::ORANGE, 0));
    strip->set_anchors_and_offsets_preset(LayoutPreset::TopWide);
    strip->mouse_filter = MouseFilter::Ignore;
    auto message = ui_style::label(TEXT, 18, true, ui_style::ORANGE);
    message->set_name("StorageNoticeText");
    message->set_autowrap(true);
    message->horizontal_alignment = HorizontalAlignment::Center;
    // The label needs its own Ignore besides the strip's, since each control has its own filter.
    message->mouse_filter = MouseFilter::Ignore;
    strip->add(std::move(message));
    strip->hide();
    strip_ = strip;
}

// The strip's visibility is the only state kept, so this answer and the test in `process` cannot
// disagree.
bool StorageNotice::shown() const { return strip_->is_visible(); }

void StorageNotice::process(double) {
    // Once shown it stays: nothing this run saved reaches the disk later.
    if (!strip_->is_visible() && profiles::held_in_memory()) strip_->show();
}

}  // namespace velkstra::game
