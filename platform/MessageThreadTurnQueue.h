#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace nolk::platform
{

// Jobs for the message thread that take turns with the window instead of going ahead of it.
//
// The framework's loop on this OS polls its descriptors (the display connection, its own message
// queue) and serves each ready one; serving the message queue means running messages until the
// queue is empty, messages posted meanwhile included. Jobs posted as messages back to back, as
// tool calls of several agents are, keep that queue from ever emptying, and the window's input
// waits for as long as they keep coming. This queue is a descriptor of its own in that loop: it
// hands the message queue one job at a time and the next only once that one has run and the loop
// has polled again, so the window's input events and its timers and paints are served between any
// two jobs. Jobs run one at a time, in the order they were posted.
//
// Create and destroy it on the message thread (or before the loop runs).
class MessageThreadTurnQueue
{
public:
    using Job = std::function<void()>;

    MessageThreadTurnQueue();
    // Jobs still queued are posted as ordinary messages, in order, so each still runs once.
    ~MessageThreadTurnQueue();

    MessageThreadTurnQueue(const MessageThreadTurnQueue&) = delete;
    MessageThreadTurnQueue& operator=(const MessageThreadTurnQueue&) = delete;

    // Any thread. False, and the job dropped, when no message loop could run it.
    bool post(Job job);

    // Jobs posted and not yet begun.
    std::size_t waitingJobs() const;

private:
    struct State;
    static void handOverNextJob(const std::shared_ptr<State>& state);

    std::shared_ptr<State> state;
};

} // namespace nolk::platform
