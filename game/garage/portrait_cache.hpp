// Vehicle portraits for menus and results: a dressed car (or the Fugitif truck) drawn once
// off-screen, read back as a picture, and its 3D view freed. The pictures live in one store
// shared by the whole process, at most CAPACITY of them, keyed by the whole look, the kind and
// the size; the oldest stored gives way to a new one. A look already stored answers its picture
// at once and draws nothing.
//
// `portrait()` answers a texture at once: while the picture is being made it shows the
// off-screen view's target, and when the read-back arrives the same texture becomes the picture,
// so callers set it once. A read-back with no visible pixel (or none at all) is not stored: the
// texture shows nothing and the next request draws again. Where nothing makes pictures (no
// renderer, the null backend) no view is built and the texture stays empty.
//
// The cache node hosts the renders in flight and must sit in the tree for them to start; freeing
// it abandons them (their textures stay empty), never the stored pictures.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/object.hpp"
#include "engine/render/texture.hpp"
#include "game/garage/garage_selection.hpp"

namespace velkstra {
class Control;
class SubViewport;
}

namespace velkstra::game {

struct PortraitKind {
    // The Fugitif truck and trailer in the look instead of a car.
    bool truck = false;
    // The car alone, framed by its outline, without the podium (a cut-out).
    bool focus_vehicle = true;
};

// The truck's off-screen view, made by the layer that draws trucks: a control holding a viewport
// of `width` by `height` pixels with a transparent background, dressed in `pilot`'s look.
struct TruckView {
    std::unique_ptr<Control> control;
    SubViewport* viewport = nullptr;
};
using TruckViewMaker = std::function<TruckView(const Record& pilot, int width, int height)>;

class PortraitCache : public Node {
public:
    // Without a maker installed, truck portraits stay empty.
    static void install_truck_views(TruckViewMaker maker);

    static constexpr std::size_t CAPACITY = 32;
    // Frames a new view settles before the frame that is read back.
    static constexpr int SETTLE_FRAMES = 3;
    // A square portrait is framed wider.
    static constexpr float SQUARE_FOV = 36.0f;

    explicit PortraitCache(std::string name = "PortraitCache") : Node(std::move(name)) {}
    ~PortraitCache() override;

    TextureRef portrait(const CarSelection& look, int width = 256, int height = 256, PortraitKind kind = {});
    // Portraits asked for that were neither stored nor in flight.
    int builds() const { return builds_; }
    std::size_t in_flight() const { return jobs_.size(); }
    // The look's picture is stored (process-wide).
    static bool holds(const CarSelection& look, int width = 256, int height = 256, PortraitKind kind = {});
    static std::size_t stored();
    // The stored pictures are dropped (tests; the game never clears the store).
    static void clear_store();
    // The off-screen view of a render in flight (tests), or null.
    Node* view(const CarSelection& look, int width = 256, int height = 256, PortraitKind kind = {}) const;
    // The cache key: the compact JSON array [truck, focus_vehicle, vehicle, paint, paint_color,
    // number, livery, sticker, marking, [width, height]].
    static std::string key_of(const CarSelection& look, int width, int height, PortraitKind kind);

protected:
    void process(double delta) override;

private:
    class PortraitTexture;
    struct Job {
        std::string key;
        CarSelection look;
        PortraitKind kind;
        int width = 0, height = 0;
        std::shared_ptr<PortraitTexture> texture;
        Handle<Node> view;
        SubViewport* viewport = nullptr;
        bool started = false;
        int frames = 0;
        bool reading = false;
        std::uint64_t mark = 0;
    };
    bool start(Job& job);
    // True when the job is over (picture stored, or given up).
    bool advance(Job& job);
    void give_up(Job& job);

    std::vector<Job> jobs_;
    int builds_ = 0;
};

}  // namespace velkstra::game
