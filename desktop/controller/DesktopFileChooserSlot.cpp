/*
 * Opens one file chooser at a time and keeps the folder of the last choice. Scripted and platform
 * choosers share the same finishing step, so both update that folder.
 */
#include "desktop/controller/DesktopFileChooserSlot.h"

namespace nolk::desktop
{

DesktopFileChooserSlot::DesktopFileChooserSlot(DesktopFileChooserLauncher scriptedToUse)
    : scripted(std::move(scriptedToUse))
{
}

void DesktopFileChooserSlot::launch(const DesktopFileChooserRequest& request, std::function<void(juce::File)> onChosen)
{
    chooser.reset(); // the one before goes first, whoever opens the next
    // The slot outlives its chooser, whose callback this is.
    auto finish = [this, onChosen = std::move(onChosen)](const juce::File& chosen) {
        // Remembered before the callback runs, so a callback that asks for the last used folder
        // already gets the new one.
        remember(chosen);
        if (onChosen)
            onChosen(chosen);
    };
    // No FileChooser is created on this path, so holdsChooser stays false.
    if (scripted)
    {
        scripted(request, std::move(finish));
        return;
    }
    // Held as a member because launchAsync returns at once and the chooser must live until it is
    // answered.
    chooser = std::make_unique<juce::FileChooser>(request.title, request.initialLocation, request.patterns);
    chooser->launchAsync(request.flags, [finish = std::move(finish)](const juce::FileChooser& finished) {
        finish(finished.getResult());
    });
}

juce::File DesktopFileChooserSlot::lastUsedFolder() const
{
    // Also false while nothing has been chosen yet.
    if (lastChosenFolder.isDirectory())
        return lastChosenFolder;
    return juce::File::getSpecialLocation(juce::File::userHomeDirectory);
}

void DesktopFileChooserSlot::remember(const juce::File& chosen)
{
    // A cancelled chooser chooses nothing.
    if (chosen == juce::File())
        return;
    lastChosenFolder = chosen.isDirectory() ? chosen : chosen.getParentDirectory();
}

} // namespace nolk::desktop
