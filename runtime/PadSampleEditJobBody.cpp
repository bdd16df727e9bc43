/*
 * Carries out a destructive pad edit in two steps: the first writes a temporary audio file for the
 * requested kind, the second imports that file as an asset and composes the pad's new source from
 * it. Both work from the source captured in the job input, so they agree on the frames an edit
 * covers. A resample takes its own path through a private engine. Failures that the renderers or
 * the importer report come back as outcomes with a message, and the second step expects a render
 * that succeeded.
 */
#include "runtime/PadSampleEditJobBody.h"

#include "audio/engine/ExternalPluginInsertProcessor.h"
#include "audio/engine/PadAuditionEngine.h"
#include "audio/engine/PadResampleRenderRequest.h"
#include "audio/samples/AudioAssetImporter.h"
#include "audio/samples/edit/AudioSampleCropRenderer.h"
#include "project/ProjectAssetStore.h"
#include "runtime/OfflineRenderInputs.h"
#include "runtime/PadSampleEditComposition.h"
#include "runtime/PadSampleEditRules.h"

#include <utility>

namespace nolk::runtime
{

namespace
{
constexpr float normalizeTargetPeak = 0.999f; // about -0.0087 dBFS

// For the renders where success means a new sample, so changed simply follows succeeded. Normalize
// can succeed without changing anything and fills its outcome itself.
PadSampleRenderOutcome outcomeOf(const audio::AudioSampleCropRenderResult& result)
{
    PadSampleRenderOutcome outcome;
    outcome.ok = result.succeeded;
    outcome.changed = result.succeeded;
    outcome.renderedFile = result.file;
    outcome.message = result.succeeded ? juce::String() : result.errorMessage;
    return outcome;
}
} // namespace

// A new AudioAssetImporter is made for each call, so no importer object is shared between stores.
PadSampleEditJobBody::PadSampleEditJobBody()
    : PadSampleEditJobBody([](const juce::File& file, const audio::AudioAssetStore& store,
                              audio::AudioAssetImportOptions options)
                           { return audio::AudioAssetImporter().import(file, store, options); })
{
}

// The function must be callable: store() invokes it without a check, and an empty std::function
// throws std::bad_function_call.
PadSampleEditJobBody::PadSampleEditJobBody(Importer importerToUse) : importer(std::move(importerToUse)) {}

juce::String PadSampleEditJobBody::storeFailureText(PadSampleJobKind kind)
{
    switch (kind)
    {
        case PadSampleJobKind::truncate: return "Could not store the truncated sample.";
        case PadSampleJobKind::normalize: return "Could not store the normalized sample.";
        case PadSampleJobKind::remove: return "Could not store the removed sample.";
        case PadSampleJobKind::resample: return "Could not store the resampled pad.";
        case PadSampleJobKind::stretch: return "Could not store the stretched sample.";
    }
    // Reached only by a value outside the listed kinds. With no default label, compilers can warn
    // when a new kind is not handled.
    return "Could not store the edited sample.";
}

PadSampleRenderOutcome PadSampleEditJobBody::render(const PadSampleJobInput& input)
{
    const audio::AudioSampleCropRenderer renderer;
    // Region 0.25..0.5 of a 48000-frame sample gives frames 12000..24000. The frames count in the
    // captured sample, so sourceFile must hold that same audio.
    const auto range = padSampleRangeFor(input.source);

    switch (input.kind)
    {
        case PadSampleJobKind::truncate:
            return outcomeOf(renderer.renderCroppedCopy(input.sourceFile, range.start, range.end, false));

        case PadSampleJobKind::normalize:
        {
            const auto result = renderer.renderNormalizedCopy(input.sourceFile, range.start, range.end,
                                                              normalizeTargetPeak);
            PadSampleRenderOutcome outcome;
            outcome.ok = result.succeeded;
            // A render that succeeds with nothing to change reports ok but not changed;
            // PadSampleJobWork then skips the store.
            outcome.changed = result.succeeded && result.changed;
            outcome.renderedFile = result.file;
            outcome.message = result.succeeded ? juce::String() : result.errorMessage;
            return outcome;
        }

        case PadSampleJobKind::remove:
            return outcomeOf(renderer.renderRemovedCopy(input.sourceFile, range.start, range.end));

        case PadSampleJobKind::stretch:
            // The frames come from the input's own startSample and endSample, not from range, so
            // the request must fill them in along with targetSamples.
            return outcomeOf(renderer.renderTimeStretchedCopy(input.sourceFile, input.startSample, input.endSample,
                                                              input.targetSamples));

        case PadSampleJobKind::resample:
            return renderResample(input);
    }
    return {};
}

PadSampleRenderOutcome PadSampleEditJobBody::renderResample(const PadSampleJobInput& input)
{
    // Declared outside the block so that the file and message outlive the engine and its host.
    audio::PadResampleRenderResult result;
    if (input.resampleRenderRequest != nullptr)
    {
        // A private engine that no device drives, with a plug-in host of its own made by the
        // live one: the print never prepares or processes the instances the audio thread plays.
        // Without one, a pad with plug-in inserts refuses to print. Both go when the render is
        // done, the engine first.
        std::unique_ptr<audio::ExternalPluginInsertProcessor> host;
        makeOfflineRenderHost(input.pluginProcessor, host);
        audio::PadAuditionEngineOptions options;
        options.mode = 0;
        options.maxVoices = 0;
        // Declared after host and therefore destroyed before it. The engine is handed only a raw
        // pointer to the host, so swapping the two declarations would delete the host first.
        auto engine = std::make_unique<audio::PadAuditionEngine>(std::move(options));
        engine->setExternalPluginInsertProcessor(host.get());
        result = engine->renderPadResampleToTemporaryFile(*input.resampleRenderRequest);
    }

    PadSampleRenderOutcome outcome;
    outcome.ok = result.ok;
    outcome.changed = result.ok;
    outcome.renderedFile = result.file;
    // The engine's message is a std::string read as UTF-8, which keeps non-ASCII characters
    // intact; an empty one is replaced by a general sentence.
    if (! result.ok)
        outcome.message = result.message.empty() ? juce::String("Could not prepare the resampled pad.")
                                                 : juce::String::fromUTF8(result.message.c_str());
    return outcome;
}

// Does not look at rendered.ok and does not delete the temporary file itself; PadSampleJobWork
// checks the first before the call and does the second after it.
PadSampleStoreOutcome PadSampleEditJobBody::store(const PadSampleJobInput& input, const PadSampleRenderOutcome& rendered)
{
    // The rendered file is already in its final form: no conversion to the session's format.
    const project::ProjectAssetStore assetStore(input.stagingRoot, input.projectLocation);
    const auto imported = importer(rendered.renderedFile, assetStore, audio::AudioAssetImportOptions { 0.0, 0 });

    PadSampleStoreOutcome outcome;
    if (! imported.succeeded)
    {
        outcome.message = imported.errorMessage.isNotEmpty() ? imported.errorMessage : storeFailureText(input.kind);
        return outcome;
    }

    const auto& captured = input.source;
    const auto& made = imported.sampleSource;
    switch (input.kind)
    {
        case PadSampleJobKind::truncate: outcome.editedSource = composeTruncatedSource(captured, made); break;
        case PadSampleJobKind::normalize: outcome.editedSource = composeNormalizedSource(captured, made); break;
        case PadSampleJobKind::remove:
            // Computes the range again from the captured source, which gives the same frames
            // render() cut out. Loop and cues would shift by the wrong amount if the two differed.
            outcome.editedSource = composeRemovedSource(captured, made, padSampleRangeFor(captured));
            break;
        case PadSampleJobKind::stretch: outcome.editedSource = composeStretchedSource(captured, made); break;
        case PadSampleJobKind::resample: outcome.editedSource = composeResampledSource(captured, made); break;
    }
    outcome.ok = true;
    // Reported so that the job can delete the new asset if the edit is dropped before its
    // hand-back.
    outcome.storedFile = imported.storedFile;
    return outcome;
}

} // namespace nolk::runtime
