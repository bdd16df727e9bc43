#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>
#include <functional>

namespace nolk::desktop
{

// An audio track's input change, already made when recorded: the first perform only arms the
// step, later ones and undo put the input back through the same apply path the menu used, so
// the device inputs and the routing follow.
class AudioTrackInputSourceUndoAction final : public juce::UndoableAction
{
public:
    using Apply = std::function<bool(std::uint64_t trackId, const juce::String& sourceId)>;

    AudioTrackInputSourceUndoAction(Apply apply, std::uint64_t trackId, juce::String beforeSourceId,
                                    juce::String afterSourceId);

    bool perform() override;
    bool undo() override;
    int getSizeInUnits() override { return 1; }

private:
    Apply apply;
    std::uint64_t trackId;
    juce::String beforeSourceId;
    juce::String afterSourceId;
    bool skipFirstPerform = true;
};

} // namespace nolk::desktop
