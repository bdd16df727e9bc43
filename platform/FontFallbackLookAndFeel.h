#pragma once

#include "platform/FontconfigFallbackTypeface.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <mutex>
#include <utility>

namespace nolk::platform
{

// The application's look: the framework's own, with every typeface wrapped in a
// FontconfigFallbackTypeface, one per face.
class FontFallbackLookAndFeel final : public juce::LookAndFeel_V4
{
public:
    juce::Typeface::Ptr getTypefaceForFont(const juce::Font& font) override;

private:
    std::mutex lock;
    std::map<std::pair<juce::String, juce::String>, juce::Typeface::Ptr> wrapped;
};

} // namespace nolk::platform
