/*
 * Builds small domain values for pad tests: ids, sample sources, inserts and plugin states. The
 * helpers keep no state and do not depend on each other. Nothing here writes a file, so a sample's
 * path is only a name.
 */
#pragma once

#include "domain/AudioSampleSource.h"
#include "domain/InsertEffectChain.h"
#include "domain/PadTrackId.h"

#include <juce_core/juce_core.h>

#include <string>

namespace nolk::runtime::test
{

inline domain::PadTrackId padId(std::uint16_t group, std::uint16_t pad)
{
    return domain::PadTrackId { domain::GroupId { group }, pad };
}

// A sample source naming "assets/<id>.wav", 48000 frames at 48 kHz.
inline domain::AudioSampleSource sampleNamed(const std::string& assetId)
{
    domain::AudioSampleSource sample;
    sample.asset.assetId = assetId;
    sample.asset.packageRelativeAssetPath = "assets/" + assetId + ".wav";
    sample.asset.displayName = assetId;
    sample.asset.fileExtension = "wav";
    sample.metadata.sampleRate = 48000.0;
    sample.metadata.numChannels = 2;
    // Agrees with the rate and the duration, 48000 / 48000.0 = 1.0 s; change the three together.
    sample.metadata.lengthInSamples = 48000;
    sample.metadata.durationSeconds = 1.0;
    return sample;
}

inline domain::InsertEffectState internalInsert(const std::string& id, bool bypassed = false)
{
    domain::InsertEffectState insert;
    insert.id = id;
    insert.kind = domain::InsertEffectKind::internal;
    insert.type = domain::InsertEffectType::delay;
    insert.bypassed = bypassed;
    return insert;
}

inline domain::ExternalPluginInsertState pluginState(const std::string& identifier, const std::string& sharedId = {})
{
    domain::ExternalPluginInsertState state;
    state.name = "Synth " + identifier;
    state.formatName = "VST3";
    state.identifier = identifier;
    state.sharedInstanceId = sharedId;
    return state;
}

inline bool isHexInstanceId(const std::string& text)
{
    // The length test also refuses an empty text, in which no wrong character would be found.
    // Upper-case digits are refused.
    return text.size() == 32 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

} // namespace nolk::runtime::test
