/*
 * Offers the open project to MCP clients through an HTTP server and keeps what its tools work
 * with: the token, the discovery file, undo gestures, async jobs and a record of recent calls. The
 * constructor fills the tool registry, and each successful start puts a new server on it and
 * writes the port and token to the discovery file. The helpers further down check pads and the
 * model generation, open undo steps and build results. Shutdown goes in a fixed order: jobs first,
 * then the server, then the tools.
 */
#include "mcp/DesktopMcpService.h"

#include "mcp/McpBearerToken.h"
#include "mcp/McpDiscoveryFile.h"
#include "mcp/McpHttpServer.h"
#include "mcp/McpPadResult.h"
#include "mcp/McpProjectStateResult.h"
#include "mcp/McpToolArguments.h"
#include "mcp/ServerOptions.h"
#include "mcp/ToolError.h"
#include "platform/UserApplicationDataDirectory.h"
#include "runtime/ProjectSession.h"

#include <juce_events/juce_events.h>

namespace nolk::desktop
{
namespace
{
constexpr int firstPort = 55124;
constexpr int portAttempts = 16;

juce::String runningApplicationVersion()
{
    // Without a JUCE application object, the version is left empty.
    if (auto* application = juce::JUCEApplicationBase::getInstance())
        return application->getApplicationVersion();

    return {};
}
} // namespace

const char* const DesktopMcpService::instructions =
    "Nolk Studio is a groove-box style DAW: up to 8 groups of 16 pads, patterns edited as steps or piano-roll events, "
    "sequences, and a song timeline. Call nolk_get_project_state first. Every result includes modelGeneration; pass "
    "it back as expectedGeneration in mutating calls so a change is refused instead of racing an edit the user made "
    "in the UI. All mutations land in the user's undo history.";

// asyncJobs gets a function instead of a number, so it can read the generation of the moment it
// asks. The function refers to the session itself, which therefore has to outlive this service.
DesktopMcpService::DesktopMcpService(runtime::ProjectSession& sessionToUse, audio::PadAuditionEngine& engineToUse,
                                     Callbacks callbacksToUse, ToolRegistration extraTools)
    : session(sessionToUse),
      engine(engineToUse),
      callbacks(std::move(callbacksToUse)),
      discoveryFile(std::make_unique<mcp::McpDiscoveryFile>(
          platform::userApplicationDataDirectory().getChildFile("Nolk Studio").getChildFile("mcp-server.json"))),
      asyncJobs([&session = sessionToUse] { return static_cast<std::int32_t>(session.getModelGeneration()); })
{
    registerTools();

    if (extraTools)
        extraTools(registry);
}

DesktopMcpService::~DesktopMcpService()
{
    // Queued jobs never run; a running one is asked to stop and waited for. What it may still
    // have posted finds the weak reference cleared below and does nothing.
    if (analysisPool != nullptr)
        analysisPool->removeAllJobs(true, -1);
    // The server was built on the registry, so it has to be gone before the tools are popped
    // below.
    stop();
    masterReference.clear();

    // The tools go last first, the reverse of their registration.
    while (!registry.empty())
        registry.pop_back();
}

bool DesktopMcpService::start()
{
    if (isRunning())
        return true;

    // The token is made once and survives stop and start, so a client that knows it can come back.
    // Only restartWithNewToken replaces it.
    if (bearerToken.isEmpty())
        bearerToken = mcp::makeBearerToken();

    return startWithFreshServer();
}

void DesktopMcpService::stop()
{
    destroyServer();
    discoveryFile->remove();
}

bool DesktopMcpService::isRunning() const noexcept
{
    return server != nullptr && server->isRunning();
}

mcp::ServerOptions DesktopMcpService::makeServerOptions()
{
    mcp::ServerOptions options;
    options.token = bearerToken;
    options.port = firstPort;
    options.portAttempts = portAttempts;
    options.name = "nolk-studio";
    options.title = "Nolk Studio MCP";
    options.version = runningApplicationVersion();
    options.instructions = instructions;
    // The server is destroyed before the history it reports to.
    options.toolCallListener = [this](const juce::String& toolName, bool succeeded, const juce::String& errorMessage,
                                      std::int64_t durationMs) {
        recordToolCallForDiagnostics(toolName, succeeded, errorMessage, durationMs);
    };
    return options;
}

bool DesktopMcpService::startWithFreshServer()
{
    if (bearerToken.isEmpty())
        return false;

    // The options carry a copy of the token, so a changed token takes effect only through a new
    // server.
    destroyServer();
    server = std::make_unique<mcp::McpHttpServer>(registry, makeServerOptions());

    if (server->start())
    {
        writeDiscoveryFile();
        return true;
    }

    // A failed start leaves neither a server nor a discovery file, so no client is sent to a port
    // where nothing answers.
    server.reset();
    discoveryFile->remove();
    return false;
}

bool DesktopMcpService::restartWithNewToken()
{
    // Read before stop, which destroys the server and would make the answer false.
    const bool wasRunning = isRunning();

    stop();
    bearerToken = mcp::makeBearerToken();

    // A service that was not running only gets its new token, used by the next start, and reports
    // success. False means that a running service could not be started again.
    return wasRunning ? startWithFreshServer() : true;
}

// Works without a server as well: restarting a running service comes here twice, first through
// stop and then through startWithFreshServer.
void DesktopMcpService::destroyServer()
{
    if (server != nullptr)
        server->stop();

    server.reset();
}

juce::String DesktopMcpService::url() const
{
    return isRunning() ? mcp::mcpEndpointUrl(port()) : juce::String();
}

int DesktopMcpService::port() const noexcept
{
    // Asked of the server, since the port it bound need not be firstPort; 0 stands for no server.
    return server != nullptr ? server->boundPort() : 0;
}

juce::String DesktopMcpService::token() const
{
    return bearerToken;
}

void DesktopMcpService::writeDiscoveryFile() const
{
    if (isRunning())
        discoveryFile->write(port(), bearerToken);
}

const domain::PadTrackModel& DesktopMcpService::requirePad(std::int64_t groupIndex, std::int64_t padIndex) const
{
    return mcp::requirePad(session, groupIndex, padIndex);
}

void DesktopMcpService::requireFreshGeneration(const juce::var& arguments) const
{
    // Narrowed to 32 bits just as in the function given to asyncJobs, so both go by the same
    // number.
    mcp::requireFreshGeneration(arguments, static_cast<std::int32_t>(session.getModelGeneration()));
}

juce::String DesktopMcpService::createAsyncJob(const juce::String& operation, const juce::String& target)
{
    return asyncJobs.create(operation, target);
}

void DesktopMcpService::updateAsyncJob(const juce::String& id, const juce::String& status,
                                       const juce::String& message)
{
    asyncJobs.update(id, status, message);
}

juce::var DesktopMcpService::asyncJobResult(const juce::String& id) const
{
    return asyncJobs.result(id);
}

juce::var DesktopMcpService::asyncJobStartedResult(const juce::String& id) const
{
    return asyncJobs.startedResult(id);
}

// The gesture is opened first, so if that throws, no job is left behind. Marking the job then
// makes beginProjectEdit and beginSequencerEdit refuse while it holds the gesture. The caller gets
// both the id and the gesture.
DesktopMcpService::StartedAsyncJob DesktopMcpService::beginAsyncJob(const juce::String& stepName,
                                                                    const juce::String& operation,
                                                                    const juce::String& target)
{
    auto gesture = McpUndoGesture::beginProjectForAsyncJob(callbacks, stepName);
    auto jobId = createAsyncJob(operation, target);
    asyncJobs.markHoldsProjectGesture(jobId);
    return { jobId, gesture };
}

McpUndoGesture DesktopMcpService::beginProjectEdit(const juce::String& stepName) const
{
    // The job's gesture is open until its completion; an edit now would land in the job's step
    // even with a host whose begin hook does not see that gesture.
    if (asyncJobs.anyJobHoldsProjectGesture())
        throw mcp::ToolError(unavailableHook::beginProjectUndoGestureForJob);

    return McpUndoGesture::beginProject(callbacks, stepName);
}

McpUndoGesture DesktopMcpService::beginSequencerEdit(const juce::String& stepName) const
{
    // Refused for the same reason as in beginProjectEdit: a sequencer edit made now would land in
    // the job's undo step.
    if (asyncJobs.anyJobHoldsProjectGesture())
        throw mcp::ToolError(unavailableHook::beginProjectUndoGestureForJob);

    // Built before the gesture opens and before the caller changes anything, so it starts from the
    // state that the edit would have to return to.
    auto rollback = std::make_shared<const McpSequencerStateRollback>(session, engine);
    return McpUndoGesture::beginSequencer(callbacks, stepName, std::move(rollback));
}

juce::var DesktopMcpService::projectStateResult() const
{
    // Inside this class the bare name would find the member, which takes no arguments, so the free
    // function needs its namespace. The MIDI inputs are listed anew on each call, so a device
    // plugged in since the last one can appear.
    return desktop::projectStateResult(session, engine, callbacks, juce::MidiInput::getAvailableDevices(),
                                       projectStateParts);
}

juce::var DesktopMcpService::transportStateVar() const
{
    return desktop::transportStateVar(session, engine);
}

juce::var DesktopMcpService::padResult(int groupIndex, int padIndex) const
{
    return desktop::padResult(session, groupIndex, padIndex);
}

void DesktopMcpService::recordToolCallForDiagnostics(const juce::String& toolName, bool succeeded,
                                                     const juce::String& errorMessage, std::int64_t durationMs)
{
    // Fed by the listener set in makeServerOptions, for failed calls as well as successful ones;
    // recentToolCallsForDiagnostics reads the same record.
    recentToolCalls.record(toolName, succeeded, errorMessage, durationMs);
}

juce::var DesktopMcpService::recentToolCallsForDiagnostics() const
{
    return recentToolCalls.toVar();
}

} // namespace nolk::desktop
