// The render-ahead worker alone, over a graph that writes numbered frames: the worker fills the
// FIFO, the device callback drains it frame for frame, a callback short of frames renders its
// block directly while the graph is free, and whatever needs an immediate answer sends the
// callback back to rendering directly. The worker's steps run on the test's thread.
#include "audio/engine/RenderAheadWorker.h"

#include "audio/engine/AudioEngineHealth.h"
#include "audio/engine/AudioRenderGate.h"
#include "tests/support/RenderAheadWorkerTestAccess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace nolk::audio
{
namespace
{

constexpr int aheadBlock = 256;
constexpr int callbackBlock = 64;

using WorkerAnswer = RenderAheadWorker::Answer;
using WorkerStep = RenderAheadWorker::Step;

// Frame n of everything it renders is n + 1 (on both channels), counted over all its renders.
class NumberingGraph final : public RenderAheadGraph
{
public:
    bool mayPlay { true };
    bool mayRender { true };
    std::function<void()> whileRendering;
    int framesRendered { 0 };

    bool canPlayAhead(int, int) const override { return mayPlay; }
    bool canRenderAhead(int) const override { return mayRender; }
    void renderBlockAhead(juce::AudioBuffer<float>& block, int blockSize) override
    {
        for (int frame = 0; frame < blockSize; ++frame)
            for (int channel = 0; channel < block.getNumChannels(); ++channel)
                block.setSample(channel, frame, static_cast<float>(framesRendered + frame + 1));
        framesRendered += blockSize;
        if (whileRendering)
            whileRendering();
    }
};

// A worker in render-ahead mode for a device of 64-frame blocks, rendering 256 frames ahead.
class RenderAheadRig
{
public:
    RenderAheadRig()
    {
        gate.setDeviceBlockSize(callbackBlock);
        worker.setProcessBlockSize(aheadBlock, [this] { ++sizeChanges; });
        worker.prepare(2);
        worker.start();
    }

    // One device block into the output; the answer. A block to render directly is rendered (the
    // pipeline then tells the worker).
    WorkerAnswer callback(bool inputsWanted = false)
    {
        output.clear();
        const auto answer = worker.answerCallback(inputsWanted, output, callbackBlock);
        if (answer == WorkerAnswer::direct)
            worker.directBlockRendered();
        return answer;
    }

    // The callback engaged and the worker ahead: it caught up one device block at a time until
    // two were ready, then rendered a whole block.
    void engageWithABlockReady()
    {
        // Engaging with nothing rendered yet: the block is rendered directly, and the worker
        // goes on after it.
        ASSERT_EQ(callback(), WorkerAnswer::direct);
        ASSERT_TRUE(worker.isEngaged());
        for (int step = 0; step < 3; ++step)
            ASSERT_EQ(worker.runStep(), WorkerStep::rendered) << "step " << step;
        ASSERT_EQ(worker.readyFrames(), readyWhenAhead);
    }

    static constexpr int readyWhenAhead = 2 * callbackBlock + aheadBlock;

    float firstFrame() const { return output.getSample(0, 0); }

    AudioRenderGate gate;
    AudioEngineHealth health;
    NumberingGraph graph;
    RenderAheadWorker worker { true, false, gate, health, graph };
    juce::AudioBuffer<float> output { 2, callbackBlock };
    int sizeChanges { 0 };
};

TEST(RenderAheadWorker, FillsTheFifoThatTheCallbackPlaysFrameForFrame)
{
    RenderAheadRig rig;
    EXPECT_EQ(rig.sizeChanges, 1);
    EXPECT_EQ(rig.worker.runStep(), WorkerStep::waiting) << "nothing renders before a callback engages";
    rig.engageWithABlockReady();
    EXPECT_EQ(rig.worker.runStep(), WorkerStep::ahead) << "one block ahead is enough";

    constexpr int readyBlocks = RenderAheadRig::readyWhenAhead / callbackBlock;
    for (int block = 0; block < readyBlocks; ++block)
    {
        SCOPED_TRACE(block);
        ASSERT_EQ(rig.callback(), WorkerAnswer::played);
        for (int frame = 0; frame < callbackBlock; ++frame)
        {
            const auto expected = static_cast<float>(block * callbackBlock + frame + 1);
            ASSERT_EQ(rig.output.getSample(0, frame), expected);
            ASSERT_EQ(rig.output.getSample(1, frame), expected);
        }
    }
    // Short of frames with the worker outside the graph: the block renders directly, no underrun.
    EXPECT_EQ(rig.callback(), WorkerAnswer::direct);
    EXPECT_TRUE(rig.worker.isEngaged());
    EXPECT_EQ(rig.health.diagnostics().renderAheadUnderruns.load(), 0u);

    // The worker goes on where the graph left off, catching up one device block.
    ASSERT_EQ(rig.worker.runStep(), WorkerStep::rendered);
    EXPECT_EQ(rig.worker.readyFrames(), callbackBlock);
    ASSERT_EQ(rig.callback(), WorkerAnswer::played);
    EXPECT_EQ(rig.firstFrame(), static_cast<float>(RenderAheadRig::readyWhenAhead + 1));

    // Short of frames while the worker is inside the graph: a silent underrun, the worker keeps
    // its permission, and its block is played next.
    RenderAheadWorkerTestAccess::setWorkerRendering(rig.worker, true);
    EXPECT_EQ(rig.callback(), WorkerAnswer::silence);
    EXPECT_EQ(rig.health.diagnostics().renderAheadUnderruns.load(), 1u);
    RenderAheadWorkerTestAccess::setWorkerRendering(rig.worker, false);
    ASSERT_EQ(rig.worker.runStep(), WorkerStep::rendered);
    ASSERT_EQ(rig.callback(), WorkerAnswer::played);
    EXPECT_EQ(rig.firstFrame(), static_cast<float>(RenderAheadRig::readyWhenAhead + callbackBlock + 1));
}

TEST(RenderAheadWorker, WhatNeedsAnImmediateAnswerSendsTheCallbackBackToRenderingDirectly)
{
    struct Case
    {
        const char* name;
        std::function<void(RenderAheadRig&)> change;
        bool inputsWanted;
        WorkerAnswer answer;
        bool fifoKept;
    };
    const Case cases[] = {
        { "nothing changed", [](RenderAheadRig&) {}, false, WorkerAnswer::played, true },
        { "the graph may not play ahead", [](RenderAheadRig& r) { r.graph.mayPlay = false; }, false, WorkerAnswer::direct,
          true },
        { "the routing takes the device inputs", [](RenderAheadRig&) {}, true, WorkerAnswer::direct, false },
        { "a live sound asked for a bypass", [](RenderAheadRig& r) { r.worker.requestLowLatencyBypass(); }, false,
          WorkerAnswer::direct, false },
        { "the graph is inside a worker render",
          [](RenderAheadRig& r) {
              r.graph.mayPlay = false;
              RenderAheadWorkerTestAccess::setWorkerRendering(r.worker, true);
          },
          false, WorkerAnswer::silence, true },
        { "what was rendered is stale", [](RenderAheadRig& r) { r.worker.requestFlush(); }, false, WorkerAnswer::silence,
          false },
        // Engaging again with nothing rendered: the block renders directly.
        { "the worker was withdrawn, as for a re-preparation", [](RenderAheadRig& r) { r.worker.withdraw(); }, false,
          WorkerAnswer::direct, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        RenderAheadRig rig;
        rig.engageWithABlockReady();
        c.change(rig);
        EXPECT_EQ(rig.callback(c.inputsWanted), c.answer);
        EXPECT_EQ(rig.worker.readyFrames() > 0, c.fifoKept);
        // A callback that goes back to rendering directly leaves the worker without permission
        // to render; one that engages again gives it back after its block.
        if (c.answer == WorkerAnswer::direct)
        {
            EXPECT_EQ(rig.worker.runStep(), rig.worker.isEngaged() ? WorkerStep::rendered : WorkerStep::waiting);
        }
    }
}

TEST(RenderAheadWorker, ABypassHoldsForItsBlocksAfterTheLastLiveSound)
{
    RenderAheadRig rig;
    rig.engageWithABlockReady();
    rig.worker.requestLowLatencyBypass();
    EXPECT_EQ(rig.worker.lowLatencyBypassBlocks(), RenderAheadWorker::lowLatencyBypassHoldBlocks);
    ASSERT_EQ(rig.callback(), WorkerAnswer::direct);
    rig.worker.noteDirectBlock(true); // still sounding: the hold starts over
    for (int block = 0; block < RenderAheadWorker::lowLatencyBypassHoldBlocks; ++block)
    {
        ASSERT_EQ(rig.callback(), WorkerAnswer::direct) << block;
        rig.worker.noteDirectBlock(false);
    }
    EXPECT_EQ(rig.worker.lowLatencyBypassBlocks(), 0);
    EXPECT_EQ(rig.callback(), WorkerAnswer::direct) << "engaging again starts from an empty FIFO";
    EXPECT_TRUE(rig.worker.isEngaged());
    ASSERT_EQ(rig.worker.runStep(), WorkerStep::rendered);
    EXPECT_EQ(rig.callback(), WorkerAnswer::played);
}

TEST(RenderAheadWorker, DropsABlockRenderedAcrossAFlushOrALossOfPermission)
{
    struct Case
    {
        const char* name;
        std::function<void(RenderAheadRig&)> whileRendering;
        WorkerStep step;
        int frames;
    };
    const Case cases[] = {
        // A first block catches up one device block.
        { "nothing happened", [](RenderAheadRig&) {}, WorkerStep::rendered, callbackBlock },
        { "a flush", [](RenderAheadRig& r) { r.worker.requestFlush(); }, WorkerStep::discarded, 0 },
        { "a withdrawal", [](RenderAheadRig& r) { r.worker.withdraw(); }, WorkerStep::discarded, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        RenderAheadRig rig;
        ASSERT_EQ(rig.callback(), WorkerAnswer::direct);
        rig.graph.whileRendering = [&] { c.whileRendering(rig); };
        EXPECT_EQ(rig.worker.runStep(), c.step);
        EXPECT_EQ(rig.worker.readyFrames(), c.frames);
    }

    // A graph that may not render keeps the worker waiting.
    RenderAheadRig rig;
    rig.graph.mayRender = false;
    ASSERT_EQ(rig.callback(), WorkerAnswer::direct);
    EXPECT_EQ(rig.worker.runStep(), WorkerStep::waiting);
    EXPECT_EQ(rig.graph.framesRendered, 0);
}

TEST(RenderAheadWorkerOutsideItsMode, NeverRendersAheadNorPlays)
{
    AudioRenderGate gate;
    gate.setDeviceBlockSize(callbackBlock);
    AudioEngineHealth health;
    NumberingGraph graph;
    RenderAheadWorker worker { false, false, gate, health, graph };
    int changes = 0;
    worker.setProcessBlockSize(aheadBlock, [&changes] { ++changes; });
    worker.prepare(2);
    EXPECT_EQ(worker.getProcessBlockSize(), 0);
    EXPECT_EQ(changes, 0);
    juce::AudioBuffer<float> output(2, callbackBlock);
    EXPECT_EQ(worker.answerCallback(false, output, callbackBlock), WorkerAnswer::direct);
    EXPECT_EQ(worker.runStep(), WorkerStep::waiting);
    EXPECT_EQ(graph.framesRendered, 0);
}

// A device's stop comes on a sound server's notice thread while a re-preparation stops and starts
// the worker on the message thread: every stop ends the thread it finds, however the two meet.
TEST(RenderAheadWorkerOnItsThread, StopsFromTwoThreadsAtOnceWithAStartBetweenAlwaysReturn)
{
    struct Rig
    {
        AudioRenderGate gate;
        AudioEngineHealth health;
        NumberingGraph graph;
        RenderAheadWorker worker { true, true, gate, health, graph };
        std::atomic<int> callersDone { 0 };
    };
    auto rig = std::make_unique<Rig>();
    rig->gate.setDeviceBlockSize(callbackBlock);
    rig->worker.setProcessBlockSize(aheadBlock, [] {});
    rig->worker.prepare(2);
    rig->worker.start();

    constexpr int rounds = 3000;
    auto* shared = rig.get();
    std::thread stopping([shared] {
        for (int round = 0; round < rounds; ++round)
            shared->worker.stop();
        ++shared->callersDone;
    });
    std::thread restarting([shared] {
        for (int round = 0; round < rounds; ++round)
        {
            shared->worker.stop();
            shared->worker.start();
        }
        shared->worker.stop();
        ++shared->callersDone;
    });
    // A stop that joins a thread whose stop request a start cleared waits for ever.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (rig->callersDone.load() < 2 && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (rig->callersDone.load() < 2)
    {
        // The stuck calls and the worker's thread keep the rig: it is left to them.
        stopping.detach();
        restarting.detach();
        (void) rig.release();
        FAIL() << "a stop never returned";
    }
    stopping.join();
    restarting.join();
}

} // namespace
} // namespace nolk::audio
