// Render-ahead as the facade gives it: the worker, its FIFO and the callback's choice live in
// RenderAheadWorker, the graph it renders is the block pipeline; the engine re-prepares the
// graph for a new block size away from every render (see AudioRenderGate).

#include "audio/engine/ExternalPluginInsertProcessor.h"
#include "audio/engine/PadAuditionEngine.h"

#include <chrono>

namespace nolk::audio
{

namespace
{
constexpr auto reprepareWaitSleep = std::chrono::milliseconds(1);
constexpr int reprepareWaitChecks = 1000; // of 1 ms each
} // namespace

bool PadAuditionEngine::audioCommandRequestsLowLatencyBypass(const AudioCommand& command) noexcept
{
    return commandNeedsDirectBlock(command);
}

// --- Message thread ------------------------------------------------------------------------

void PadAuditionEngine::setRenderAheadProcessBlockSize(int blockSize)
{
    // What was rendered ahead stays: it is the song's next frames at any block size, and a flush
    // here cost a silent block whenever the size followed a new device period.
    renderAhead.setProcessBlockSize(blockSize, [this] {
        resetAudioPerformanceDiagnostics();
        if (auto* host = externalPluginInsertProcessor())
            host->resetExternalPluginProcessMetrics();
    });
}

int PadAuditionEngine::getRenderAheadProcessBlockSize() const noexcept
{
    return renderAhead.getProcessBlockSize();
}

bool PadAuditionEngine::reprepareForProcessBlockSize()
{
    if (! renderAhead.isRenderAheadMode() || renderAhead.channels() <= 0 || renderGate.deviceBlockSize() <= 0
        || deviceFormat.sampleRate() <= 0.0)
        return false;

    renderGate.setReprepareInProgress(true);
    renderAhead.withdraw();
    requestRenderAheadFlush();
    renderAhead.stop();

    // A callback that counted itself before the flag was set finishes its block; every later
    // one sees the flag and answers with silence. Nothing is resized while one still runs.
    int checks = 0;
    while (renderGate.rendersInFlight() > 0 && checks++ < reprepareWaitChecks)
        std::this_thread::sleep_for(reprepareWaitSleep);
    const bool idle = renderGate.rendersInFlight() == 0;
    if (idle)
        blockPipeline.prepareGraph(renderAhead.channels(), renderGate.deviceBlockSize());

    renderAhead.start();
    renderGate.setReprepareInProgress(false);
    return idle;
}

void PadAuditionEngine::requestRenderAheadFlush()
{
    renderAhead.requestFlush();
}

void PadAuditionEngine::requestLowLatencyLiveBypass()
{
    renderAhead.requestLowLatencyBypass();
}

int PadAuditionEngine::renderAheadReadyFrames() const noexcept
{
    return renderAhead.readyFrames();
}

} // namespace nolk::audio
