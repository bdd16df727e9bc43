#include "sequencer/realtime/SequencerValueRules.h"

namespace nolk::sequencer
{

bool isValidSequenceNumber(int number) noexcept
{
    return number >= 1 && number <= 99;
}

bool isValidTempoBpm(double bpm) noexcept
{
    // Written so that a NaN fails both comparisons.
    return bpm >= 20.0 && bpm <= 300.0;
}

} // namespace nolk::sequencer
