#pragma once

// A callback once per display frame while it is alive. The application's follow the display's
// refresh (the framework's vertical-blank attachment); tests hand in frames they fire themselves.
#include <functional>
#include <memory>

namespace juce
{
class Component;
}

namespace nolk::ui
{

class UiFrameCallback
{
public:
    virtual ~UiFrameCallback() = default;
};

// Attaches onFrame to the component's display until the returned object is destroyed.
using UiFrameCallbackFactory =
    std::function<std::unique_ptr<UiFrameCallback>(juce::Component& component, std::function<void()> onFrame)>;

UiFrameCallbackFactory displayFrameCallbacks();

} // namespace nolk::ui
