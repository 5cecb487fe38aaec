// DrawnSurfaceEffects: what the wheels throw up and leave behind. A continuous spray of dust, earth,
// sand, gravel, regolith, snow or ice behind each car on loose ground, a one-shot burst when a
// car lands or takes off, tyre marks on loose ground in a ring of 720, and the impact sparks.
//
// Pure presentation: it reads the cars and the ground and changes nothing the simulation uses.
// Bounded: at most 240 particles (160 compact) across all cars and 40 (28) per car, four rays
// per car at most 30 times a second and none beyond 85 m from the camera, marks written in place.
// Built only where someone sees the round (the server and a headless run make none); until it
// enters a tree every call returns. It is the round's SurfaceEffects node (world/surface_effects),
// which a mirror whose cars are frozen steps with the motion it was sent.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>

#include "engine/core/node3d.hpp"
#include "engine/core/object.hpp"
#include "engine/math/color.hpp"
#include "engine/render/mesh.hpp"
#include "game/world/surface_effects.hpp"
#include "game/world/surface_feedback.hpp"
#include "game/world_view/impact_feedback.hpp"

namespace velkstra {
class Camera3D;
class CPUParticles3D;
class MultiMesh;
class MultiMeshInstance3D;
class RigidBody3D;
}  // namespace velkstra

namespace velkstra::game {

class DrawnSurfaceEffects : public SurfaceEffects {
public:
    static constexpr int MAX_MARKS = 720;
    static constexpr int PARTICLE_BUDGET = 240;
    static constexpr int COMPACT_BUDGET = 160;
    static constexpr double SAMPLE_INTERVAL = 1.0 / 30.0;

    struct Sample {
        Vector3 position, normal;
        bool rear = false;
        int side = -1;
        std::string material;
    };
    struct Anchor {
        Vector3 at, normal;
        std::string material;
    };

    explicit DrawnSurfaceEffects(std::string name = "SurfaceEffects");

    // The camera distances are measured from; none: every car counts as near.
    Handle<Camera3D> camera;
    // The cars' impact cues for the sparks: by default a car body's own cue; none: no sparks.
    ImpactCueSource impact_cues;

    void configure(const GameScene& scene, bool compact = false);
    void step(const GameScene& scene, double delta, const MotionSource& motion_of = {}) override;
    void set_paused(bool paused);
    void clear_marks();
    void stop_emitting();
    void erase_tracks(ObjectId car);

    // Lays the mark from the car's last anchor on that side to the new hit (used by `step`).
    void draw_track(ObjectId car, const Sample& hit);

    bool compact_dust() const { return compact_; }
    bool paused() const { return paused_; }
    int mark_count() const { return mark_count_; }
    int mark_cursor() const { return cursor_; }
    const MultiMesh* marks() const;
    ImpactFeedback* impacts() const { return impacts_; }
    CPUParticles3D* spray_of(ObjectId car) const;
    CPUParticles3D* burst_of(ObjectId car) const;
    const surface_feedback::History* history_of(ObjectId car) const;
    bool built() const { return built_; }

protected:
    void enter_tree() override;

private:
    struct Car {
        CPUParticles3D* spray = nullptr;
        CPUParticles3D* burst = nullptr;
        std::string spray_tint, burst_tint;
        surface_feedback::History history;
        long long reset_epoch = 0;
        bool has_contact = false;
        Vector3 contact_point, contact_normal;
    };

    void build_resources();
    CPUParticles3D* make_emitter(int amount, bool burst);
    void tint(CPUParticles3D* emitter, std::string& tinted, const std::string& material, bool burst);
    std::vector<Sample> sample_contacts(const GameScene& scene, RigidBody3D& car, const std::vector<ObjectId>& excluded) const;
    void quiet(ObjectId id, Car& car);
    void write_mark(const Transform3D& t, const Color& c);

    bool built_ = false;
    bool compact_ = false;
    bool paused_ = false;
    std::map<std::uint64_t, Car> cars_;
    std::map<std::pair<std::uint64_t, int>, Anchor> last_marks_;
    MultiMeshInstance3D* mark_node_ = nullptr;
    int cursor_ = 0;
    int mark_count_ = 0;
    double sample_timer_ = 0;
    double mark_timer_ = 0;
    ImpactFeedback* impacts_ = nullptr;
    MeshRef puff_, crystal_;
};

}  // namespace velkstra::game
