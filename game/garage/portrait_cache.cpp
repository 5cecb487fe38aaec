/*
 * Turns portrait requests into jobs that `process` moves forward a step per frame: start a view,
 * let it settle, ask for a read-back, then collect it. `portrait` looks in the store first, then
 * among the jobs in flight, and only then queues a new one. The texture object is shared by the
 * callers, the job and finally the store, so changing it in place updates whoever holds it. Jobs
 * belong to one cache node, while the store is a static shared by all of them.
 */
#include "game/garage/portrait_cache.hpp"

#include <algorithm>
#include <deque>
#include <utility>

#include "engine/core/record.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/render/camera_3d.hpp"
#include "engine/ui/control.hpp"
#include "engine/render/sub_viewport.hpp"
#include "game/garage/car_preview.hpp"

namespace velkstra::game {

// One texture per portrait, handed out at once: it shows the off-screen view's target while
// the render is under way, then the read-back picture (or nothing, on giving up).
class PortraitCache::PortraitTexture : public Texture2D {
public:
    PortraitTexture(int width, int height) : width_(width), height_(height) {
        filter = Filter::Linear;
        repeat = Repeat::Clamp;
    }
    // While a target is shown there is no picture to measure, so the requested size is reported;
    // afterwards the picture's own size is.
    int width() const override { return render_target_id ? width_ : Texture2D::width(); }
    int height() const override { return render_target_id ? height_ : Texture2D::height(); }
    void show_view(std::uint64_t target) { render_target_id = target; }
    void become(Image picture) {
        render_target_id = 0;
        set_image(std::move(picture));
    }
    // Transparent, so a card shows no picture rather than a white square.
    void show_nothing() { become(Image(1, 1)); }
    bool finished() const { return render_target_id == 0 && image().width() > 1; }

private:
    int width_, height_;
};

namespace {

struct Stored {
    std::string key;
    TextureRef picture;
};

// Oldest stored first.
std::deque<Stored>& store() {
    // Finding a picture does not move it, so the one dropped first is the oldest stored, even if
    // it was used a moment ago.
    static std::deque<Stored> pictures;
    return pictures;
}

// The pointer leads into the store and is good only until the store next changes, so use it at
// once.
const Stored* find_stored(const std::string& key) {
    for (const Stored& s : store())
        if (s.key == key) return &s;
    return nullptr;
}

bool any_visible_pixel(const Image& image) {
    const std::vector<std::uint8_t>& px = image.pixels();
    // Pixels are four bytes with alpha last, so the alphas sit at 3, 7, 11 and so on.
    for (std::size_t i = 3; i < px.size(); i += 4)
        if (px[i] != 0) return true;
    return false;
}

TruckViewMaker& truck_maker() {
    static TruckViewMaker maker;
    return maker;
}

// The pilot record the truck preview dresses itself from.
Record truck_pilot(const CarSelection& look) {
    Record pilot{{"vehicle", look.vehicle}, {"paint", look.paint}, {"number", look.number}, {"livery", look.livery},
                 {"sticker", look.sticker}, {"marking", look.marking}};
    if (!look.paint_color.empty()) pilot["paint_color"] = look.paint_color;
    return pilot;
}

}  // namespace

// JSON quoting keeps neighbouring fields apart: vehicle "ab" with paint "c" differs from "a" with
// "bc". A new field that changes the picture must be added here, or two looks would share one
// portrait.
std::string PortraitCache::key_of(const CarSelection& l, int width, int height, PortraitKind kind) {
    Record key = Record::array();
    key.push_back(kind.truck);
    key.push_back(kind.focus_vehicle);
    key.push_back(l.vehicle);
    key.push_back(l.paint);
    key.push_back(l.paint_color);
    key.push_back(l.number);
    key.push_back(l.livery);
    key.push_back(l.sticker);
    key.push_back(l.marking);
    Record size = Record::array();
    size.push_back(width);
    size.push_back(height);
    key.push_back(std::move(size));
    return records::to_json(key);
}

bool PortraitCache::holds(const CarSelection& look, int width, int height, PortraitKind kind) {
    return find_stored(key_of(look, width, height, kind)) != nullptr;
}

void PortraitCache::install_truck_views(TruckViewMaker maker) { truck_maker() = std::move(maker); }

std::size_t PortraitCache::stored() { return store().size(); }

// Only the store's own references go; a caller still holding a picture keeps it.
void PortraitCache::clear_store() { store().clear(); }

PortraitCache::~PortraitCache() {
    // The views go with this node: their textures must not keep pointing at freed targets.
    for (Job& job : jobs_) job.texture->show_nothing();
}

Node* PortraitCache::view(const CarSelection& look, int width, int height, PortraitKind kind) const {
    const std::string key = key_of(look, width, height, kind);
    for (const Job& job : jobs_)
        if (job.key == key) return job.view.get();
    return nullptr;
}

TextureRef PortraitCache::portrait(const CarSelection& look, int width, int height, PortraitKind kind) {
    // Clamped before the key is made, so a request for 0 × 0 and one for 1 × 1 share a portrait.
    width = std::max(1, width);
    height = std::max(1, height);
    const std::string key = key_of(look, width, height, kind);
    if (const Stored* s = find_stored(key)) return s->picture;
    // A second request during the render gets the same texture instead of starting another view.
    for (const Job& job : jobs_)
        if (job.key == key) return job.texture;
    ++builds_;
    Job job;
    job.key = key;
    job.look = look;
    job.kind = kind;
    job.width = width;
    job.height = height;
    job.texture = std::make_shared<PortraitTexture>(width, height);
    jobs_.push_back(std::move(job));
    // Renders start from the tree's frames (the cache may not be in the tree yet).
    set_process_mode(ProcessMode::Always);
    // `process` switches itself off when no job is left, so each new job must switch it on again.
    set_process(true);
    return jobs_.back().texture;
}

bool PortraitCache::start(Job& job) {
    job.started = true;
    // Nothing makes pictures here: no view is built and the portrait stays empty.
    if (!tree() || !tree()->draws_pictures()) return false;
    const bool square = job.width == job.height;
    if (job.kind.truck) {
        if (!truck_maker()) return false;
        TruckView made = truck_maker()(truck_pilot(job.look), job.width, job.height);
        if (!made.control || !made.viewport) return false;
        Control* truck = add(std::move(made.control));
        // Off screen, out of every layout.
        truck->set_position(Vector2(-10000, -10000));
        job.view = truck;
        // The viewport is a plain pointer into the view's own tree, valid only as long as the
        // view; both are cleared together.
        job.viewport = made.viewport;
    } else {
        auto* car = emplace_child<CarPreview>("PortraitView" + std::to_string(builds_), job.width, job.height);
        car->hide();
        car->set_interactive(false);
        car->set_render_once(true);
        car->focus_vehicle = job.kind.focus_vehicle;
        car->show_podium = !job.kind.focus_vehicle;
        if (square) car->camera()->fov = SQUARE_FOV;
        car->show_car(job.look);
        job.view = car;
        job.viewport = car->viewport();
    }
    job.texture->show_view(job.viewport->texture()->render_target_id);
    return true;
}

void PortraitCache::give_up(Job& job) {
    job.texture->show_nothing();
    // A job that failed to start has no view to retire. Otherwise the view is freed later by the
    // queue, while the job lets go of it now.
    if (Node* view = job.view.get()) {
        view->set_name("RetiredPortraitView");
        view->queue_free();
    }
    job.view.reset();
    job.viewport = nullptr;
}

bool PortraitCache::advance(Job& job) {
    if (!job.started && !start(job)) {
        give_up(job);
        return true;
    }
    // The view is checked before the viewport is touched, since the viewport goes with it.
    if (!job.view || is_queued_for_deletion()) {
        give_up(job);
        return true;
    }
    if (!job.reading) {
        // A successful start falls through to here, so it counts as frame 1. With `SETTLE_FRAMES`
        // at 3, the read-back is requested on the third call and collected on the fourth at the
        // earliest.
        if (++job.frames < SETTLE_FRAMES) return false;
        job.reading = true;
        job.mark = job.viewport->render_count();
        if (auto* car = dynamic_cast<CarPreview*>(job.view.get())) car->redraw();
        job.viewport->request_read_back();
        return false;
    }
    // The count was noted before the redraw was asked for, so only a later render can pass this
    // test.
    if (job.viewport->render_count() <= job.mark) return false;
    std::optional<Image> image = job.viewport->take_read_back();
    if (!image || image->empty() || !any_visible_pixel(*image)) {
        give_up(job);
        return true;
    }
    // Room is made before the push: with 32 stored, one is dropped and the new one brings the
    // count back to 32.
    std::deque<Stored>& pictures = store();
    while (pictures.size() >= CAPACITY) pictures.pop_front();
    job.texture->become(std::move(*image));
    pictures.push_back({job.key, job.texture});
    job.view->set_name("RetiredPortraitView");
    job.view->queue_free();
    job.view.reset();
    job.viewport = nullptr;
    return true;
}

void PortraitCache::process(double) {
    // By index: a finished job is erased in place.
    for (std::size_t i = 0; i < jobs_.size();) {
        // With jobs A, B and C, finishing B at index 1 moves C to index 1, so the index stays put
        // and C is not skipped this frame.
        if (advance(jobs_[i])) jobs_.erase(jobs_.begin() + static_cast<std::ptrdiff_t>(i));
        else ++i;
    }
    if (jobs_.empty()) set_process(false);
}

}  // namespace velkstra::game
