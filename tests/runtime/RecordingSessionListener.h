/*
 * Turns session callbacks into lines of text, so that a test can compare what was announced and in
 * which order. Each override passes a fixed word to add, some with an id or index, and add puts
 * the prefix in front and appends the result to the caller's log. Nothing is locked, so callbacks
 * on two threads at once would race on that log.
 */
#pragma once

#include "runtime/ProjectSession.h"

#include <functional>
#include <string>
#include <vector>

namespace nolk::runtime::test
{

// Writes the name of every callback it hears, in order, into a shared log.
class RecordingSessionListener : public ProjectSession::Listener
{
public:
    // The log is held by reference and must outlive the listener. Listeners that share one log can
    // be told apart by their prefixes.
    explicit RecordingSessionListener(std::vector<std::string>& logToUse, std::string prefixToUse = {})
        : log(logToUse), prefix(std::move(prefixToUse))
    {
    }

    std::function<void(ProjectSession&)> onOperationChanged;

    void projectSelectionChanged(ProjectSession&) override { add("selection"); }
    void projectPadTrackChanged(ProjectSession&, domain::PadTrackId id) override { add("pad " + id.value()); }
    void projectPlaybackTargetChanged(ProjectSession&) override { add("playbackTarget"); }
    void projectTransportChanged(ProjectSession&) override { add("transport"); }
    void projectModelChanged(ProjectSession&) override { add("model"); }
    void projectSequencerChanged(ProjectSession&) override { add("sequencer"); }
    void projectMixerChanged(ProjectSession&) override { add("mixer"); }
    void projectMixerParametersChanged(ProjectSession&) override { add("mixerParameters"); }
    // The target is not logged: effect "fx" at index 2 gives "insertParameter fx 2" for a group
    // and a track alike.
    void projectInsertEffectParametersChanged(ProjectSession&, MixerInsertTarget, const std::string& effectId,
                                              int index) override
    {
        add("insertParameter " + effectId + " " + std::to_string(index));
    }
    void projectAutomationChanged(ProjectSession&) override { add("automation"); }
    void projectOperationChanged(ProjectSession& session) override
    {
        // Logged before the hook runs, so whatever the hook triggers appears after this entry.
        add("operation");
        if (onOperationChanged)
            onOperationChanged(session);
    }
    void projectAudioPanicTriggered(ProjectSession&) override { add("panic"); }

private:
    void add(const std::string& name) { log.push_back(prefix + name); }

    std::vector<std::string>& log;
    std::string prefix;
};

} // namespace nolk::runtime::test
