#pragma once

#include "audio/samples/AudioAssetImportOptions.h"
#include "audio/samples/AudioAssetImportResult.h"
#include "runtime/PadSampleJobBody.h"

#include <functional>
#include <memory>

namespace nolk::audio
{
class AudioAssetStore;
}

namespace nolk::runtime
{

// The destructive edits as they really run on the session's worker: each renders the pad's
// sample with the sample-edit renderers into a temporary WAV, then stores that file as a new
// project asset (at its own rate and depth, whatever the session imports at) and builds the
// pad's edited source from it.
class PadSampleEditJobBody final : public PadSampleJobBody
{
public:
    // Stores a rendered file in the project's assets; the real importer unless a test says
    // otherwise.
    using Importer = std::function<audio::AudioAssetImportResult(const juce::File&, const audio::AudioAssetStore&,
                                                                 audio::AudioAssetImportOptions)>;

    PadSampleEditJobBody();
    explicit PadSampleEditJobBody(Importer importerToUse);

    PadSampleRenderOutcome render(const PadSampleJobInput& input) override;
    PadSampleStoreOutcome store(const PadSampleJobInput& input, const PadSampleRenderOutcome& rendered) override;

    // The text a failed store reports when the importer gave none: "Could not store the
    // truncated sample." and so on.
    static juce::String storeFailureText(PadSampleJobKind kind);

private:
    static PadSampleRenderOutcome renderResample(const PadSampleJobInput& input);

    Importer importer;
};

} // namespace nolk::runtime
