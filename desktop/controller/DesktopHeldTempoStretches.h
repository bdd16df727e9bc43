#pragma once

#include "runtime/TimelineAudioStretchCompletion.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace nolk::runtime
{
class ProjectSession;
class SessionSequencerEngine;
} // namespace nolk::runtime

namespace nolk::desktop
{

// After a tempo change, re-stretches every song audio clip that holds its tempo, one job after
// the other, and only then lets the tempo gesture record its one step. A stretch that fails is
// reported and the chain goes on with the next clip. Message thread only.
class DesktopHeldTempoStretches
{
public:
    struct Sources
    {
        runtime::ProjectSession& session;
        runtime::SessionSequencerEngine& sequencer;
        // The problem overlay.
        std::function<void(const juce::String& message)> showImportError;
        std::function<void()> repaintTimeline;
        // Records the tempo gesture's step once the last stretch has ended.
        std::function<void(const juce::String& name)> finishProjectSnapshotUndoGesture;
    };

    explicit DesktopHeldTempoStretches(Sources sources);
    ~DesktopHeldTempoStretches();

    DesktopHeldTempoStretches(const DesktopHeldTempoStretches&) = delete;
    DesktopHeldTempoStretches& operator=(const DesktopHeldTempoStretches&) = delete;

    // True when a stretch started: the gesture then stays open until the chain ends. False
    // while an earlier chain still runs or when no clip holds its tempo.
    bool startHeldTempoAudioClipStretchesForTempoGesture(const juce::String& gestureName);
    bool startNextHeldTempoAudioClipStretchForTempoGesture();
    void finishHeldTempoAudioClipStretchForTempoGesture(std::uint64_t clipId,
                                                        const runtime::TimelineAudioStretchCompletion& completion);

    bool isActive() const noexcept { return active > 0; }

private:
    Sources sources;
    int active = 0;
    std::vector<std::uint64_t> pendingClipIds;
    juce::String gestureName;
    // Completions that arrive after this object is gone do nothing.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

} // namespace nolk::desktop
