/*
 * Plays pads and chop slices in response to gestures, records the hits that were accepted for
 * playing, and fills the sequencer's pad slots. A press goes through auditionPad and only then to
 * recording; a release ends the recorded note first and then stops the sound. Presses recorded on
 * a recording page are counted by pad and trigger id, and the undo gesture stays open until the
 * last of them is released. Sequencer slots get their requests from createPadAuditionRequest and
 * are refilled in one go when the cache is not valid.
 */
#include "desktop/controller/DesktopPadAudition.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/controller/DesktopMidiInstrumentOutput.h"
#include "desktop/controller/DesktopPadAuditionRequests.h"
#include "desktop/controller/DesktopUndoRedoService.h"
#include "desktop/controller/undo/DesktopSequencerUndoRecorder.h"
#include "runtime/ChopSliceAuditionRequestFactory.h"
#include "runtime/PadPlaybackDescriptorFactory.h"
#include "runtime/ProjectSession.h"
#include "sequencer/realtime/PadAddress.h"

#include <algorithm>

namespace nolk::desktop
{

namespace
{
void logAuditionFailure(std::int32_t status)
{
    if (status == runtime::padPlaybackStatus::noSource)
        juce::Logger::writeToLog("Nolk Studio pad audition: no source");
    else if (status == runtime::padPlaybackStatus::sampleFileMissing)
        juce::Logger::writeToLog("Nolk Studio pad audition: missing managed asset");
    else
        juce::Logger::writeToLog("Nolk Studio pad audition: invalid audio asset");
}

bool isGateSample(const domain::PadTrackModel& pad)
{
    const auto* sample = pad.audioSampleSource();
    return sample != nullptr && sample->playback.triggerMode == domain::SampleTriggerMode::gate;
}
} // namespace

DesktopPadAudition::DesktopPadAudition(Sources sourcesToUse) : sources(std::move(sourcesToUse)) {}

// --- Hits -----------------------------------------------------------------------------------

void DesktopPadAudition::handlePadAuditionRequest(const ui::PadAuditionRequest& request)
{
    if (request.gesture != ui::PadAuditionGesture::release)
    {
        // A hit that the engine or the MIDI output refused is not recorded.
        if (auditionPad(request))
            recordPadAudition(request);
        return;
    }

    // Comes before the pad lookup, so the undo run is still closed when the pad has been removed
    // in the meantime.
    finishRecordedPadAudition(request);
    const auto* pad = sources.session.findPadTrack(request.padTrackId);
    if (pad == nullptr)
        return;
    if (const auto* instrument = pad->midiInstrumentSource())
    {
        sources.midiOutput.sendMidiInstrumentAudition(*instrument, request, false);
        return;
    }
    // A one-shot sample plays to its end by itself.
    if (pad->instrumentPluginSource() == nullptr && !isGateSample(*pad))
        return;
    if (request.triggerId != 0)
        sources.engine.stopManualPadTrigger(request.padTrackId, request.triggerId);
    else
        sources.engine.stopManualPad(request.padTrackId);
}

bool DesktopPadAudition::auditionPad(const ui::PadAuditionRequest& request)
{
    const auto* pad = sources.session.findPadTrack(request.padTrackId);
    if (pad == nullptr)
        return false;
    // Linear: velocity 127 gives 1.0 and 64 about 0.504. Requests for the sequencer take their
    // gain from sequencerVelocityGain instead.
    const float velocityGain = static_cast<float>(request.velocity) / 127.0f;

    if (const auto* instrument = pad->instrumentPluginSource())
    {
        auto engineRequest =
            instrumentPadAuditionRequest(*pad, *instrument, request.semitoneOffset, request.triggerId, velocityGain);
        applyChordIntervals(engineRequest, request);
        return sources.engine.audition(engineRequest) == audio::PadAuditionEngine::auditionPosted;
    }
    if (const auto* instrument = pad->midiInstrumentSource())
        return sources.midiOutput.sendMidiInstrumentAudition(*instrument, request, true);

    auto engineRequest = sampleRequest(*pad, request.semitoneOffset, request.triggerId, velocityGain, true);
    if (!engineRequest)
        return false;
    applyChordIntervals(*engineRequest, request);
    applyNotesKeyVoiceRule(*engineRequest);
    return sources.engine.audition(*engineRequest) == audio::PadAuditionEngine::auditionPosted;
}

std::optional<audio::PadAuditionRequest> DesktopPadAudition::sampleRequest(const domain::PadTrackModel& pad,
                                                                           int semitoneOffset, int triggerId,
                                                                           float velocityGain, bool logFailures) const
{
    // No asset root, from a missing callback or an empty answer, means no sample can be resolved:
    // the result is empty and nothing is logged.
    const auto root = sources.assetRoot ? sources.assetRoot() : std::nullopt;
    if (!root)
        return std::nullopt;
    const auto described = runtime::PadPlaybackDescriptorFactory().create(pad, runtime::ProjectAssetResolver(*root));
    if (!described.descriptor)
    {
        if (logFailures)
            logAuditionFailure(described.status);
        return std::nullopt;
    }
    return samplePadAuditionRequest(*described.descriptor, semitoneOffset, triggerId, velocityGain);
}

// --- Recording ------------------------------------------------------------------------------

bool DesktopPadAudition::onRecordingPage() const
{
    // Without a page callback the page counts as PADS, which is not a recording page. During undo
    // or redo the answer is false too, so no gesture is opened while history is being replayed.
    const auto page = sources.activeLowerPage ? sources.activeLowerPage() : Page::PADS;
    return (page == Page::STEPS || page == Page::PIANO || page == Page::SEQUENCE)
           && !sources.undoService.undoManager.isPerformingUndoRedo();
}

// Labels the edits made inside sessionCall as Record and puts the earlier verb back, so edits by
// other paths keep their own.
bool DesktopPadAudition::recordWithVerb(const std::function<bool()>& sessionCall)
{
    auto& undo = sources.sequencerUndo;
    const auto previousVerb = undo.sequencerEventUndoVerb();
    undo.setSequencerEventUndoVerb("Record");
    const bool recorded = sessionCall();
    undo.setSequencerEventUndoVerb(previousVerb);
    return recorded;
}

// Records a hit and keeps overlapping hits in one undo gesture. Example on a recording page:
// pressing A opens the gesture and counts A, pressing B joins it, releasing A leaves B counted and
// the gesture open, and releasing B closes it.
void DesktopPadAudition::recordPadAudition(const ui::PadAuditionRequest& request)
{
    auto& undo = sources.sequencerUndo;
    bool joined = false;
    bool closeAfter = false;
    if (onRecordingPage())
    {
        // While counted presses are held, the gesture was opened by this class, so the hit joins
        // it. A gesture opened by something else is left alone: the hit is recorded but not
        // counted, and its release will not close that gesture.
        if (!countedPresses.empty())
        {
            undo.beginSequencerUndoGesture({});
            joined = true;
        }
        else if (!undo.isSequencerUndoGestureOpen())
        {
            undo.beginSequencerUndoGesture({});
            joined = true;
            // Opened for this hit alone, so it is closed again below if nothing gets recorded.
            closeAfter = true;
        }
    }

    bool anyRecorded = false;
    for (const int note : auditionNotes(request, 60))
    {
        // The call stands left of the ||, so each note is recorded even after an earlier one
        // succeeded.
        anyRecorded = recordWithVerb([&] {
                          return sources.session.recordSequencerPadHit(sources.sequencer, request.padTrackId, note,
                                                                       request.velocity, request.triggerId, 0, true);
                      })
                      || anyRecorded;
    }

    if (joined && anyRecorded)
        countedPresses.emplace_back(request.padTrackId, request.triggerId);
    else if (closeAfter)
        undo.finishSequencerUndoGesture();
}

void DesktopPadAudition::finishRecordedPadAudition(const ui::PadAuditionRequest& request)
{
    // Asked for on each release, counted or not, since the note may have been recorded outside a
    // counted run.
    recordWithVerb([&] {
        return sources.session.recordSequencerPadRelease(sources.sequencer, request.padTrackId, request.triggerId);
    });

    // Only the release of a counted press closes the run; other keys' releases leave it open.
    const auto counted = std::find(countedPresses.begin(), countedPresses.end(),
                                   std::make_pair(request.padTrackId, request.triggerId));
    if (counted == countedPresses.end())
        return;
    // One entry goes per release, so a pair pressed twice needs two releases before the run can
    // close.
    countedPresses.erase(counted);
    if (countedPresses.empty())
        sources.sequencerUndo.finishSequencerUndoGesture();
}

void DesktopPadAudition::handleChopSliceAuditionRequest(const ui::PadChopSliceTriggerRequest& request)
{
    if (request.gesture == ui::PadAuditionGesture::release)
        return;
    const auto root = sources.assetRoot ? sources.assetRoot() : std::nullopt;
    const auto* pad = sources.session.findPadTrack(request.padTrackId);
    if (!root || pad == nullptr)
        return;
    const auto result =
        runtime::ChopSliceAuditionRequestFactory().create(*pad, request.sliceNumber, runtime::ProjectAssetResolver(*root));
    if (result.status != runtime::padPlaybackStatus::built || !result.request)
        return;
    if (sources.engine.audition(*result.request) == audio::PadAuditionEngine::auditionPosted)
        recordChopSliceAudition(request);
}

// A slice's release does nothing, so the gesture cannot wait for one: it is opened and closed
// around this single hit. If one is already open, the hit goes into it and closing it is left to
// its owner.
void DesktopPadAudition::recordChopSliceAudition(const ui::PadChopSliceTriggerRequest& request)
{
    auto& undo = sources.sequencerUndo;
    const bool ownsGesture = onRecordingPage() && !undo.isSequencerUndoGestureOpen();
    if (ownsGesture)
        undo.beginSequencerUndoGesture({});
    recordWithVerb([&] {
        return sources.session.recordSequencerPadHit(sources.sequencer, request.padTrackId, 60, 127,
                                                     request.sliceNumber, request.sliceNumber, false);
    });
    if (ownsGesture)
        undo.finishSequencerUndoGesture();
}

// --- Sequencer slots ------------------------------------------------------------------------

std::optional<audio::PadAuditionRequest> DesktopPadAudition::createPadAuditionRequest(
    const domain::PadTrackId& padTrackId, int velocity, int semitoneOffset, int triggerId)
{
    const auto* pad = sources.session.findPadTrack(padTrackId);
    if (pad == nullptr)
        return std::nullopt;
    const float velocityGain = sequencerVelocityGain(velocity);
    if (const auto* instrument = pad->instrumentPluginSource())
        return instrumentPadAuditionRequest(*pad, *instrument, semitoneOffset, triggerId, velocityGain);
    if (const auto* instrument = pad->midiInstrumentSource())
    {
        if (instrument->hasMidiOutput())
        {
            // The output is opened under the lock that the Locked call expects, and the lock is
            // dropped before the request is built.
            const juce::ScopedLock held(sources.midiOutput.lock());
            sources.midiOutput.ensureMidiInstrumentOutputOpenLocked(*instrument);
        }
        return midiInstrumentPadAuditionRequest(*pad, *instrument, semitoneOffset, triggerId, velocityGain);
    }
    return sampleRequest(*pad, semitoneOffset, triggerId, velocityGain, false);
}

void DesktopPadAudition::publishSequencerPad(int globalPadIndex, const domain::PadTrackId& padTrackId)
{
    // Indexes outside the slot range are ignored, so a pad without a valid index simply gets no
    // slot.
    if (!sequencer::isValidGlobalPadIndex(globalPadIndex))
        return;
    const auto request = createPadAuditionRequest(padTrackId, 127, 0, 0);
    // A request the engine cannot prepare leaves the slot empty too, never the old pad.
    if (!request || !sources.engine.publishSequencerPad(globalPadIndex, *request))
        sources.engine.clearSequencerPad(globalPadIndex);
}

void DesktopPadAudition::publishProjectPadsToSequencer()
{
    // Clearing all slots first removes pads that are no longer in the project, which the loop over
    // the groups would not reach.
    for (int index = 0; index < sequencer::globalPadCount; ++index)
        sources.engine.clearSequencerPad(index);
    for (const auto& group : sources.session.getProject().groups())
        for (const auto& pad : group.padTracks())
            publishSequencerPad(sources.engine.globalPadIndexFromPadTrackId(pad.id()), pad.id());
    sequencerPadCacheValid = true;
}

void DesktopPadAudition::ensureSequencerPadCacheFresh()
{
    // Does nothing while the flag is set, so repeated calls cost one refill at most until the
    // cache is marked stale.
    if (!sequencerPadCacheValid)
        publishProjectPadsToSequencer();
}

} // namespace nolk::desktop
