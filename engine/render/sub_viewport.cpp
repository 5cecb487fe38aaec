#include "engine/render/sub_viewport.hpp"

namespace velkstra {

// The colour target's texture: its size follows the viewport while the viewport lives (callers
// resize viewports by assigning width and height), then stays at the last one.
class SubViewport::TargetTexture : public Texture2D {
public:
    explicit TargetTexture(const SubViewport* owner) : owner_(owner) {}
    int width() const override { return owner_ ? owner_->width : last_width_; }
    int height() const override { return owner_ ? owner_->height : last_height_; }
    void release() {
        last_width_ = owner_->width;
        last_height_ = owner_->height;
        owner_ = nullptr;
    }

private:
    const SubViewport* owner_;
    int last_width_ = 0, last_height_ = 0;
};

SubViewport::SubViewport(std::string name)
    : Node(std::move(name)), target_(std::make_shared<TargetTexture>(this)), texture_(target_) {
    texture_->render_target_id = instance_id().value;
    texture_->filter = Texture2D::Filter::Linear;
    texture_->repeat = Texture2D::Repeat::Clamp;
}

SubViewport::~SubViewport() { target_->release(); }

void SubViewport::rendered() {
    ++render_count_;
    read_back_pending_ = false;
    if (update_mode == UpdateMode::Once) update_mode = UpdateMode::Disabled;
}

}  // namespace velkstra
