/*
 * Supplies frame callbacks driven by a component's vertical blank: the factory is a lambda that
 * wraps each onFrame in a new object.
 */
#include "ui/timing/UiFrameCallback.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace nolk::ui
{
namespace
{
class VBlankFrameCallback final : public UiFrameCallback
{
public:
    VBlankFrameCallback(juce::Component& component, std::function<void()> onFrame)
        : attachment(&component, std::move(onFrame))
    {
    }

private:
    // Owning the attachment ties the callbacks to this object's lifetime.
    juce::VBlankAttachment attachment;
};
} // namespace

UiFrameCallbackFactory displayFrameCallbacks()
{
    return [](juce::Component& component, std::function<void()> onFrame) -> std::unique_ptr<UiFrameCallback> {
        return std::make_unique<VBlankFrameCallback>(component, std::move(onFrame));
    };
}

} // namespace nolk::ui
