/*
 * Sorts commands into those a block rendered ahead may carry out and those it must stop before.
 */
#include "audio/engine/AudioCommand.h"

namespace nolk::audio
{

bool commandNeedsDirectBlock(const AudioCommand& command) noexcept
{
    const auto code = static_cast<int>(command.type);
    if (command.type == AudioCommandType::triggerPad)
        return command.trigger.source == PadTriggerSource::manual;
    // Relies on the enum's numeric order: codes 2 to 10 match, 0 and 11 do not.
    return code >= static_cast<int>(AudioCommandType::instrumentTrackNoteOn)
           && code <= static_cast<int>(AudioCommandType::killAll);
}

} // namespace nolk::audio
