#pragma once

#include "mcp/DesktopMcpServiceCallbacks.h"
#include "mcp/McpClipSilenceAnalysis.h"
#include "mcp/McpAsyncJobTable.h"
#include "mcp/McpPatternResultParts.h"
#include "mcp/McpSongResultParts.h"
#include "mcp/McpProjectStateParts.h"
#include "mcp/McpRenderOptions.h"
#include "mcp/McpToolCallHistory.h"
#include "mcp/McpUndoGesture.h"
#include "mcp/ToolRegistry.h"
#include "platform/JoiningThreadPool.h"
#include "runtime/MixerInsertTarget.h"
#include "runtime/TimelineAudioClipSlice.h"
#include "runtime/TimelineBounceRenderRequest.h"
#include "runtime/TimelineExportRenderRequest.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nolk::audio
{
class PadAuditionEngine;
}

namespace nolk::domain
{
class PadTrackModel;
struct AutomationLane;
struct AutomationParameterDescriptor;
struct AutomationState;
}

namespace nolk::runtime
{
class ProjectSession;
}

namespace nolk::sequencer
{
struct PadEvent;
struct PadPhrase;
struct Pattern;
struct PatternMetrics;
}

namespace nolk::mcp
{
class McpDiscoveryFile;
class McpSongRender;
class TempFileCleanup;
class McpHttpServer;
struct ServerOptions;
}

namespace nolk::desktop
{

// The local MCP server through which AI agents reach the open project: owns the tool
// registry, the server while one runs, the bearer token and the discovery file. Everything
// here runs on the message thread.
class DesktopMcpService
{
public:
    // The hooks through which tools reach the desktop UI, settings and services.
    using Callbacks = DesktopMcpServiceCallbacks;
    using AsyncJob = McpAsyncJob;
    using RecentToolCall = McpRecentToolCall;

    // A job whose project undo gesture is open; its completion closes the gesture.
    struct StartedAsyncJob
    {
        juce::String jobId;
        McpUndoGesture gesture;
    };

    // Appends tools after the catalogue's own, once, during construction.
    using ToolRegistration = std::function<void(mcp::ToolRegistry&)>;

    DesktopMcpService(runtime::ProjectSession& session, audio::PadAuditionEngine& engine, Callbacks callbacks,
                      ToolRegistration extraTools = {});
    ~DesktopMcpService();

    DesktopMcpService(const DesktopMcpService&) = delete;
    DesktopMcpService& operator=(const DesktopMcpService&) = delete;

    // True when a server runs afterwards; makes the token on the first start.
    bool start();
    // Stops and destroys the server and removes the discovery file; the token stays.
    void stop();
    bool isRunning() const noexcept;
    // A new server with the current token, replacing any earlier one; writes or removes the
    // discovery file to match.
    bool startWithFreshServer();
    // A new token; a running server is restarted with it, a stopped one stays stopped.
    bool restartWithNewToken();

    // "http://127.0.0.1:<port>/mcp" while running, else empty.
    juce::String url() const;
    int port() const noexcept;
    juce::String token() const;
    // Writes the discovery file while a server runs.
    void writeDiscoveryFile() const;

    // The instructions every "initialize" result carries.
    static const char* const instructions;

    // --- What the tools stand on (message thread) ---------------------------------------------
    const Callbacks& getCallbacks() const noexcept { return callbacks; }
    runtime::ProjectSession& projectSession() const noexcept { return session; }
    audio::PadAuditionEngine& audioEngine() const noexcept { return engine; }

    // The undo guard of an editing tool, opened after its arguments were checked; both throw
    // ToolError "Could not start undo gesture; another edit may be active" before any change
    // when the gesture does not open, and while a job holds the project gesture. A sequencer
    // edit that throws leaves the sequencer as it found it.
    McpUndoGesture beginProjectEdit(const juce::String& stepName) const;
    McpUndoGesture beginSequencerEdit(const juce::String& stepName) const;
    // "No pad at groupIndex <g>, padIndex <p>" when the live project lacks it.
    const domain::PadTrackModel& requirePad(std::int64_t groupIndex, std::int64_t padIndex) const;
    // Refuses arguments whose "expectedGeneration" is not the project's model generation.
    void requireFreshGeneration(const juce::var& arguments) const;

    juce::String createAsyncJob(const juce::String& operation, const juce::String& target);
    void updateAsyncJob(const juce::String& id, const juce::String& status, const juce::String& message);
    juce::var asyncJobResult(const juce::String& id) const;
    juce::var asyncJobStartedResult(const juce::String& id) const;
    // Opens the job's project undo gesture, then creates the job; when the gesture cannot open,
    // throws before any job exists.
    StartedAsyncJob beginAsyncJob(const juce::String& stepName, const juce::String& operation,
                                  const juce::String& target);

    // --- Results the tools share (message thread) ----------------------------------------------
    // The whole project in one object; never throws.
    juce::var projectStateResult() const;
    juce::var transportStateVar() const;
    // One pad in detail; throws requirePad's error when the project lacks it.
    juce::var padResult(int groupIndex, int padIndex) const;

    // --- Mixer targets, insert chains and automation (message thread) -------------------------
    // The checked "target" of the arguments (or of another member), and the same written back.
    runtime::MixerInsertTarget requireMixerTarget(const juce::var& arguments) const;
    runtime::MixerInsertTarget requireMixerTargetProperty(const juce::var& arguments, const juce::String& name) const;
    runtime::MixerInsertTarget requireAutomationTarget(const juce::var& arguments) const;
    juce::var mixerTargetVar(const runtime::MixerInsertTarget& target) const;

    // The session's operation for the target's kind; sends and the master have no automation.
    std::vector<domain::AutomationParameterDescriptor>
        automationParametersForTarget(const runtime::MixerInsertTarget& target) const;
    const domain::AutomationState* automationStateForTarget(const runtime::MixerInsertTarget& target) const;
    bool setAutomationLaneForTarget(const runtime::MixerInsertTarget& target, domain::AutomationLane lane);
    bool removeAutomationLaneForTarget(const runtime::MixerInsertTarget& target, const std::string& parameterId);
    std::optional<double> automationValueForTarget(const runtime::MixerInsertTarget& target,
                                                   const std::string& parameterId, std::int64_t tick) const;

    juce::var insertChainResult(const runtime::MixerInsertTarget& target) const;
    juce::var automationTargetsResult() const;
    juce::var automationParametersResult(const runtime::MixerInsertTarget& target) const;
    juce::var automationLanesResult(const runtime::MixerInsertTarget& target) const;

    // --- Pattern, sequence and song results; song blocks placed by tools (message thread) ------
    // Throw ToolError "Unknown patternId: <id>" and "Unknown sequenceNumber: <number>".
    juce::var patternResult(long long patternId) const;
    juce::var sequenceResult(int sequenceNumber) const;
    // Never throws; callers that created nothing pass 0 for both.
    juce::var songArrangementResult(unsigned long long firstCreatedBlockId,
                                    unsigned long long firstCreatedPadClipId) const;
    static juce::var eventVar(const sequencer::PadEvent& event);
    static juce::var activeStepsVar(const sequencer::PadPhrase* phrase, const sequencer::Pattern& pattern,
                                    const sequencer::PatternMetrics& metrics);

    // One undo step each, appended at the song's content end unless "timelineStartTick" says
    // where; throw ToolError.
    juce::var addSongPatternBlockFromArgs(const juce::var& arguments);
    juce::var addSongSequenceBlockFromArgs(const juce::var& arguments);
    // The song becomes the playback target, and the engine plays the edited arrangement.
    void refreshSongPlaybackAfterMcpTimelineEdit() const;

    // --- Tool-call history (any thread) -------------------------------------------------------
    // The server's tool-call listener.
    void recordToolCallForDiagnostics(const juce::String& toolName, bool succeeded, const juce::String& errorMessage,
                                      std::int64_t durationMs);
    juce::var recentToolCallsForDiagnostics() const;

    // --- Audio-clip silence and pad transients ------------------------------------------------
    using SilenceRemovalRange = mcp::SilenceRemovalRange;

    // A clip's record and the slice of its asset it plays, taken on the message thread without
    // rendering anything, so that a job can render and analyse it on the pool without reading
    // the live arrangement.
    struct PlannedClipSilenceAnalysis
    {
        std::uint64_t audioClipId { 0 };
        mcp::ClipSilenceMapping mapping;
        runtime::TimelineAudioClipSlice slice;
    };

    // The same with the slice rendered to a temporary file, which goes when the last copy does.
    struct PreparedClipSilenceAnalysis
    {
        std::uint64_t audioClipId { 0 };
        mcp::ClipSilenceMapping mapping;
        std::shared_ptr<const mcp::TempFileCleanup> rendered;
    };

    // Message thread. Throws mcp::ToolError.
    juce::var analyzeAudioClipSilence(std::uint64_t audioClipId, double thresholdDb, double minSilenceMs,
                                      double paddingMs, bool includeAudioSegments) const;
    std::vector<SilenceRemovalRange> analyzeSilenceRemovalRangesForAudioClip(std::uint64_t audioClipId,
                                                                             double thresholdDb, double minSilenceMs,
                                                                             double paddingMs) const;
    // Cuts latest first; returns how many cuts changed the arrangement.
    int commitSilenceRemovalForAudioClip(std::uint64_t audioClipId, const std::vector<SilenceRemovalRange>& ranges);
    std::vector<std::uint64_t> currentAudioClipIdsForTrack(std::uint64_t audioTrackId) const;
    int removeSilenceFromAudioClip(std::uint64_t audioClipId, double thresholdDb, double minSilenceMs,
                                   double paddingMs);
    // Reversed clips on the track are left as they are.
    int removeSilenceFromAudioTrack(std::uint64_t audioTrackId, double thresholdDb, double minSilenceMs,
                                    double paddingMs, int& clipCount);

    // The parts of a removal job: the plan on the message thread (cheap: no render), the render
    // and the analysis on any thread. Both render steps throw mcp::ToolError.
    PlannedClipSilenceAnalysis planSilenceRemovalForAudioClip(std::uint64_t audioClipId) const;
    static PreparedClipSilenceAnalysis renderPlannedClip(const PlannedClipSilenceAnalysis& planned);
    PreparedClipSilenceAnalysis prepareSilenceRemovalForAudioClip(std::uint64_t audioClipId) const;
    static std::vector<SilenceRemovalRange> silenceRemovalRangesForPreparedClip(
        const PreparedClipSilenceAnalysis& prepared, double thresholdDb, double minSilenceMs, double paddingMs);

    // Plans the clips here and answers the job's id at once; renders and analyses them on the
    // service's one-thread pool, then opens the undo gesture and cuts on the message thread
    // unless the model generation moved meanwhile. A clip that cannot be planned, rendered or
    // cut (or is reversed) ends the job "failed".
    juce::String startSilenceRemovalJob(const std::vector<std::uint64_t>& audioClipIds, double thresholdDb,
                                        double minSilenceMs, double paddingMs, const juce::String& operation,
                                        const juce::String& target);

    // Message thread. Throws mcp::ToolError.
    juce::var analyzePadWaveformTransients(int groupIndex, int padIndex, double sensitivity, double minSliceMs,
                                           int maxSlices) const;

    // --- UI-only tools, bounce and stem-separation requests (message thread) ------------------
    // The hook's reply; an {"ok": false} reply or an empty hook throws mcp::ToolError.
    juce::var browserTool(const juce::String& action, const juce::var& arguments) const;
    juce::var timelineTool(const juce::String& action, const juce::var& arguments) const;
    // The named items and the range they cover, checked against the arrangement.
    runtime::TimelineBounceRenderRequest timelineBounceRequestFromArgs(const juce::var& arguments) const;
    runtime::TimelineBounceRenderRequest stemSeparationRequestFromArgs(const juce::var& arguments) const;
    std::uint64_t firstTimelineAudioLaneIdForTrack(std::uint64_t audioTrackId) const;

    // --- Song and stem renders to files (message thread; throw mcp::ToolError) ----------------
    // The render tools run in two parts: these read the arguments and copy what the render needs
    // on the message thread; the stage they return renders and converts on the calling worker.
    mcp::ToolWorkerStage prepareSongMasterRender(const juce::var& arguments) const;
    mcp::ToolWorkerStage prepareSongStemsRender(const juce::var& arguments) const;

    using McpRenderOptions = mcp::McpRenderOptions;

    // Creates the destination folder.
    McpRenderOptions mcpRenderOptionsFromArgs(const juce::var& arguments, const juce::File& defaultDestination) const;
    std::int64_t songTimelineContentEndTick() const;
    runtime::TimelineExportRenderRequest timelineExportRequestForRange(const juce::String& range) const;
    void addAllRenderableClips(runtime::TimelineExportRenderRequest& request) const;
    void addClipsForRenderStem(runtime::TimelineExportRenderRequest& request, const std::set<int>& globalPadIndices,
                               const std::set<std::uint64_t>& audioTrackIds) const;
    // "<library>/Renders/<name>.wav" (or .mp3), never over an existing file.
    juce::var renderSongMasterFromArgs(const juce::var& arguments) const;
    // One stem, into "<library>/Renders/<name>/<name> - <stem>.wav" by default.
    juce::var renderSongStemsFromArgs(const juce::var& arguments) const;
    // False with the reason when the destination could not be written or the stop request,
    // asked between blocks, ended the conversion.
    bool writeRenderedFileForMcp(const juce::File& source, const juce::File& destination,
                                 const juce::String& fileType, double sampleRate, int bitDepth, int mp3BitRateKbps,
                                 juce::String& errorMessage, const std::function<bool()>& stopRequested = {}) const;

private:
    mcp::McpSongRender songRender() const;
    void registerTools();
    mcp::ServerOptions makeServerOptions();
    void destroyServer();

    runtime::ProjectSession& session;
    audio::PadAuditionEngine& engine;
    Callbacks callbacks;
    mcp::ToolRegistry registry;
    std::unique_ptr<mcp::McpHttpServer> server;
    juce::String bearerToken;
    std::unique_ptr<mcp::McpDiscoveryFile> discoveryFile;
    McpToolCallHistory recentToolCalls;
    McpAsyncJobTable asyncJobs;
    // What the last project state read built, for the next read to reuse.
    mutable McpProjectStateParts projectStateParts;
    // What the last pattern and song results built, for the next results to reuse.
    mutable McpPatternResultParts patternResultParts;
    mutable McpSongResultParts songResultParts;
    // Last, so that its thread has stopped before anything a job reaches goes.
    std::unique_ptr<platform::JoiningThreadPool> analysisPool;

    // Job completions hold a weak reference and do nothing once the service is gone.
    JUCE_DECLARE_WEAK_REFERENCEABLE(DesktopMcpService)
};

} // namespace nolk::desktop
