#pragma once

#include "runtime/SessionSequencerEngine.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/SequencerSequenceEngine.h"

#include <string>

namespace nolk::runtime::test
{

// Stands in for the audio engine's sequencer: the state is the last accepted text, and any
// text containing `refusedMarker` is refused, as the engine refuses text it cannot read.
class FakeSequencerEngine : public SessionSequencerEngine
{
public:
    std::string state;
    std::string refusedMarker { "unreadable" };
    int clearCalls { 0 };
    int killCalls { 0 };
    int loadCalls { 0 };
    int songRefreshCalls { 0 };
    int playbackSequenceCalls { 0 };
    bool transportPlaying { false };

    std::string saveSequencerStateJson() override { return state; }

    bool loadSequencerStateJson(const std::string& json) override
    {
        ++loadCalls;
        if (json.find(refusedMarker) != std::string::npos)
            return false;
        state = json;
        return true;
    }

    void clearSequencerState() override
    {
        ++clearCalls;
        state = "{\"cleared\":true}";
    }

    void killAllAudioNow() override { ++killCalls; }
    void refreshSequencerPlaybackSongSnapshot() override { ++songRefreshCalls; }
    bool setSequencerPlaybackSequenceNumber(std::uint8_t) override
    {
        ++playbackSequenceCalls;
        return true;
    }
    bool isSequencerTransportPlaying() const override { return transportPlaying; }

    sequencer::SequencerPatternEngine& sequencerPatternEngine() override { return patterns; }
    sequencer::SequencerSequenceEngine& sequencerSequenceEngine() override { return sequences; }
    sequencer::SequencerArrangementEngine& sequencerArrangement() override { return arrangement; }

    sequencer::SequencerPatternEngine patterns;
    sequencer::SequencerSequenceEngine sequences;
    sequencer::SequencerArrangementEngine arrangement;
};

} // namespace nolk::runtime::test
