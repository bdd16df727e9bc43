// Replacing a pad's sample with a dropped or chosen audio file.
#include "runtime/ProjectSession.h"

#include "audio/engine/PadAuditionEngine.h"
#include "project/ProjectAssetStore.h"
#include "runtime/AudioAssetUsage.h"

namespace nolk::runtime
{

// Puts a new audio file in place of a pad's sample. A dropped file is imported into the asset
// store, while already prepared audio is adopted by it; both then go through
// placeImportedPadSample. That step stops the pad, resets its mix and inserts, sets the new
// source, selects the pad and marks the old asset for removal if nothing uses it any more.
// Failures before the swap leave the pad as it was and return a message for the user.
PadSampleReplacementResult ProjectSession::replacePadSampleFromDroppedFile(domain::PadTrackId padTrackId,
                                                                           const juce::File& file,
                                                                           audio::PadAuditionEngine* engine,
                                                                           juce::String displayName,
                                                                           bool keepPreviousAsset)
{
    PadSampleReplacementResult result;

    // Tested before the import, so that no file is copied into the store for a pad that does not
    // exist.
    if (findPadTrack(padTrackId) == nullptr)
    {
        result.message = "Selected pad is not available.";
        return result;
    }

    if (! file.existsAsFile())
    {
        result.message = "Dropped file is not available.";
        return result;
    }

    const auto store = packageLocations.assetStore();
    return placeImportedPadSample(padTrackId,
                                  audioImporter.importer().importSharingIdenticalFiles(file, store,
                                                                                       audioImporter.options()),
                                  engine, std::move(displayName), keepPreviousAsset);
}

PadSampleReplacementResult ProjectSession::replacePadSampleFromPreparedAudio(domain::PadTrackId padTrackId,
                                                                             const audio::PreparedAudioAsset& prepared,
                                                                             audio::PadAuditionEngine* engine,
                                                                             juce::String displayName,
                                                                             bool keepPreviousAsset)
{
    if (findPadTrack(padTrackId) == nullptr)
    {
        // The prepared audio is handed over to this method, so it must be given up here when there
        // is no pad to adopt it for.
        prepared.discard();
        PadSampleReplacementResult result;
        result.message = "Selected pad is not available.";
        return result;
    }

    const auto store = packageLocations.assetStore();
    return placeImportedPadSample(padTrackId, audioImporter.importer().adopt(prepared, store), engine, std::move(displayName),
                                  keepPreviousAsset);
}

PadSampleReplacementResult ProjectSession::placeImportedPadSample(const domain::PadTrackId& padTrackId,
                                                                  audio::AudioAssetImportResult imported,
                                                                  audio::PadAuditionEngine* engine,
                                                                  juce::String displayName, bool keepPreviousAsset)
{
    PadSampleReplacementResult result;
    if (! imported.succeeded)
    {
        // The importer's own message wins; the general one is used only when it gave none.
        result.message = imported.errorMessage.isNotEmpty() ? imported.errorMessage
                                                            : juce::String("Selected file could not be decoded as audio.");
        return result;
    }

    // The import ran on this thread, but look the pad up again rather than trust a pointer
    // taken before it. A copy the import made stays until a save removes it, unused.
    auto* pad = findMutablePadTrack(padTrackId);
    if (pad == nullptr)
    {
        result.message = "Selected pad is not available.";
        return result;
    }

    // Playback of the pad ends before its source is exchanged. The engine is optional, and without
    // one there is nothing to stop.
    if (engine != nullptr)
        engine->stopPad(padTrackId);

    // Copied out, because the pad's source is overwritten below while the removal check still
    // needs the old reference.
    std::optional<domain::AudioAssetReference> previous;
    if (const auto* sample = pad->audioSampleSource())
        previous = sample->asset;

    auto sample = std::move(imported.sampleSource);
    // A name of blanks only counts as none, and the name from the import stays.
    if (const auto trimmed = displayName.trim(); trimmed.isNotEmpty())
        sample.asset.displayName = trimmed.toStdString();

    discardUndoSnapshot(padTrackId);
    // Looked up once more, so that the writes below do not rely on a pointer taken before the undo
    // snapshot was discarded.
    pad = findMutablePadTrack(padTrackId);
    pad->setMixState(domain::PadTrackMixState {});
    pad->setInsertChain(domain::InsertEffectChain {});
    // Taken before the move on the next line empties the sample.
    const auto newReference = sample.asset;
    pad->setAudioSampleSource(std::move(sample));
    // Makes a region snap still under way for the old sample stale, so its result cannot land on
    // the new one.
    padSampleEdits.advanceRegionSnapGeneration();

    markChanged();
    notifyPadTrackChanged(padTrackId);
    selectPadTrack(padTrackId);

    // The saved project still names the old file until the next save, so it is only marked.
    if (! keepPreviousAsset && previous.has_value() && ! storedAudioAssetReferenceMatches(*previous, newReference)
        && ! projectUsesAudioAsset(project, *previous))
        markAssetForRemovalAtNextSave(*previous);

    // Set only at this point, so each earlier return reports a failure.
    result.ok = true;
    return result;
}

} // namespace nolk::runtime
