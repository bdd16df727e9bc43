#include "domain/AudioTrackModel.h"

#include "domain/AutomationLaneFitting.h"

#include <utility>

namespace nolk::domain
{

AudioTrackModel::AudioTrackModel(std::uint64_t id,
                                 std::string name,
                                 MixerChannelState mixState,
                                 InsertEffectChain insertChain,
                                 TrackColour colour,
                                 AudioTrackChannelMode channelMode,
                                 AudioTrackKind kind,
                                 std::optional<ExternalPluginInsertState> plugin,
                                 std::string instrumentMidiInputSourceId)
    : trackId(id),
      trackName(std::move(name)),
      trackMixState(mixState),
      trackInsertChain(std::move(insertChain)),
      trackColourValue(colour),
      trackChannelMode(channelMode),
      trackKind(kind),
      instrumentPlugin(std::move(plugin)),
      midiInputSourceId(std::move(instrumentMidiInputSourceId))
{
    if (! isInstrumentTrack())
    {
        instrumentPlugin.reset();
        midiInputSourceId.clear();
        return;
    }

    if (instrumentPlugin.has_value() && ! instrumentPlugin->isValid())
        instrumentPlugin.reset();

    nameUnnamedInstrumentTrack();
}

void AudioTrackModel::nameUnnamedInstrumentTrack()
{
    if (trackName.empty())
        trackName = "INSTRUMENT " + std::to_string(trackId);
}

const ExternalPluginInsertState* AudioTrackModel::instrumentPluginSource() const noexcept
{
    if (! isInstrumentTrack() || ! instrumentPlugin.has_value() || ! instrumentPlugin->isValid())
        return nullptr;

    return &*instrumentPlugin;
}

void AudioTrackModel::setName(std::string name)
{
    trackName = std::move(name);
}

bool AudioTrackModel::setMixState(MixerChannelState mixState)
{
    if (! mixState.isValid())
        return false;

    trackMixState = mixState;
    return true;
}

bool AudioTrackModel::setTrackColour(TrackColour colour)
{
    trackColourValue = colour;
    return true;
}

bool AudioTrackModel::setInsertChain(InsertEffectChain chain)
{
    if (! chain.isValid())
        return false;

    trackInsertChain = std::move(chain);
    pruneAutomationLanesForInsertChain(trackAutomation, trackInsertChain);
    return true;
}

bool AudioTrackModel::setInsertEffectParam(const std::string& effectId, int index, float value)
{
    return trackInsertChain.setEffectParam(effectId, index, value);
}

bool AudioTrackModel::setAutomationState(AutomationState automation)
{
    if (! automation.isValid())
        return false;

    trackAutomation = std::move(automation);
    pruneAutomationLanesForInsertChain(trackAutomation, trackInsertChain);
    return true;
}

bool AudioTrackModel::setAutomationLane(AutomationLane lane)
{
    if (! normalizeAutomationLaneForInsertChain(lane, trackInsertChain))
        return false;

    return trackAutomation.setLane(std::move(lane));
}

bool AudioTrackModel::removeAutomationLaneForParameter(const std::string& parameterId)
{
    return trackAutomation.removeLaneForParameter(parameterId);
}

bool AudioTrackModel::setChannelMode(AudioTrackChannelMode channelMode)
{
    trackChannelMode = channelMode;
    return true;
}

bool AudioTrackModel::setInstrumentPluginSource(ExternalPluginInsertState plugin)
{
    if (! isInstrumentTrack() || ! plugin.isValid())
        return false;

    trackName = plugin.descriptiveName.empty() ? plugin.name : plugin.descriptiveName;
    instrumentPlugin = std::move(plugin);
    return true;
}

bool AudioTrackModel::clearInstrumentPluginSource()
{
    if (! isInstrumentTrack() || ! instrumentPlugin.has_value())
        return false;

    instrumentPlugin.reset();
    nameUnnamedInstrumentTrack();
    return true;
}

bool AudioTrackModel::setInstrumentMidiInputSourceId(std::string sourceId)
{
    if (! isInstrumentTrack() || sourceId == midiInputSourceId)
        return false;

    midiInputSourceId = std::move(sourceId);
    return true;
}

} // namespace nolk::domain
