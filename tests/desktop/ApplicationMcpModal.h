#pragma once

// The real application's MCP dialog from outside: where the header's MCP button and the dialog's
// parts lie over the controller's area, and what the X clipboard holds after a COPY button.
#include "tests/desktop/XClipboard.h"

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <string>

namespace nolk::test
{

// The MCP dialog's parts in the controller's coordinates, for a controller area of `width` x
// `height`, as the dialog lays them out; the MCP button as the header places it over `header`.
struct McpModalGeometry
{
    juce::Point<int> mcpButton;
    juce::Rectangle<int> stateLine;
    juce::Rectangle<int> onButton;
    juce::Rectangle<int> offButton;
    juce::Rectangle<int> copyCodex;
    juce::Rectangle<int> copyClaude;
    juce::Rectangle<int> tokenField;

    McpModalGeometry(int width, int height, juce::Rectangle<int> header)
    {
        // Right of the header, left of the settings button.
        mcpButton = { header.getRight() - 20 - 40 - 6 - 20, header.getCentreY() };
        const int W = std::min(width, 696), H = std::min(height, 556);
        const juce::Point<int> contentOrigin((width - W + 36) / 2 + 28, (height - H + 36) / 2 + 22);
        const int cw = W - 92;
        stateLine = { contentOrigin.x + 16, contentOrigin.y + 50 + 12 + 20, cw - 32, 28 };
        // ON and OFF at the right of the status section's bottom row.
        offButton = { contentOrigin.x + cw - 84, contentOrigin.y + 50 + 112 - 12 - 34, 68, 34 };
        onButton = offButton.translated(-68 - 8, 0);
        const int copyTop = contentOrigin.y + 174 + 152 - 12 - 34;
        copyCodex = { contentOrigin.x + cw - 16 - 132, copyTop, 132, 34 };
        copyClaude = { copyCodex.getX() - 10 - 146, copyTop, 146, 34 };
        tokenField = { contentOrigin.x + 92, contentOrigin.y + 174 + 152 + 12 + 12 + 20, cw - 108, 34 };
    }
};

} // namespace nolk::test
