#pragma once

#include "link/NolkProjectTransferServerState.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace nolk::desktop
{

// What the import-from-phone panel shows of one server state, as texts: the code card, the
// two status cards, the labelled lines (with a 6 px gap before the project lines) and the
// message under them. Painting only places these.
struct NolkImportFromPhoneView
{
    struct Line
    {
        juce::String label;
        juce::String value;
        // A 6 px gap above this line (the first of the incoming project's lines).
        bool gapBefore = false;
    };

    juce::String codeLabel { "PAIRING CODE" };
    juce::String code;
    juce::String codeHint;
    Line leftCard, rightCard;
    std::vector<Line> lines;
    // Empty for none.
    juce::String message;
    // The message is a failure (accent colour) rather than a discovery hint.
    bool messageIsError = false;

    // The value of the first line with that label; empty when the line is not shown.
    juce::String valueOf(const juce::String& label) const;
    bool shows(const juce::String& label) const;
};

inline constexpr const char* phoneImportProtocolText = "2 / transfer=4 / secure=1";

NolkImportFromPhoneView describeImportFromPhoneView(const link::NolkProjectTransferServerState& state,
                                                    bool manualView);

// "-" for no total, else "received / total bytes  percent%" with one decimal.
juce::String phoneImportProgressText(std::uint64_t received, std::uint64_t total);

} // namespace nolk::desktop
