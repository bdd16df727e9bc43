/*
 * Runs the nineteen startup steps in a fixed sequence on the calling thread; no step reports a
 * result, so a failure cannot stop the later ones.
 */
#include "desktop/controller/DesktopControllerStartup.h"

namespace nolk::desktop
{

void DesktopControllerStartup::run(Steps& steps)
{
    // Comes before loadStoredTheme, so the listener is in place when the theme is loaded.
    steps.registerAsThemeAndSessionListener();
    steps.loadStoredTheme();
    steps.loadShortcutTexts();
    steps.configureAssetStore();
    steps.installUndoHistoryListener();
    steps.wireEngineAndPluginHost();
    steps.publishFirstRouting();
    steps.addChildComponents();
    steps.wireComponentsAndLoadSettings();
    steps.setInitialSize();
    steps.installRecoveryHookAndStatusProvider();
    steps.refreshTitleAndUndoBaselines();
    steps.openAudioDevice();
    steps.syncTimelineHardwareInputs();
    steps.setRenderAheadBlockSize();
    steps.attachToDevices();
    steps.startPeriodicTimer();
    steps.startMcpService();
    steps.publishDiagnosticsAndOfferCrashRecovery();
}

} // namespace nolk::desktop
