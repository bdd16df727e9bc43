/*
 * Probes by extension first and asks the registry to open by content only when that fails; both
 * ways build their result with AudioFileProbe::resultFor, so callers see the same fields.
 */
#include "audio/samples/AudioContentProbe.h"

#include "audio/samples/AudioFileProbe.h"
#include "audio/samples/AudioFormatRegistry.h"

namespace nolk::audio
{

std::optional<AudioFileProbeResult> AudioContentProbe::probe(const juce::File& file) const
{
    if (! file.existsAsFile())
        return std::nullopt;
    if (auto byExtension = AudioFileProbe().probe(file))
        return byExtension;

    const auto opened = sharedAudioFormatRegistry().openByContent(file);
    if (opened.reader == nullptr)
        return std::nullopt;
    return AudioFileProbe::resultFor(opened, file);
}

} // namespace nolk::audio
