#include "desktop/settings/DesktopProjectNameOverlay.h"

#include "desktop/settings/DesktopOverlayCardLayout.h"
#include "project/ProjectLibraryService.h"

namespace nolk::desktop
{

DesktopProjectNameOverlay::DesktopProjectNameOverlay() : juce::Component("projectNameOverlay")
{
    for (auto* child : std::initializer_list<juce::Component*> { &nameField, &cancelButton, &acceptButton })
        addAndMakeVisible(child);
    nameField.setMultiLine(false);
    nameField.onReturnKey = [this] { accept(); };
    nameField.onEscapeKey = [this] { cancel(); };
    cancelButton.onClick = [this] { cancel(); };
    acceptButton.onClick = [this] { accept(); };
    setWantsKeyboardFocus(true);
    juce::Desktop::getInstance().addFocusChangeListener(this);
}

DesktopProjectNameOverlay::~DesktopProjectNameOverlay()
{
    juce::Desktop::getInstance().removeFocusChangeListener(this);
}

void DesktopProjectNameOverlay::globalFocusChanged(juce::Component* focused)
{
    if (isShowing() && focused != nullptr && focused != this && !isParentOf(focused)
        && focused->getTopLevelComponent() == getTopLevelComponent())
        nameField.grabKeyboardFocus();
}

void DesktopProjectNameOverlay::open(juce::String title, juce::String acceptText, juce::String initialName,
                                     std::function<void(juce::String)> onAccept)
{
    shownTitle = std::move(title);
    acceptButton.setButtonText(acceptText);
    acceptAction = std::move(onAccept);
    nameField.setText(initialName, juce::dontSendNotification);
    setVisible(true);
    toFront(true);
    resized();
    if (isShowing())
        nameField.grabKeyboardFocus();
    nameField.selectAll();
    repaint();
}

void DesktopProjectNameOverlay::accept()
{
    const auto name = project::ProjectLibraryService::sanitisePackageName(nameField.getText());
    auto action = std::move(acceptAction);
    acceptAction = nullptr;
    setVisible(false);
    if (action)
        action(name);
}

void DesktopProjectNameOverlay::cancel()
{
    acceptAction = nullptr;
    setVisible(false);
}

void DesktopProjectNameOverlay::paint(juce::Graphics& g)
{
    paintOverlayCard(g, getLocalBounds(), nameOverlayLayout(getLocalBounds()).card, shownTitle, {});
}

void DesktopProjectNameOverlay::resized()
{
    const auto layout = nameOverlayLayout(getLocalBounds());
    nameField.setBounds(layout.field);
    cancelButton.setBounds(layout.cancel);
    acceptButton.setBounds(layout.accept);
}

bool DesktopProjectNameOverlay::keyPressed(const juce::KeyPress& key)
{
    if (key != juce::KeyPress::escapeKey)
        return false;
    cancel();
    return true;
}

} // namespace nolk::desktop
