/*
 * Replays an audio track's input choice by handing the track id and either the later or the
 * earlier source id to one callback, whose result becomes the step's own.
 */
#include "desktop/controller/undo/AudioTrackInputSourceUndoAction.h"

namespace nolk::desktop
{

AudioTrackInputSourceUndoAction::AudioTrackInputSourceUndoAction(Apply applyToUse, std::uint64_t track,
                                                                 juce::String before, juce::String after)
    : apply(std::move(applyToUse)), trackId(track), beforeSourceId(std::move(before)), afterSourceId(std::move(after))
{
}

bool AudioTrackInputSourceUndoAction::perform()
{
    // Tested before the skip flag, so without a callback even the first perform fails.
    if (!apply)
        return false;
    if (skipFirstPerform)
    {
        skipFirstPerform = false;
        return true;
    }
    return apply(trackId, afterSourceId);
}

bool AudioTrackInputSourceUndoAction::undo()
{
    return apply ? apply(trackId, beforeSourceId) : false;
}

} // namespace nolk::desktop
