#include "engine/render/sub_viewport.hpp"

namespace velkstra {

SubViewport::SubViewport(std::string name) : Node(std::move(name)), texture_(std::make_shared<Texture2D>()) {
    texture_->render_target_id = instance_id().value;
    texture_->filter = Texture2D::Filter::Linear;
    texture_->repeat = Texture2D::Repeat::Clamp;
}

void SubViewport::rendered() {
    ++render_count_;
    if (update_mode == UpdateMode::Once) update_mode = UpdateMode::Disabled;
}

}  // namespace velkstra
