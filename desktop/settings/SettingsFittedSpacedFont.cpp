/*
 * Forwards to the shared font fitting with tracking fixed at 1, the spacing the header's contract
 * assumes.
 */
#include "desktop/settings/SettingsFittedSpacedFont.h"

#include "ui/drawing/SpacedText.h"

namespace nolk::desktop
{

juce::Font fittedSettingsSpacedFont(juce::Font font, const juce::String& text, int maxWidth, float minimumScale)
{
    return ui::fittedSpacedFont(std::move(font), text, maxWidth, minimumScale, 1.0f);
}

} // namespace nolk::desktop
