/*
 * Builds both clip mute tools from one shared handler, which a ClipKind table adapts to audio or
 * MIDI clips. A call checks the generation, gathers the ids, confirms that the clips exist, reads
 * the wanted state, and then applies it inside one project undo gesture. The two kinds differ in
 * how they store the change: audio clips go through the project session in one call, while MIDI
 * clips are set one by one in the arrangement and the session is told afterwards.
 */
#include "mcp/tools/McpClipMuteHandlers.h"

#include "audio/engine/PadAuditionEngine.h"
#include "mcp/DesktopMcpService.h"
#include "mcp/McpIdBounds.h"
#include "mcp/McpJson.h"
#include "mcp/McpResultFragments.h"
#include "mcp/McpToolArguments.h"
#include "mcp/ToolError.h"
#include "mcp/tools/McpHandlerReaders.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"
#include "sequencer/SequencerArrangementEngine.h"

#include <set>

namespace nolk::mcp::handlers
{
using desktop::DesktopMcpService;

namespace
{
// What differs between the audio clip and the MIDI clip tool.
struct ClipKind
{
    const char* idListName;
    const char* singleIdName;
    const char* oneClipWords;
    // Starts with a space because the clip count is put straight in front of it, as in "3 timeline
    // audio clips".
    const char* severalClipsWords;
    bool (*exists)(const sequencer::SequencerArrangementEngine& arrangement, std::uint64_t id);
    // Sets the flags and stores the sequencer state when one changed; true when one did.
    bool (*apply)(DesktopMcpService& service, const std::set<std::uint64_t>& ids, bool muted);
};

bool audioClipExists(const sequencer::SequencerArrangementEngine& arrangement, std::uint64_t id)
{
    return arrangement.findAudioClip(id) != nullptr;
}

bool midiClipExists(const sequencer::SequencerArrangementEngine& arrangement, std::uint64_t id)
{
    return arrangement.findMidiClip(id) != nullptr;
}

bool applyAudioClipMutes(DesktopMcpService& service, const std::set<std::uint64_t>& ids, bool muted)
{
    runtime::EngineSessionSequencer sequencer(service.audioEngine());
    return service.projectSession().setTimelineAudioClipsMuted(sequencer, ids, muted);
}

// Sets the flags directly in the engine's arrangement, so the session has to be told separately
// that the sequencer state changed; that happens once after the loop, and not at all if no flag
// changed.
bool applyMidiClipMutes(DesktopMcpService& service, const std::set<std::uint64_t>& ids, bool muted)
{
    auto& engine = service.audioEngine();
    bool changed = false;
    // The setter stands before the || so that it runs for every id; with changed first, the loop
    // would stop setting flags after the first change.
    for (const auto id : ids)
        changed = engine.getSequencerArrangement().setMidiClipMuted(id, muted) || changed;
    if (changed)
    {
        runtime::EngineSessionSequencer sequencer(engine);
        service.projectSession().markSequencerStateDirty(sequencer, runtime::ProjectSession::withoutPatternResync);
    }
    return changed;
}

// These tables need static storage: the handler's lambda keeps a reference to its kind and runs
// after the factory has returned.
constexpr ClipKind audioClips { .idListName = "audioClipIds",
                                .singleIdName = "audioClipId",
                                .oneClipWords = "timeline audio clip",
                                .severalClipsWords = " timeline audio clips",
                                .exists = audioClipExists,
                                .apply = applyAudioClipMutes };
constexpr ClipKind midiClips { .idListName = "midiClipIds",
                               .singleIdName = "midiClipId",
                               .oneClipWords = "timeline MIDI clip",
                               .severalClipsWords = " timeline MIDI clips",
                               .exists = midiClipExists,
                               .apply = applyMidiClipMutes };

ToolHandler clipMuteHandler(DesktopMcpService& service, const ClipKind& kind)
{
    return [&service, &kind](const juce::var& arguments) {
        service.requireFreshGeneration(arguments);
        // A set merges both arguments, so an id given in the list and again as the single id
        // counts once, and the step name then speaks of one clip.
        auto ids = optionalIdSet(arguments, kind.idListName);
        if (hasArgument(arguments, kind.singleIdName))
            ids.insert(static_cast<std::uint64_t>(requireInt(arguments, kind.singleIdName, 1, largestToolId)));
        if (ids.empty())
            throw ToolError((juce::String("Provide ") + kind.singleIdName + " or " + kind.idListName).toStdString());

        const auto& arrangement = service.audioEngine().getSequencerArrangement();
        // The whole set is checked first, so one unknown id refuses the call before a flag has
        // changed.
        for (const auto id : ids)
            if (! kind.exists(arrangement, id))
                throw ToolError((juce::String("Unknown ") + kind.singleIdName + " "
                                 + juce::String(static_cast<juce::int64>(id)))
                                    .toStdString());

        const auto muted = requireBool(arguments, "muted");
        // One id gives "timeline MIDI clip", three give "3 timeline MIDI clips".
        const auto clipWords = ids.size() == 1 ? juce::String(kind.oneClipWords)
                                               : juce::String(static_cast<int>(ids.size())) + kind.severalClipsWords;
        const auto stepName = juce::String("Change MUTE to ") + (muted ? "ON" : "OFF") + " for " + clipWords;

        return desktop::runInUndoGesture(service.beginProjectEdit(stepName), [&] {
            const auto changed = kind.apply(service, ids, muted);
            auto& session = service.projectSession();
            // Skipped when no flag changed or when something other than the song is the playback
            // target.
            if (changed && session.getActivePlaybackTarget().isSong())
                service.audioEngine().refreshSequencerPlaybackArrangementSongSnapshot();

            juce::Array<juce::var> idList;
            // The reply lists the merged ids, including clips that already had the wanted state;
            // changed tells just whether at least one differed.
            for (const auto id : ids)
                idList.add(desktop::idVar(id));
            return json::object({ { "ok", true },
                                  { "modelGeneration", static_cast<int>(session.getModelGeneration()) },
                                  { "changed", changed },
                                  { "muted", muted },
                                  { kind.idListName, idList } });
        });
    };
}
} // namespace

ToolHandler setAudioClipMute(DesktopMcpService& service)
{
    return clipMuteHandler(service, audioClips);
}

ToolHandler setMidiClipMute(DesktopMcpService& service)
{
    return clipMuteHandler(service, midiClips);
}

} // namespace nolk::mcp::handlers
