/*
 * Paints a bold X as a button and repaints it when the theme changes. The constructor registers it
 * with the theme and the destructor removes it, so the theme must outlive the button.
 */
#include "desktop/live/LiveModalCloseButton.h"

#include "desktop/live/LiveFittedText.h"
#include "ui/drawing/MonoFont.h"
#include "ui/theme/ThemeSettings.h"

namespace nolk::desktop
{
namespace
{
using Role = ui::ThemeColourRole;
}

DesktopLiveWorkspace::ModalCloseButton::ModalCloseButton(ui::ThemeSettings& themeToUse)
    : juce::Button("Close live effect selector"), theme(themeToUse)
{
    theme.addListener(*this);
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
}

DesktopLiveWorkspace::ModalCloseButton::~ModalCloseButton()
{
    theme.removeListener(*this);
}

void DesktopLiveWorkspace::ModalCloseButton::themeChanged()
{
    repaint();
}

void DesktopLiveWorkspace::ModalCloseButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    const auto accent = theme.colour(Role::accent);
    auto colour = theme.colour(Role::primaryText);
    // Down is tested before highlighted because a pressed button can be both, and the full accent
    // has to win over the 45 percent blend.
    if (down)
        colour = accent;
    else if (highlighted)
        colour = colour.interpolatedWith(accent, 0.45f);
    g.setColour(colour);
    drawLiveCentredSpacedText(g, "X", getLocalBounds(), monoFont(18.0f, juce::Font::bold), 0.76f);
}

} // namespace nolk::desktop
