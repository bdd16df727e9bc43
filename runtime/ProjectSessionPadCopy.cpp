// Copying what one pad plays, with its insert effects, onto another pad.
#include "runtime/ProjectSession.h"

#include "runtime/InsertChainDuplication.h"

namespace nolk::runtime
{
namespace
{
// Puts one pad's source and a duplicate of its insert chain onto another pad, then selects the
// target. The early checks refuse the request before anything is written: same pad, outdated
// generation, nothing to copy, or too many effects. After them the target's kept undo copy is
// dropped, the source and chain are written, and the listeners are told. The source pad can be
// written as well, when its plug-in has no instance id yet.
constexpr int maximumActiveInserts = 32;

// Equal kinds, the same payloads present, and the first present payload equal.
bool padSourcesEqual(const domain::PadSource& a, const domain::PadSource& b)
{
    // Comparing presence first means that below, a value found in one source is also there in the
    // other and can be dereferenced.
    if (a.kind != b.kind || a.audioSample.has_value() != b.audioSample.has_value()
        || a.instrumentPlugin.has_value() != b.instrumentPlugin.has_value()
        || a.midiInstrument.has_value() != b.midiInstrument.has_value())
        return false;

    if (a.audioSample.has_value())
        return *a.audioSample == *b.audioSample;
    if (a.instrumentPlugin.has_value())
        return *a.instrumentPlugin == *b.instrumentPlugin;
    if (a.midiInstrument.has_value())
        return *a.midiInstrument == *b.midiInstrument;
    // Neither holds a payload, so equal kinds are enough.
    return true;
}

// Plug-in and MIDI pads pass on their kind alone. A sample must also name its asset and its path
// in the package.
bool isCopyableSource(const domain::PadTrackModel& pad)
{
    if (pad.state() == domain::PadSourceKind::empty)
        return false;

    if (pad.state() != domain::PadSourceKind::audioSample)
        return true;

    const auto* sample = pad.audioSampleSource();
    return sample != nullptr && ! sample->asset.assetId.empty() && ! sample->asset.packageRelativeAssetPath.empty();
}
} // namespace

// Returns true as well when the pads already match and nothing had to be copied. The target's mix
// state and automation are not written here.
bool ProjectSession::copyPadSourceAndSettings(domain::PadTrackId source, domain::PadTrackId target,
                                              int firstExpectedGeneration, int secondExpectedGeneration)
{
    if (source == target)
        return false;

    // Both must name the generation the caller read before building the request.
    const auto current = static_cast<std::int64_t>(revision.modelGeneration());
    // Going through std::uint32_t reads a negative int as the upper half of the 32-bit range: -1
    // compares as 4294967295. A plain widening would keep it negative and it could not match a
    // large generation.
    if (static_cast<std::int64_t>(static_cast<std::uint32_t>(firstExpectedGeneration)) != current
        || static_cast<std::int64_t>(static_cast<std::uint32_t>(secondExpectedGeneration)) != current)
        return false;

    const auto* sourcePad = findPadTrack(source);
    const auto* targetPad = findPadTrack(target);
    if (sourcePad == nullptr || targetPad == nullptr || ! isCopyableSource(*sourcePad))
        return false;

    // Duplicated before any write, so an invalid chain leaves the project as it was.
    auto duplicate = duplicatedInsertChain(sourcePad->insertChain()).chain;
    if (! duplicate.isValid())
        return false;

    // The target's own effects are subtracted because its chain is replaced. With 30 active in the
    // project and 4 to copy, a target holding 3 gives 31 and passes; one holding 1 gives 33 and is
    // refused.
    if (domain::activeInsertEffectCount(project) + duplicate.activeEffectCount()
            - targetPad->insertChain().activeEffectCount()
        > maximumActiveInserts)
        return false;

    // Only taken when both chains are empty. It just selects the target: no undo copy is dropped
    // and no change is announced.
    if (sourcePad->insertChain().effects.empty() && targetPad->insertChain().effects.empty()
        && padSourcesEqual(sourcePad->source(), targetPad->source()))
    {
        selectPadTrack(target);
        return true;
    }

    // Copied before anything is written: the copy below may change the source pad too.
    const auto copiedSource = sourcePad->source();
    discardUndoSnapshot(target);

    bool sourceChanged = false;
    auto* writableTarget = findMutablePadTrack(target);

    switch (copiedSource.kind)
    {
        case domain::PadSourceKind::midiInstrument:
            // Without a payload the target gets default MIDI settings.
            writableTarget->setMidiInstrumentSource(copiedSource.midiInstrument.value_or(domain::MidiInstrumentSource {}));
            break;

        case domain::PadSourceKind::instrumentPlugin:
            if (copiedSource.instrumentPlugin.has_value())
            {
                auto plugin = *copiedSource.instrumentPlugin;
                // A plug-in that already has an id keeps it, so the target joins that instance and
                // the source pad needs no write.
                if (plugin.sharedInstanceId.empty())
                {
                    // Both pads carry the new key, so they share one instance.
                    plugin.sharedInstanceId = freshInstanceId();
                    // Passed as a copy, since the same state is moved into the target below.
                    findMutablePadTrack(source)->setInstrumentPluginSource(plugin);
                    sourceChanged = true;
                }
                writableTarget->setInstrumentPluginSource(std::move(plugin));
            }
            else
            {
                writableTarget->clearSource();
                writableTarget->setSource(domain::PadSource::instrumentPluginSource(domain::ExternalPluginInsertState {}));
            }
            break;

        case domain::PadSourceKind::audioSample:
            writableTarget->setAudioSampleSource(*copiedSource.audioSample);
            padSampleEdits.advanceRegionSnapGeneration();
            break;

        // Empty sources were turned away by isCopyableSource before this point.
        case domain::PadSourceKind::empty:
            break;
    }

    if (! writableTarget->setInsertChain(std::move(duplicate)))
        return false;

    // The source pad is announced only if it received a new instance id.
    if (sourceChanged)
        markDirtyAndNotifyPad(source);
    markDirtyAndNotifyPad(target);
    notifyMixerChanged();
    selectPadTrack(target);
    return true;
}

// Despite the name, this copies plug-in and MIDI sources and the inserts too.
bool ProjectSession::copyPadAudioSampleAndPlaybackSettings(domain::PadTrackId source, domain::PadTrackId target,
                                                           int firstExpectedGeneration, int secondExpectedGeneration)
{
    return copyPadSourceAndSettings(std::move(source), std::move(target), firstExpectedGeneration,
                                    secondExpectedGeneration);
}

} // namespace nolk::runtime
