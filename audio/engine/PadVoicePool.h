#pragma once

#include "audio/engine/MixerChannelRoute.h"
#include "audio/engine/PadAuditionVoice.h"
#include "audio/engine/PadTriggerRequest.h"
#include "audio/engine/PadTriggerSerials.h"
#include "audio/engine/PreparedPadPlayback.h"
#include "domain/PadTrackId.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace nolk::audio
{

// The sample pads' voices: a fixed pool, the list of those that may sound, and the rules by
// which a hit takes voices and silences others (monophonic pads, a pad's voice limit, mute
// groups, chop slices, chords, a full pool). Built off the audio thread; everything else runs
// on the rendering thread and never allocates: the list holds room for the whole pool.
class PadVoicePool
{
public:
    explicit PadVoicePool(std::size_t size);

    std::size_t size() const noexcept { return voices.size(); }
    PadAuditionVoice& voice(std::size_t index) { return voices.at(index); }
    const PadAuditionVoice& voice(std::size_t index) const { return voices.at(index); }
    // The voices that may sound, in the order they started; some may have ended since the
    // last removeEndedVoices.
    const std::vector<std::size_t>& listedIndices() const noexcept { return listed; }
    bool noneListed() const noexcept { return listed.empty(); }

    // Starts the voices of one sample-pad hit at the host's rate. False when the pool ran out
    // of voices: the rest of the hit is dropped and the oldest sounding voice fades out to make
    // room. Instruments are not voices of this pool.
    bool startHit(const PreparedPadPlayback& playback, const PadTriggerRequest& trigger, double hostSampleRate);
    // The trigger order shared with the instrument notes: every hit and note takes the next.
    PadTriggerSerials& triggerSerials() noexcept { return serials; }
    std::uint32_t lastTriggerSerial() const noexcept { return serials.last(); }

    // Calls visit(voice) for each listed voice, ended or not.
    template <typename Visit>
    void forEachListedVoice(Visit&& visit)
    {
        for (const auto index : listed)
            if (index < voices.size())
                visit(voices[index]);
    }
    template <typename Visit>
    void forEachListedVoice(Visit&& visit) const
    {
        for (const auto index : listed)
            if (index < voices.size())
                visit(voices[index]);
    }

    // Renders every sounding voice into the bus busFor(voice) names through route; a voice whose
    // bus is null neither sounds nor advances. Ended voices leave the list afterwards.
    template <typename BusFor>
    void render(int startSample, int numSamples, const MixerChannelRoute& route, BusFor&& busFor)
    {
        for (const auto index : listed)
        {
            if (index >= voices.size())
                continue;
            auto& sounding = voices[index];
            if (! sounding.isActive())
                continue;
            if (auto* bus = busFor(static_cast<const PadAuditionVoice&>(sounding)))
                sounding.render(*bus, startSample, numSamples, route, false); // the bus is metered
        }
        removeEndedVoices();
    }

    int activeVoiceCountForPad(const domain::PadTrackId& padTrackId) const noexcept;
    // The pad's oldest listed voice; without one the oldest sounding voice of any pad.
    std::size_t oldestActiveVoiceIndexForPad(const domain::PadTrackId& padTrackId) const noexcept;
    std::size_t oldestActiveVoiceIndex() const noexcept;
    std::optional<std::size_t> findInactiveVoiceIndex() const noexcept;
    void forceKillVoicesOfPad(const domain::PadTrackId& padTrackId) noexcept;
    void forceKillVoicesOfMuteGroup(int muteGroup) noexcept;
    // Every sounding voice fades out in 2 ms, except those already fading.
    void forceKillActiveVoices() noexcept;
    void removeEndedVoices() noexcept;
    // Every voice silent and unlisted, the search from the first voice.
    void reset();

private:
    void listVoice(std::size_t index) noexcept;
    void makeRoomForNextHit() noexcept;

    std::vector<PadAuditionVoice> voices; // never resized after construction
    std::vector<std::size_t> listed;
    std::size_t searchStart { 0 };
    PadTriggerSerials serials;
};

} // namespace nolk::audio
