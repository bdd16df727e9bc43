#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

namespace nolk::desktop
{

class DesktopDetachedWorkspaceComponent;

// The second top-level window, "Nolk Studio Workspace", that holds the detached workspace. Its
// close button only posts the close to the owner, who re-attaches the workspace and deletes
// the window; moves and resizes are reported so the owner can keep the bounds.
class DesktopDetachedWorkspaceWindow final : public juce::DocumentWindow
{
public:
    static constexpr const char* title = "Nolk Studio Workspace";
    static constexpr int minimumWidth = 900;
    static constexpr int minimumHeight = 560;

    // Without positive bounds the window opens centred on the main display (`mainUserArea` when
    // given, else the system's main display).
    DesktopDetachedWorkspaceWindow(std::unique_ptr<DesktopDetachedWorkspaceComponent> content,
                                   juce::Rectangle<int> bounds, std::function<void()> onClose,
                                   std::function<void(juce::Rectangle<int>)> onBoundsChanged,
                                   std::optional<juce::Rectangle<int>> mainUserArea = std::nullopt);
    ~DesktopDetachedWorkspaceWindow() override;

    DesktopDetachedWorkspaceComponent& content() noexcept { return *contentComponent; }

    void resized() override;
    void moved() override;
    void closeButtonPressed() override;

private:
    void reportBounds();

    DesktopDetachedWorkspaceComponent* contentComponent = nullptr;
    std::function<void()> closeCallback;
    std::function<void(juce::Rectangle<int>)> boundsCallback;
    // Goes false with the window: a close posted just before it went must not run.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

} // namespace nolk::desktop
