// RetiredObjects: what a match replaces (car bodies, world nodes, bot drivers, drive seats) is
// taken out at once and destroyed only after the current frame, outside any physics step, so no
// call still using an object (a bot's step, a physics step, a signal) ever sees it freed.
//
// The owner calls flush() at the start of its own fixed step and whenever the deferred call it
// asked for runs; a flush inside a physics step keeps everything for the next one.
#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace velkstra {
class Node;
class SceneTree;
}  // namespace velkstra

namespace velkstra::game {

class RetiredObjects {
public:
    // `owner` receives the deferred flush; it must outlive this object's queued call (a node
    // that owns the RetiredObjects does).
    explicit RetiredObjects(Node& owner) : owner_(owner) {}
    RetiredObjects(const RetiredObjects&) = delete;
    RetiredObjects& operator=(const RetiredObjects&) = delete;

    // Detaches `node` from its parent now; it is destroyed after the current frame.
    void retire(Node* node);
    // Keeps any owned object alive until after the current frame.
    template <class T>
    void keep(std::unique_ptr<T> object) {
        if (!object) return;
        kept_.push_back(std::shared_ptr<void>(std::move(object)));
        queue_flush();
    }
    void flush();

private:
    void queue_flush();

    Node& owner_;
    std::vector<std::unique_ptr<Node>> nodes_;
    std::vector<std::shared_ptr<void>> kept_;
    bool queued_ = false;
};

}  // namespace velkstra::game
