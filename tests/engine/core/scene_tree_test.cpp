#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/clock.hpp"
#include "engine/core/node3d.hpp"
#include "engine/core/scene_tree.hpp"

using namespace velkstra;

namespace {

// Records the callbacks it receives into a shared journal.
class Probe : public Node {
public:
    Probe(std::string name, std::vector<std::string>* journal) : Node(std::move(name)), journal_(journal) {}
    ~Probe() override { journal_->push_back("~" + name()); }
    int physics_steps = 0;
    int frames = 0;

protected:
    void enter_tree() override { journal_->push_back("enter " + name()); }
    void ready() override { journal_->push_back("ready " + name()); }
    void exit_tree() override { journal_->push_back("exit " + name()); }
    void process(double) override { ++frames; journal_->push_back("process " + name()); }
    void physics_process(double) override { ++physics_steps; journal_->push_back("physics " + name()); }

private:
    std::vector<std::string>* journal_;
};

}  // namespace

TEST(SceneTree, EnterIsTopDownReadyIsBottomUpAndExitRunsBeforeDestruction) {
    std::vector<std::string> j;
    {
        SceneTree tree;
        auto parent = std::make_unique<Probe>("p", &j);
        parent->emplace_child<Probe>("c", &j);
        tree.set_current_scene_now(std::move(parent));
        EXPECT_EQ(j, (std::vector<std::string>{"enter p", "enter c", "ready c", "ready p"}));
        j.clear();
    }
    EXPECT_EQ(j, (std::vector<std::string>{"exit c", "exit p", "~p", "~c"}));
}

TEST(SceneTree, FixedStepCountFollowsTheFakeClock) {
    std::vector<std::string> j;  // outlives the tree: destructors write to it
    SceneTree tree;
    auto* probe = tree.set_current_scene_now(std::make_unique<Probe>("p", &j));
    auto* p = static_cast<Probe*>(probe);
    p->set_physics_process(true);
    p->set_process(true);
    struct Frame { double delta; int total_steps; };
    // 1/60 s steps accumulate across frames; a 1 s stall is capped at 8 steps and dropped.
    const Frame frames[] = {{0.010, 0}, {0.010, 1}, {1.0 / 60.0, 2}, {0.05, 5}, {1.0, 13}, {1.0 / 60.0, 14}};
    for (const Frame& f : frames) {
        tree.iteration(f.delta);
        EXPECT_EQ(p->physics_steps, f.total_steps) << "after a frame of " << f.delta;
    }
    EXPECT_EQ(p->frames, 6);
    tree.step_physics(10);
    EXPECT_EQ(p->physics_steps, 24);
}

namespace {

// Costs the fake clock a fixed time in each of its callbacks.
class Costly : public Node {
public:
    Costly(clock::FakeClock& clock, double frame_seconds, double physics_seconds)
        : Node("costly"), clock_(clock), frame_(frame_seconds), physics_(physics_seconds) {
        set_process(true);
        set_physics_process(true);
    }

protected:
    void process(double) override { clock_.advance_seconds(frame_); }
    void physics_process(double) override { clock_.advance_seconds(physics_); }

private:
    clock::FakeClock& clock_;
    double frame_, physics_;
};

// The physics world's share of a step.
struct CostlyService : TreeService {
    explicit CostlyService(SceneTree&) {}
    clock::FakeClock* clock = nullptr;
    double seconds = 0.0;
    void physics_step(double) override {
        if (clock) clock->advance_seconds(seconds);
    }
};

}  // namespace

TEST(SceneTree, MeasuresTheLastFixedStepAloneNodesAndServicesTogether) {
    clock::FakeClock fake;
    SceneTree tree;
    EXPECT_EQ(tree.last_physics_step_seconds(), 0.0) << "no step has run yet";
    tree.set_current_scene_now(std::make_unique<Costly>(fake, 0.020, 0.003));
    CostlyService& world = tree.service<CostlyService>();
    world.clock = &fake;
    world.seconds = 0.001;
    // The frame's own 20 ms are not the step's: only its nodes' 3 ms and the world's 1 ms.
    tree.iteration(1.0 / 60.0);
    EXPECT_NEAR(tree.last_physics_step_seconds(), 0.004, 1e-9);
    // One step's figure, not the frame's sum: two steps in one frame still read 3 ms.
    world.seconds = 0.0;
    tree.iteration(2.0 / 60.0);
    EXPECT_NEAR(tree.last_physics_step_seconds(), 0.003, 1e-9);
}

TEST(SceneTree, PriorityThenTreeOrder) {
    std::vector<std::string> j;  // outlives the tree: destructors write to it
    SceneTree tree;
    auto* root = tree.set_current_scene_now(std::make_unique<Node>("scene"));
    auto* a = root->emplace_child<Probe>("a", &j);
    auto* b = root->emplace_child<Probe>("b", &j);
    auto* c = root->emplace_child<Probe>("c", &j);
    for (Probe* p : {a, b, c}) p->set_physics_process(true);
    c->set_physics_process_priority(-1);
    j.clear();
    tree.step_physics(1);
    EXPECT_EQ(j, (std::vector<std::string>{"physics c", "physics a", "physics b"}));
}

TEST(SceneTree, QueueFreeWaitsForTheEndOfTheFrameEvenInsideASignal) {
    std::vector<std::string> j;  // outlives the tree: destructors write to it
    SceneTree tree;
    auto* root = tree.set_current_scene_now(std::make_unique<Node>("scene"));
    auto* victim = root->emplace_child<Probe>("victim", &j);
    Signal<int> hit;
    Handle<Probe> handle(victim);
    int calls = 0;
    hit.connect(victim, [&](int) {
        ++calls;
        victim->queue_free();
        victim->queue_free();  // twice is harmless
        EXPECT_NE(handle.get(), nullptr) << "freed inside its own signal";
    });
    hit.emit(1);
    EXPECT_NE(handle.get(), nullptr);
    tree.iteration(0.0);
    EXPECT_EQ(handle.get(), nullptr);
    hit.emit(2);  // the receiver is gone: the connection died with it
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(hit.connection_count(), 0u);
}

TEST(Signal, ConnectionsDieWithReceiversAndEmissionToleratesChanges) {
    Signal<int> s;
    int unowned = 0, owned = 0, once = 0;
    auto receiver = std::make_unique<Node>("r");
    s.connect([&](int v) { unowned += v; });
    s.connect(receiver.get(), [&](int v) { owned += v; });
    s.connect(receiver.get(), [&](int) { ++once; }, true);
    ConnectionId self = 0;
    self = s.connect([&](int) { s.disconnect(self); });  // disconnects itself while emitting
    s.emit(2);
    s.emit(3);
    EXPECT_EQ(unowned, 5);
    EXPECT_EQ(owned, 5);
    EXPECT_EQ(once, 1);
    receiver.reset();
    s.emit(4);
    EXPECT_EQ(owned, 5);
    EXPECT_EQ(unowned, 9);
}

// A slot may tear down what the emission walks: the signal's owner (freed from inside its own
// signal), a later slot's receiver, later connections, the whole list. What was torn down is not
// called afterwards, and the emission touches no storage of a dead signal (the sanitizer pass
// reports it if it does).
TEST(Signal, SlotsMayDestroyTheOwnerOrOtherSlotsDuringEmit) {
    struct Owner {
        Signal<int> fired;
    };
    struct World {
        std::unique_ptr<Owner> owner = std::make_unique<Owner>();
        std::unique_ptr<Node> receiver = std::make_unique<Node>("receiver");
        ConnectionId later = 0;
    };
    const struct {
        const char* what;
        std::function<void(World&)> act;
        int first_after_two;  // calls of the acting slot after a second emission (if the owner lives)
    } cases[] = {
        {"frees the signal's owner", [](World& w) { w.owner.reset(); }, 1},
        {"disconnects the later slot", [](World& w) { w.owner->fired.disconnect(w.later); }, 2},
        {"frees the later slot's receiver", [](World& w) { w.receiver.reset(); }, 2},
        {"clears the signal", [](World& w) { w.owner->fired.clear(); }, 1},
        {"replaces the signal", [](World& w) { w.owner->fired = Signal<int>(); }, 1},
    };
    for (const auto& c : cases) {
        World w;
        int first = 0, later = 0;
        w.owner->fired.connect([&](int) {
            ++first;
            c.act(w);
        });
        w.later = w.owner->fired.connect(w.receiver.get(), [&](int) { ++later; });
        w.owner->fired.emit(1);
        EXPECT_EQ(first, 1) << c.what;
        EXPECT_EQ(later, 0) << c.what << ": a torn-down slot was called";
        if (!w.owner) continue;
        w.owner->fired.emit(2);
        EXPECT_EQ(first, c.first_after_two) << c.what;
        EXPECT_EQ(later, 0) << c.what;
    }
}

TEST(Signal, ACopyKeepsItsCallbacksWhenTheOriginalGoes) {
    int calls = 0;
    auto original = std::make_unique<Signal<>>();
    original->connect([&] { ++calls; });
    const Signal<> copy = *original;
    original.reset();
    Signal<> emitter = copy;
    emitter.emit();
    EXPECT_EQ(calls, 1);
}

TEST(SceneTree, DeferredCallsGroupsGlobalsAndSceneSwitch) {
    std::vector<std::string> j;  // outlives the tree: destructors write to it
    SceneTree tree;
    tree.add_global(std::make_unique<Node>("Language"));
    tree.set_current_scene_now(std::make_unique<Node>("first"));
    EXPECT_NE(tree.global("Language"), nullptr);
    EXPECT_EQ(tree.global("first"), nullptr);

    auto* n = tree.current_scene()->emplace_child<Node>("member");
    n->add_to_group("cars");
    int visits = 0;
    tree.call_group("cars", [&](Node*) { ++visits; });
    EXPECT_EQ(visits, 1);

    bool ran = false, skipped = true;
    tree.call_deferred([&] { ran = true; });
    tree.call_deferred(n, [&] { skipped = false; });
    n->queue_free();  // frees before the owner-bound call would run? No: calls run first.
    EXPECT_FALSE(ran);
    tree.change_scene(std::make_unique<Probe>("second", &j));
    EXPECT_EQ(tree.current_scene()->name(), "first");
    tree.iteration(0.0);
    EXPECT_TRUE(ran);
    EXPECT_FALSE(skipped);
    EXPECT_EQ(tree.current_scene()->name(), "second");
    EXPECT_TRUE(tree.nodes_in_group("cars").empty());
    EXPECT_NE(tree.global("Language"), nullptr);
}

TEST(SceneTree, PauseStopsPausableNodes) {
    std::vector<std::string> j;  // outlives the tree: destructors write to it
    SceneTree tree;
    auto* root = tree.set_current_scene_now(std::make_unique<Node>("scene"));
    auto* game = root->emplace_child<Probe>("game", &j);
    auto* menu = root->emplace_child<Probe>("menu", &j);
    game->set_physics_process(true);
    menu->set_physics_process(true);
    menu->set_process_mode(ProcessMode::Always);
    tree.set_paused(true);
    tree.step_physics(3);
    EXPECT_EQ(game->physics_steps, 0);
    EXPECT_EQ(menu->physics_steps, 3);
}

TEST(Node3D, GlobalTransformFollowsAncestorsThroughPlainNodes) {
    SceneTree tree;
    auto* root = tree.set_current_scene_now(std::make_unique<Node3D>("world"));
    auto* world = static_cast<Node3D*>(root);
    auto* plain = world->emplace_child<Node>("group");
    auto* leaf = plain->emplace_child<Node3D>("leaf");
    leaf->set_position({1, 0, 0});
    world->set_transform(Transform3D(Basis(Vector3::up(), static_cast<float>(M_PI / 2)), {0, 5, 0}));
    EXPECT_TRUE(leaf->global_position().is_equal_approx({0, 5, -1}, 1e-5f));
    leaf->set_global_position({10, 0, 0});
    EXPECT_TRUE(leaf->global_position().is_equal_approx({10, 0, 0}, 1e-5f));
    leaf->set_top_level(true);
    world->set_position({100, 0, 0});
    EXPECT_TRUE(leaf->global_position().is_equal_approx({10, 0, 0}, 1e-5f));
    EXPECT_EQ(world->get_node("group/leaf"), leaf);
    EXPECT_EQ(leaf->get_node("../.."), world);
    EXPECT_EQ(world->find_child("leaf"), leaf);
}

namespace {

// Notes each move it is told of, by name, into a shared journal.
class MoveProbe : public Node3D {
public:
    MoveProbe(std::string name, std::vector<std::string>* journal) : Node3D(std::move(name)), journal_(journal) {}

protected:
    void global_transform_changed() override { journal_->push_back(name()); }

private:
    std::vector<std::string>* journal_;
};

}  // namespace

TEST(Node3D, AMovedNodeTellsItsSubtreeInOneOrderAndFollowsChangesOfShape) {
    SceneTree tree;
    auto* mover = static_cast<Node3D*>(tree.set_current_scene_now(std::make_unique<Node3D>("mover")));
    std::vector<std::string> told;
    auto* a = mover->emplace_child<MoveProbe>("a", &told);
    auto* a1 = a->emplace_child<MoveProbe>("a1", &told);
    auto* group = mover->emplace_child<Node>("group");
    auto* b = group->emplace_child<MoveProbe>("b", &told);
    auto* c = mover->emplace_child<MoveProbe>("c", &told);
    c->emplace_child<MoveProbe>("c1", &told);
    const auto move_to = [&](float x) {
        told.clear();
        mover->set_position({x, 0, 0});
        return told;
    };
    // The first moves walk the tree, later ones read the kept order: both say the same.
    const std::vector<std::string> walk_order{"c", "c1", "b", "a", "a1"};
    for (float x : {1.0f, 2.0f, 3.0f, 4.0f}) EXPECT_EQ(move_to(x), walk_order) << x;

    c->set_top_level(true);
    EXPECT_EQ(move_to(5.0f), (std::vector<std::string>{"b", "a", "a1"}));
    EXPECT_TRUE(c->global_position().is_equal_approx({4, 0, 0}, 1e-5f));

    auto* d = a1->emplace_child<MoveProbe>("d", &told);
    d->set_position({0, 1, 0});
    EXPECT_EQ(move_to(6.0f), (std::vector<std::string>{"b", "a", "a1", "d"}));
    EXPECT_TRUE(d->global_position().is_equal_approx({6, 1, 0}, 1e-5f));

    const auto gone = group->remove_child(b);
    c->set_top_level(false);  // keeps its place: 4 while the mover stands at 6
    EXPECT_EQ(move_to(7.0f), (std::vector<std::string>{"c", "c1", "a", "a1", "d"}));
    EXPECT_TRUE(c->global_position().is_equal_approx({5, 0, 0}, 1e-5f));
    EXPECT_TRUE(d->global_position().is_equal_approx({7, 1, 0}, 1e-5f));
}

// A value kept for a node's global version must be the node's transform while the version holds,
// and every change that moves the node must give a new version, whichever node was moved.
TEST(Node3D, GlobalVersionHoldsExactlyWhileTheGlobalTransformDoes) {
    SceneTree tree;
    auto* world = static_cast<Node3D*>(tree.set_current_scene_now(std::make_unique<Node3D>("world")));
    auto* group = world->emplace_child<Node>("group");
    auto* car = group->emplace_child<Node3D>("car");
    auto* wheel = car->emplace_child<Node3D>("wheel");
    auto* other = world->emplace_child<Node3D>("other");
    wheel->set_position({1, 0, 0});

    struct Kept {
        std::uint64_t version;
        Transform3D transform;
    };
    const auto keep = [](const Node3D* n) { return Kept{n->global_version(), n->global_transform()}; };
    const auto same = [](const Transform3D& a, const Transform3D& b) {
        return a.origin == b.origin && a.basis.x() == b.basis.x() && a.basis.y() == b.basis.y() &&
               a.basis.z() == b.basis.z();
    };
    struct Step {
        const char* what;
        std::function<void()> change;
        bool moves_wheel;
    };
    const std::vector<Step> steps{
        {"the wheel itself", [&] { wheel->set_position({2, 0, 0}); }, true},
        {"its parent", [&] { car->set_position({0, 3, 0}); }, true},
        {"the root, through a plain node", [&] { world->rotate_y(0.5f); }, true},
        {"a node beside it", [&] { other->set_position({9, 9, 9}); }, false},
        {"set to the pose it has", [&] { wheel->set_global_transform(wheel->global_transform()); }, true},
        {"made top-level where it stands", [&] { wheel->set_top_level(true); }, true},
        {"its parent while it is top-level", [&] { car->set_position({5, 0, 0}); }, false},
        {"back under its parent", [&] { wheel->set_top_level(false); }, true},
        {"moved under another parent", [&] { other->add_child(car->remove_child(wheel)); }, true},
    };
    Kept kept = keep(wheel);
    EXPECT_NE(kept.version, 0u);
    for (const Step& step : steps) {
        step.change();
        const Kept now = keep(wheel);
        if (now.version == kept.version) {
            EXPECT_TRUE(same(now.transform, kept.transform)) << step.what;
        }
        EXPECT_EQ(now.version != kept.version, step.moves_wheel) << step.what;
        kept = now;
    }
    EXPECT_NE(car->global_version(), other->global_version()) << "two nodes never share a version";
}

namespace {

// An Object that is not its class's first base, so a cast has to move the pointer.
struct Tagged {
    virtual ~Tagged() = default;
    int tag = 7;
};
struct TaggedObject : Tagged, Object {};

}  // namespace

TEST(Handle, ResolvesToTheRightTypeOrNullWhateverWasAskedBefore) {
    TaggedObject tagged;
    Node3D spatial("spatial");
    Node plain("plain");
    // Asked in turns, so an answer kept for one type is never given for another.
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(Handle<TaggedObject>(tagged.instance_id()).get(), &tagged);
        EXPECT_EQ(Handle<Tagged>(tagged.instance_id()).get(), static_cast<Tagged*>(&tagged));
        EXPECT_EQ(Handle<Tagged>(tagged.instance_id()).get()->tag, 7);
        EXPECT_EQ(Handle<Node3D>(plain.instance_id()).get(), nullptr);
        EXPECT_EQ(Handle<Node3D>(spatial.instance_id()).get(), &spatial);
        EXPECT_EQ(Handle<Node>(spatial.instance_id()).get(), &spatial);
        EXPECT_EQ(Handle<Node3D>(tagged.instance_id()).get(), nullptr);
    }
    ObjectId gone;
    {
        Node3D brief("brief");
        gone = brief.instance_id();
        EXPECT_NE(Handle<Node3D>(gone).get(), nullptr);
    }
    EXPECT_EQ(Handle<Node3D>(gone).get(), nullptr);
}

TEST(Node, StructureVersionMovesForEveryAncestorOfAChangedSubtree) {
    Node root("root");
    auto* branch = root.emplace_child<Node>("branch");
    auto* other = root.emplace_child<Node>("other");
    auto* leaf = branch->emplace_child<Node>("leaf");
    auto* second = branch->emplace_child<Node>("second");
    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    const std::vector<Change> changes = {
        {"a grandchild added", [&] { leaf->emplace_child<Node>("deep"); }},
        {"children reordered", [&] { branch->move_child(second, 0); }},
        {"a child removed", [&] { (void)branch->remove_child(leaf); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        const auto before_root = root.structure_version(), before_branch = branch->structure_version();
        const auto before_other = other->structure_version();
        change.apply();
        EXPECT_NE(root.structure_version(), before_root);
        EXPECT_NE(branch->structure_version(), before_branch);
        EXPECT_EQ(other->structure_version(), before_other) << "a sibling's subtree did not change";
    }
}

TEST(Node, MetaVersionMovesOnlyWhenAWriteChangesTheStoredValue) {
    Node node;
    node.set_meta("speed", 1);
    struct Write {
        Record value;
        bool changes;
    };
    // An integer is not the float of the same number, nor is 0.0 its negative: both are stored.
    const std::vector<Write> writes = {{1, false}, {1.0, true}, {1.0, false}, {-0.0, true},
                                       {0.0, true}, {"fast", true}, {"fast", false}, {Record::array({1}), true}};
    for (const Write& w : writes) {
        SCOPED_TRACE(w.value.dump());
        const auto before = node.meta_version();
        node.set_meta("speed", w.value);
        EXPECT_EQ(node.meta_version() != before, w.changes);
        EXPECT_EQ(node.get_meta("speed").type(), w.value.type());
        if (w.value.is_number_float()) {
            EXPECT_EQ(std::signbit(node.get_meta("speed").get<double>()), std::signbit(w.value.get<double>()));
        }
    }
    const auto before = node.meta_version();
    node.remove_meta("missing");
    EXPECT_EQ(node.meta_version(), before);
    node.remove_meta("speed");
    EXPECT_NE(node.meta_version(), before);
    EXPECT_FALSE(node.has_meta("speed"));
}

TEST(Node, MetaKeysChangedSinceNamesOnlyTheKeysWrittenAfterTheVersion) {
    Node node;
    node.set_meta("grip", 1.0);
    node.set_meta("engine", 2.0);
    const std::size_t read[] = {Node::meta_key_hash("grip"), Node::meta_key_hash("engine")};
    // Keys are tracked from the first question on: that one cannot tell, so it answers yes.
    const auto untracked = node.meta_version();
    node.set_meta("impact", 1.0);
    EXPECT_TRUE(node.meta_keys_changed_since(untracked, read, 2));
    struct Write {
        const char* what;
        std::function<void()> apply;
        bool read_keys_changed;
    };
    const std::vector<Write> writes = {
        {"another key added", [&] { node.set_meta("draft", true); }, false},
        {"another key rewritten", [&] { node.set_meta("impact", 4.0); }, false},
        {"a read key rewritten with its value", [&] { node.set_meta("grip", 1.0); }, false},
        {"another key removed", [&] { node.remove_meta("impact"); }, false},
        {"a read key rewritten", [&] { node.set_meta("engine", 2.5); }, true},
        {"a read key removed", [&] { node.remove_meta("grip"); }, true},
        {"a read key added again", [&] { node.set_meta("grip", 1.0); }, true},
    };
    for (const Write& w : writes) {
        SCOPED_TRACE(w.what);
        const auto before = node.meta_version();
        w.apply();
        EXPECT_EQ(node.meta_keys_changed_since(before, read, 2), w.read_keys_changed);
        // Nothing changed since now; before the tracking began nothing is known.
        EXPECT_FALSE(node.meta_keys_changed_since(node.meta_version(), read, 2));
        EXPECT_TRUE(node.meta_keys_changed_since(untracked, read, 2));
    }
}

namespace {

// Runs a callback from its process step, then journals like a Probe.
class Actor : public Probe {
public:
    using Probe::Probe;
    std::function<void()> act;

protected:
    void process(double delta) override {
        Probe::process(delta);
        if (act) act();
    }
};

}  // namespace

// The processing order is kept between frames: a node destroyed, stopped or moved out by an
// earlier node within the same pass must not run (the kept order still names it), and the order
// found again next frame holds what the pass changed.
TEST(SceneTree, APassSkipsNodesAnEarlierNodeRemovedStoppedOrMoved) {
    std::vector<std::string> j;
    SceneTree tree;
    auto* root = tree.set_current_scene_now(std::make_unique<Node>("scene"));
    auto* a = root->emplace_child<Actor>("a", &j);
    auto* b = root->emplace_child<Probe>("b", &j);
    auto* c = root->emplace_child<Probe>("c", &j);
    auto* d = root->emplace_child<Probe>("d", &j);
    for (Node* n : std::initializer_list<Node*>{a, b, c, d}) n->set_process(true);
    tree.step_physics(1);  // the order is built and kept
    std::unique_ptr<Node> moved;
    a->act = [&] {
        root->remove_child(b);  // destroyed at once
        c->set_process(false);
        moved = root->remove_child(d);
        a->act = nullptr;
    };
    j.clear();
    tree.step_physics(1);
    EXPECT_EQ(j, (std::vector<std::string>{"process a", "exit b", "~b", "exit d"}));
    root->add_child(std::move(moved));
    j.clear();
    tree.step_physics(1);
    EXPECT_EQ(j, (std::vector<std::string>{"process a", "process d"}));
}
