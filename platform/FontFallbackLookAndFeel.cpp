/*
 * Takes the typeface the framework picks for a font and returns a wrapper cached by name and
 * style, so fallbacks already found are reused.
 */
#include "platform/FontFallbackLookAndFeel.h"

namespace nolk::platform
{

juce::Typeface::Ptr FontFallbackLookAndFeel::getTypefaceForFont(const juce::Font& font)
{
    auto face = juce::LookAndFeel_V4::getTypefaceForFont(font);
    if (face == nullptr)
        return face;
    // Held through wrap(), so two threads cannot wrap the same new face twice.
    const std::lock_guard<std::mutex> guard(lock);
    const auto key = std::make_pair(face->getName(), face->getStyle());
    auto found = wrapped.find(key);
    if (found == wrapped.end())
        found = wrapped.emplace(key, FontconfigFallbackTypeface::wrap(face)).first;
    return found->second;
}

} // namespace nolk::platform
