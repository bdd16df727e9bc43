// Chop mode: the active slice, the creation types, SPLIT, DETECT (on a worker) and the memory of
// which sensitivity produced which detected cue set.
#include "ui/padeditor/PadDetailsComponent.h"

#include "domain/PadTrackModel.h"
#include "ui/padeditor/PadSourceQueries.h"

#include <algorithm>

namespace nolk::ui
{

namespace
{

using ChopCreationType = PadDetailsComponent::ChopCreationType;

// No sample and the manual mode both come out as manual. The switch has no default, so a compiler
// with switch warnings on points here when a new creation mode is added.
ChopCreationType creationTypeOf(const domain::AudioSampleSource* sample)
{
    if (sample == nullptr)
        return ChopCreationType::manual;
    switch (sample->chop.creationMode)
    {
        case domain::ChopCreationMode::split:
            return ChopCreationType::split;
        case domain::ChopCreationMode::detect:
            return ChopCreationType::detect;
        case domain::ChopCreationMode::manual:
            break;
    }
    return ChopCreationType::manual;
}

// Taken when a detection is requested and compared when its result arrives, so an asset whose id,
// content hash or path has changed in between counts as another sample.
juce::String sampleIdentity(const domain::AudioSampleSource& sample)
{
    return juce::String(sample.asset.assetId) + "|" + juce::String(sample.asset.contentHash) + "|"
           + juce::String(sample.asset.packageRelativeAssetPath);
}

// Only the first cueCount positions are compared, so leftovers behind them make no difference.
// Positions must match exactly, which suits sets that were copied and not computed anew.
bool sameCueSet(const domain::ChopCuePoints& a, const domain::ChopCuePoints& b)
{
    if (a.creationMode != b.creationMode || a.cueCount != b.cueCount)
        return false;
    // The count is clamped to the array's size, so a count out of range cannot run the comparison
    // past its end.
    const auto count = static_cast<std::size_t>(std::clamp(a.cueCount, 0, domain::ChopCuePoints::maximumCueCount));
    return std::equal(a.cuePositionsNormalized.begin(), a.cuePositionsNormalized.begin() + count,
                      b.cuePositionsNormalized.begin());
}

} // namespace

void PadDetailsComponent::setChopModeActive(bool active)
{
    // Setting the same state again must not reach the lines below, which would put the split count
    // and sensitivity back to their defaults.
    if (active == chopModeActive)
        return;
    chopModeActive = active;
    if (active)
    {
        // Only the type is read from the stored cues; slice count and sensitivity start at 16 and
        // 50 whatever the sample holds.
        chopCreationType = creationTypeOf(sampleOf(session.selectedPadTrack()));
        chopSplitCount = 16;
        chopDetectSensitivity = 50;
        parameterPage = expanded ? 4 : 6;
        if (onChopCreationTypeChanged)
            onChopCreationTypeChanged(chopCreationType);
    }
    else
    {
        activeChopSlice.reset();
    }
    refresh();
}

void PadDetailsComponent::setActiveChopSlice(const domain::PadTrackId& pad, std::optional<int> slice)
{
    // A slice reported for a pad that is no longer selected is dropped, because activeChopSlice
    // belongs to the selected pad.
    const auto* selected = session.selectedPadTrack();
    if (selected == nullptr || selected->id().value() != pad.value())
        return;
    setActiveChopSlice(slice);
}

void PadDetailsComponent::setChopDetectExecutor(ChopDetectWorker::Executor executor)
{
    chopDetectWorker = std::make_unique<ChopDetectWorker>(std::move(executor));
    // The old worker goes away with its request, so the pad it was working for is no longer
    // pending.
    pendingChopDetectPad.reset();
}

void PadDetailsComponent::stepChopCreationType(int delta)
{
    const auto* pad = session.selectedPadTrack();
    const auto* sample = sampleOf(pad);
    if (sample == nullptr)
        return;
    // This arithmetic relies on manual, split and detect being numbered 0, 1 and 2. Steps past
    // either end stay there: -1 gives manual, 3 gives detect.
    const auto raw = static_cast<int>(chopCreationType) + delta;
    const auto type = raw == 1 ? ChopCreationType::split : raw >= 2 ? ChopCreationType::detect : ChopCreationType::manual;
    if (type == chopCreationType)
        return;
    chopCreationType = type;
    if (onChopCreationTypeChanged)
        onChopCreationTypeChanged(type);
    const auto id = pad->id();
    if (type == ChopCreationType::detect)
    {
        // Entering a type starts it from its default value and computes the cues at once, so the
        // display and the stored cues agree.
        chopDetectSensitivity = 50;
        applyChopDetect(id, 50);
    }
    else if (type == ChopCreationType::split)
    {
        chopSplitCount = 16;
        applyChopSplit(id, 16);
    }
    else
    {
        // Works on a copy: positions and count stay as they are and only the mode changes. The
        // cues go straight to the session and not through storeChopCuePoints, so the active slice
        // stays where it is.
        auto cues = sample->chop;
        cues.creationMode = domain::ChopCreationMode::manual;
        // A detection still running would otherwise deliver later and overwrite the cues that were
        // just made manual.
        pendingChopDetectPad.reset();
        chopDetectWorker->cancel();
        session.setPadChopCuePoints(id, cues);
        refreshParameterSteppers(session.selectedPadTrack());
    }
}

// In manual mode neither branch applies, as there is no value to step.
void PadDetailsComponent::stepChopDynamicValue(int delta)
{
    const auto* pad = session.selectedPadTrack();
    if (sampleOf(pad) == nullptr)
        return;
    const auto id = pad->id();
    if (chopCreationType == ChopCreationType::detect)
    {
        auto next = chopDetectSensitivity + delta;
        // Keeps the sensitivity within 0 to 100: 3 stepped by -5 becomes 0, and 98 stepped by 5
        // becomes 100. At a limit nothing changes and no new detection starts.
        next = next < 1 ? 0 : std::min(next, 100);
        if (next == chopDetectSensitivity)
            return;
        chopDetectSensitivity = next;
        applyChopDetect(id, next);
    }
    else if (chopCreationType == ChopCreationType::split)
    {
        auto next = chopSplitCount + delta;
        // Keeps the slice count within 2 to 64, the same range applyChopSplit clamps to.
        next = next < 3 ? 2 : std::min(next, 64);
        if (next == chopSplitCount)
            return;
        chopSplitCount = next;
        applyChopSplit(id, next);
    }
}

void PadDetailsComponent::applyChopSplit(const domain::PadTrackId& pad, int sliceCount)
{
    // Cue i lies at i / count, so 16 slices start at 0, 0.0625, 0.125 and so on up to 0.9375. The
    // lower limit of 2 also rules out a division by zero.
    const auto count = std::clamp(sliceCount, 2, 64);
    domain::ChopCuePoints cues;
    for (int i = 0; i < count; ++i)
        cues.cuePositionsNormalized[static_cast<std::size_t>(i)] = static_cast<double>(i) / count;
    cues.cueCount = count;
    cues.creationMode = domain::ChopCreationMode::split;
    // A split replaces whatever detection was still on its way.
    pendingChopDetectPad.reset();
    chopDetectWorker->cancel();
    storeChopCuePoints(pad, cues, std::nullopt);
}

void PadDetailsComponent::applyChopDetect(const domain::PadTrackId& pad, int sensitivity)
{
    const auto* model = session.findPadTrack(pad);
    const auto* sample = sampleOf(model);
    if (sample == nullptr)
        return;
    // Sensitivity 0 needs no audio: a single cue is stored at once and remembered under 0, after
    // any running detection is dropped.
    if (sensitivity <= 0)
    {
        pendingChopDetectPad.reset();
        chopDetectWorker->cancel();
        storeChopCuePoints(pad, singleDetectedCue(), 0);
        return;
    }
    // Without a resolver the file is empty and takes the same path as a file that is not on disk.
    const auto file = assetResolver ? assetResolver(*sample) : juce::File();
    if (file == juce::File() || ! file.existsAsFile())
    {
        showTransientStatus("AUDIO FILE MISSING");
        refreshParameterSteppers(session.selectedPadTrack());
        return;
    }
    const auto identity = sampleIdentity(*sample);
    // Set before the request, so that a result delivered during the call still finds it and clears
    // it.
    pendingChopDetectPad = pad;
    chopDetectWorker->request(file, sensitivity, sample->metadata.lengthInSamples,
                              [this, pad, identity, sensitivity](ChopDetectResult result) {
                                  // Cleared first, so every way out of this callback leaves no pad
                                  // pending. The pad and sample are looked up again here, since
                                  // pointers from the time of the request may no longer hold.
                                  pendingChopDetectPad.reset();
                                  const auto* selected = session.selectedPadTrack();
                                  const auto* current = sampleOf(selected);
                                  // The user moved on: another pad, or another sample on the pad.
                                  if (current == nullptr || selected->id().value() != pad.value()
                                      || sampleIdentity(*current) != identity)
                                  {
                                      refreshParameterSteppers(selected);
                                      return;
                                  }
                                  // A failed detection leaves the stored cues untouched and only
                                  // reports why.
                                  if (result.outcome != ChopDetectOutcome::detected)
                                  {
                                      showTransientStatus(result.outcome == ChopDetectOutcome::fileMissing
                                                              ? "AUDIO FILE MISSING"
                                                              : "AUDIO READ FAILED");
                                      refreshParameterSteppers(selected);
                                      return;
                                  }
                                  // Stored later than the request's gesture: its own undo step.
                                  performResetEdit([this, &pad, &result, sensitivity] {
                                      // Uses the sensitivity captured with the request, because
                                      // chopDetectSensitivity may have been stepped since.
                                      storeChopCuePoints(pad, result.cuePoints, sensitivity);
                                  });
                              });
    refreshParameterSteppers(session.selectedPadTrack());
}

void PadDetailsComponent::storeChopCuePoints(const domain::PadTrackId& pad, const domain::ChopCuePoints& cuePoints,
                                             std::optional<int> detectSensitivity)
{
    // Memory, active slice and callback follow only if the session took the cues; the steppers are
    // refreshed either way.
    if (session.setPadChopCuePoints(pad, cuePoints))
    {
        // A split passes no sensitivity and so leaves no entry in the memory.
        if (detectSensitivity.has_value())
            rememberChopDetectSensitivity(pad, cuePoints, *detectSensitivity);
        setActiveChopSlice(pad, 1);
        activeChopSlice = 1;
        if (onActiveChopSliceChanged)
            onActiveChopSliceChanged(pad, 1);
    }
    refreshParameterSteppers(session.selectedPadTrack());
}

void PadDetailsComponent::rememberChopDetectSensitivity(const domain::PadTrackId& pad,
                                                        const domain::ChopCuePoints& cuePoints, int sensitivity)
{
    sensitivity = std::clamp(sensitivity, 0, 100);
    for (auto& snapshot : chopDetectSensitivityMemory)
    {
        // A pad and cue set have one entry at most: detecting the same cues at another sensitivity
        // updates that entry in place.
        if (snapshot.padTrackId.value() == pad.value() && sameCueSet(snapshot.cuePoints, cuePoints))
        {
            snapshot.sensitivity = sensitivity;
            return;
        }
    }
    chopDetectSensitivityMemory.push_back({ pad, cuePoints, sensitivity });
    // Entries are appended, so the first is the oldest and makes room once the limit is passed.
    if (chopDetectSensitivityMemory.size() > maximumRememberedChopDetections)
        chopDetectSensitivityMemory.erase(chopDetectSensitivityMemory.begin());
}

// Finds the sensitivity by the cues themselves, so it still works when a cue set comes back by
// another route than a new detection. An edited set no longer matches and gives nullopt.
std::optional<int> PadDetailsComponent::rememberedChopDetectSensitivity(const domain::PadTrackId& pad,
                                                                        const domain::ChopCuePoints& cuePoints) const
{
    for (auto it = chopDetectSensitivityMemory.rbegin(); it != chopDetectSensitivityMemory.rend(); ++it)
        if (it->padTrackId.value() == pad.value() && sameCueSet(it->cuePoints, cuePoints))
            return it->sensitivity;
    return std::nullopt;
}

// RESET on the chop page: TYPE back to MANUAL keeping the cues; SENS to 50 and SLICES to 16,
// each computed again.
void PadDetailsComponent::resetChopParameter(const domain::PadTrackModel& pad, int slot)
{
    // Slot 1 is the type, slot 2 the value of the current type. A parameter already at its default
    // matches no branch and so makes no edit.
    const auto id = pad.id();
    if (slot == 1 && chopCreationType != ChopCreationType::manual)
    {
        // Needs a pad that has a sample.
        auto cues = pad.audioSampleSource()->chop;
        cues.creationMode = domain::ChopCreationMode::manual;
        performResetEdit([this, id, cues] {
            chopCreationType = ChopCreationType::manual;
            if (onChopCreationTypeChanged)
                onChopCreationTypeChanged(ChopCreationType::manual);
            pendingChopDetectPad.reset();
            chopDetectWorker->cancel();
            session.setPadChopCuePoints(id, cues);
            refreshParameterSteppers(session.selectedPadTrack());
        });
    }
    else if (slot == 2 && chopCreationType == ChopCreationType::detect && chopDetectSensitivity != 50)
    {
        // With a file to analyse, this edit covers only the request; the cues arrive later and are
        // stored in an edit of their own.
        performResetEdit([this, id] {
            chopDetectSensitivity = 50;
            applyChopDetect(id, 50);
        });
    }
    else if (slot == 2 && chopCreationType == ChopCreationType::split && chopSplitCount != 16)
    {
        performResetEdit([this, id] {
            chopSplitCount = 16;
            applyChopSplit(id, 16);
        });
    }
}

} // namespace nolk::ui
