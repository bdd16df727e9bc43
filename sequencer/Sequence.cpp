/*
 * Gives a sequence's bar length in ticks by handing its signature to another overload.
 */
#include "sequencer/Sequence.h"

#include "sequencer/realtime/TimeSignature.h"

namespace nolk::sequencer
{

std::int64_t ticksPerBar(const Sequence& sequence) noexcept
{
    return ticksPerBar(sequence.signatureNumerator, sequence.signatureDenominator);
}

} // namespace nolk::sequencer
