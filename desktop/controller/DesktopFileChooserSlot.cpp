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
    if (scripted)
    {
        scripted(request, std::move(onChosen));
        return;
    }
    chooser = std::make_unique<juce::FileChooser>(request.title, request.initialLocation, request.patterns);
    chooser->launchAsync(request.flags, [onChosen = std::move(onChosen)](const juce::FileChooser& finished) {
        if (onChosen)
            onChosen(finished.getResult());
    });
}

} // namespace nolk::desktop
