/*
 * Copies a pad's playback descriptor field by field into a new engine request; fields not set here
 * keep the request's defaults. padAuditionRequestFor makes the same copy, so a setting added to
 * one has to be added to the other for both to play alike.
 */
#include "runtime/PadAuditionRequestFromDescriptor.h"

namespace nolk::runtime
{

audio::PadAuditionRequest padAuditionRequestFromDescriptor(const PadPlaybackDescriptor& descriptor)
{
    audio::PadAuditionRequest request;
    request.padTrackId = descriptor.padTrackId;
    request.sampleFile = descriptor.asset.file;
    request.sampleMetadata = descriptor.metadata;
    request.region = descriptor.region;
    request.chopCues = descriptor.chopCuePoints;
    request.triggerMode = static_cast<std::int32_t>(descriptor.triggerMode);
    request.pitchSemitones = descriptor.pitchSemitones;
    request.adsr = descriptor.adsr;
    request.loopSettings = descriptor.loop;
    request.reverse = descriptor.reverse;
    request.voiceSettings = descriptor.voice;
    request.characterEngineState = descriptor.character;
    request.muteGroup = descriptor.muteGroup;
    request.velocityGain = 1.0f;
    return request;
}

} // namespace nolk::runtime
