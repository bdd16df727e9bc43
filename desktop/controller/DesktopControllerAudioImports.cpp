// The controller's audio imports: the SONG timeline's and the pad pages' drops and the pad's
// chosen files are decoded, converted and copied on the import worker behind one progress card
// over the window, and reach the project as one undo step.
#include "desktop/controller/DesktopPlayerComponentImpl.h"

namespace nolk::desktop
{

void DesktopPlayerComponent::Impl::wireAudioImports()
{
    audioImports = std::make_unique<DesktopAudioImports>(DesktopAudioImports::Ports {
        .session = core->session,
        .workers = workers,
        .theme = themeSettings,
        .placeCard =
            [this](ProgressCardOverlay& card) {
                card.setBounds(getLocalBounds());
                card.toFront(false);
            },
        .showImportError = [this](const juce::String& message) { view().showImportError(message); } });
    addChildComponent(audioImports->card());
    ui->timelineWorkspace.trackArea().onStartAudioImport = [this](runtime::BackgroundAudioImport import) {
        return audioImports->start(std::move(import));
    };
}

} // namespace nolk::desktop
