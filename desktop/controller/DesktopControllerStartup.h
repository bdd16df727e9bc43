#pragma once

namespace nolk::desktop
{

// What the controller's constructor does once its members exist, in the order it must happen.
// The order carries the guarantees: the engine has a routing before the first audio block,
// the device is open before the render-ahead size is read from it, and the timer ticks only
// once the engine and the controller are attached to the devices.
class DesktopControllerStartup
{
public:
    class Steps
    {
    public:
        virtual ~Steps() = default;
        virtual void registerAsThemeAndSessionListener() = 0;
        virtual void loadStoredTheme() = 0;
        virtual void loadShortcutTexts() = 0;
        virtual void configureAssetStore() = 0;
        virtual void installUndoHistoryListener() = 0;
        virtual void wireEngineAndPluginHost() = 0;
        virtual void publishFirstRouting() = 0;
        virtual void addChildComponents() = 0;
        virtual void wireComponentsAndLoadSettings() = 0;
        virtual void setInitialSize() = 0;
        virtual void installRecoveryHookAndStatusProvider() = 0;
        virtual void refreshTitleAndUndoBaselines() = 0;
        virtual void openAudioDevice() = 0;
        virtual void syncTimelineHardwareInputs() = 0;
        virtual void setRenderAheadBlockSize() = 0;
        virtual void attachToDevices() = 0;
        virtual void startPeriodicTimer() = 0;
        virtual void startMcpService() = 0;
        virtual void publishDiagnosticsAndOfferCrashRecovery() = 0;
    };

    static void run(Steps& steps);
};

} // namespace nolk::desktop
