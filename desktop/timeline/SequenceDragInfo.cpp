/*
 * Turns the untyped value of a drag into checked fields: a wrong type or number ends the read,
 * while other unusable fields fall back to defaults.
 */
#include "desktop/timeline/SequenceDragInfo.h"

#include "sequencer/realtime/TimeSignature.h"

#include <algorithm>

namespace nolk::desktop
{

std::optional<SequenceDragInfo> sequenceDragInfoFromDescription(const juce::var& description)
{
    if (!description.isObject() || description["type"].toString() != sequenceDragType)
        return std::nullopt;
    // Text without a leading number reads as 0 and is refused below, while 300 becomes 255 and so
    // fits the narrowing cast.
    const auto number = std::clamp(description["sequenceNumber"].toString().getIntValue(), 0, 255);
    if (number == 0)
        return std::nullopt;

    SequenceDragInfo info;
    info.sequenceNumber = static_cast<std::uint8_t>(number);
    info.bars = std::max(1, description["bars"].toString().getIntValue());
    info.signatureNumerator = std::clamp(description["signatureNumerator"].toString().getIntValue(), 1, 16);
    info.signatureDenominator = std::clamp(description["signatureDenominator"].toString().getIntValue(), 1, 16);
    if (!sequencer::isValidSignature(info.signatureNumerator, info.signatureDenominator))
        info.signatureNumerator = info.signatureDenominator = 4;
    const auto name = description["name"].toString();
    // Trimming serves only the blank test; a real name keeps its outer spaces.
    info.name = name.trim().isEmpty() ? "SEQUENCE " + juce::String(number) : name;
    return info;
}

} // namespace nolk::desktop
