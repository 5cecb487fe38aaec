// MatchHost: the host of one online match on a server instance, the only authority of that
// match. The instance hands it the job it was given (already checked whole) and listens to
// `global_result` for the match's end: the final result of a complete match, or
// {"abandoned": true}. A host emits it at most once; the instance keeps the first anyway.
// Each mode's host lives in a file of its own and is registered with the instance by its mode
// id (ServerInstance::Hosts).
#pragma once

#include <string>

#include "engine/core/node.hpp"
#include "engine/core/record.hpp"
#include "engine/core/signal.hpp"

namespace velkstra::game {

struct WorkerJob;

class MatchHost : public Node {
public:
    explicit MatchHost(std::string name) : Node(std::move(name)) {}

    virtual void host_assignment(const WorkerJob& job) = 0;

    Signal<Record> global_result;
};

}  // namespace velkstra::game
