#pragma once

#include "audio/engine/PadAuditionRequest.h"
#include "ui/pages/DesktopPages.h"
#include "ui/pads/PadAuditionRequests.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace nolk::audio
{
class PadAuditionEngine;
}

namespace nolk::domain
{
class PadTrackModel;
}

namespace nolk::runtime
{
class ProjectSession;
class SessionSequencerEngine;
} // namespace nolk::runtime

namespace nolk::desktop
{

class DesktopMidiInstrumentOutput;
class DesktopSequencerUndoRecorder;
class DesktopUndoRedoService;

// The controller's share of a pad hit: it starts the pad's sound by its source (a sample or a
// hosted instrument through the engine, an external instrument through its MIDI output) and
// hands a started hit to the session, which records it while the transport records. A run of
// overlapping recorded presses on a sequencer page is one undo step. It also fills the
// engine's 128 sequencer pad slots from the project. Message thread only.
class DesktopPadAudition
{
public:
    struct Sources
    {
        runtime::ProjectSession& session;
        audio::PadAuditionEngine& engine;
        runtime::SessionSequencerEngine& sequencer;
        DesktopMidiInstrumentOutput& midiOutput;
        DesktopSequencerUndoRecorder& sequencerUndo;
        DesktopUndoRedoService& undoService;
        std::function<Page()> activeLowerPage;
        // The folder sample references resolve under; none without a project asset store.
        std::function<std::optional<juce::File>()> assetRoot;
    };

    explicit DesktopPadAudition(Sources sources);

    void handlePadAuditionRequest(const ui::PadAuditionRequest& request);
    // True when the pad's sound was started.
    bool auditionPad(const ui::PadAuditionRequest& request);
    void recordPadAudition(const ui::PadAuditionRequest& request);
    void finishRecordedPadAudition(const ui::PadAuditionRequest& request);
    void handleChopSliceAuditionRequest(const ui::PadChopSliceTriggerRequest& request);
    void recordChopSliceAudition(const ui::PadChopSliceTriggerRequest& request);

    // What a sequencer slot plays for the pad; none when the pad cannot be played. Opens an
    // external instrument's output ahead, since the sequencer's sends never open one.
    std::optional<audio::PadAuditionRequest> createPadAuditionRequest(const domain::PadTrackId& padTrackId,
                                                                      int velocity, int semitoneOffset,
                                                                      int triggerId);
    // Indexes outside 0..127 change nothing.
    void publishSequencerPad(int globalPadIndex, const domain::PadTrackId& padTrackId);
    // Every slot from the project; slots of pads that no longer exist become empty.
    void publishProjectPadsToSequencer();
    // Publishes every slot once, before the first play start.
    void ensureSequencerPadCacheFresh();

    // Recorded presses still held inside a gesture this class opened or joined.
    int recordedAuditionDepth() const noexcept { return static_cast<int>(countedPresses.size()); }
    // The project changed under an open gesture: it must never close later.
    void resetRecordedAuditions() noexcept { countedPresses.clear(); }

private:
    std::optional<audio::PadAuditionRequest> sampleRequest(const domain::PadTrackModel& pad, int semitoneOffset,
                                                           int triggerId, float velocityGain, bool logFailures) const;
    bool onRecordingPage() const;
    bool recordWithVerb(const std::function<bool()>& sessionCall);

    Sources sources;
    // (pad, trigger id) of each counted press: only their releases close the gesture.
    std::vector<std::pair<domain::PadTrackId, int>> countedPresses;
    bool sequencerPadCacheValid = false;
};

} // namespace nolk::desktop
