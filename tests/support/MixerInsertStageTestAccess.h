#pragma once

#include "audio/engine/MixerInsertStage.h"

namespace nolk::audio
{

// Tests' view of the insert stage's banks, while no block renders: the audio thread's, and the
// publishing thread's one per routing slot.
class MixerInsertStageTestAccess
{
public:
    static MixerInsertProcessorBank& audioBank(MixerInsertStage& stage) noexcept { return *stage.audioSideBank; }
    static MixerInsertProcessorBank& slotBank(MixerInsertStage& stage, int slot)
    {
        return *stage.slotBanks.at(static_cast<std::size_t>(slot));
    }
};

} // namespace nolk::audio
