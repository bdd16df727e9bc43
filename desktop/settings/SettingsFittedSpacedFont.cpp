#include "desktop/settings/SettingsFittedSpacedFont.h"

#include "ui/drawing/SpacedText.h"

namespace nolk::desktop
{

juce::Font fittedSettingsSpacedFont(juce::Font font, const juce::String& text, int maxWidth, float minimumScale)
{
    const auto minimum = font.getHeight() * minimumScale;
    if (font.getHeight() <= minimum)
        return font;
    while (spacedTextWidth(font, text, 1.0f) > static_cast<float>(maxWidth))
    {
        font = font.withHeight(font.getHeight() - 0.5f);
        if (font.getHeight() <= minimum)
            break;
    }
    return font;
}

} // namespace nolk::desktop
