#include "desktop/controller/DesktopControllerUi.h"

namespace nolk::desktop
{

DesktopPlaceholderPanel::DesktopPlaceholderPanel(const juce::String& name) : juce::Component(name)
{
    setInterceptsMouseClicks(false, false);
}

namespace
{
// Heights of the bars until the layout metrics arrive.
constexpr int headerHeight = 56;
constexpr int bottomBarHeight = 44;
constexpr int splitterHeight = 6;
} // namespace

DesktopControllerUi::DesktopControllerUi(ui::ThemeSettings& theme, runtime::ProjectSession& session)
    : header("header"),
      timelineWorkspace("timelineWorkspace"),
      midiClipEditor("midiClipEditor"),
      lowerWorkspaceHost(theme, session),
      modeBar("modeBar"),
      keyboardModal("keyboardModal"),
      metronomeModal("metronomeModal"),
      undoHistoryModal("undoHistoryModal"),
      mcpModal("mcpModal"),
      workspaceSplitter("workspaceSplitter"),
      transportFooter("transportFooter"),
      settingsModal("settingsModal"),
      importFromPhonePanel("importFromPhonePanel"),
      padContextModal("padContextModal"),
      menuOverlay("menuOverlay"),
      aiStemSeparationOverlay("aiStemSeparationOverlay"),
      crashRecoveryOverlay("crashRecoveryOverlay"),
      insertEffectChooser("insertEffectChooser"),
      instrumentPluginChooser("instrumentPluginChooser"),
      insertEffectEditor("insertEffectEditor")
{
}

DesktopControllerUi::~DesktopControllerUi() = default;

void DesktopControllerUi::addTo(juce::Component& controller)
{
    const std::initializer_list<juce::Component*> bars { &header, &timelineWorkspace, &workspaceSplitter, &modeBar,
                                                         &midiFooterMonitor };
    for (auto* visible : bars)
        controller.addAndMakeVisible(visible);
    for (auto* hidden : { &keyboardModal, &metronomeModal, &undoHistoryModal, &mcpModal })
        controller.addChildComponent(hidden);
    controller.addAndMakeVisible(lowerWorkspaceHost);
    controller.addChildComponent(midiClipEditor);
    controller.addAndMakeVisible(transportFooter);
    for (auto* hidden : { &settingsModal, &importFromPhonePanel, &padContextModal, &menuOverlay,
                          &aiStemSeparationOverlay, &crashRecoveryOverlay, &insertEffectChooser,
                          &instrumentPluginChooser, &insertEffectEditor })
        controller.addChildComponent(hidden);
}

void DesktopControllerUi::layout(juce::Rectangle<int> bounds)
{
    for (auto* whole : { &keyboardModal, &metronomeModal, &undoHistoryModal, &mcpModal, &settingsModal,
                         &importFromPhonePanel, &padContextModal, &menuOverlay, &aiStemSeparationOverlay,
                         &crashRecoveryOverlay, &insertEffectChooser, &instrumentPluginChooser,
                         &insertEffectEditor })
        whole->setBounds(bounds);

    auto area = bounds;
    header.setBounds(area.removeFromTop(headerHeight));
    auto bottomBar = area.removeFromBottom(bottomBarHeight);
    modeBar.setBounds(bottomBar.removeFromLeft(bottomBar.getWidth() / 3));
    midiFooterMonitor.setBounds(bottomBar.removeFromLeft(bottomBar.getWidth() / 4));
    transportFooter.setBounds(bottomBar);
    timelineWorkspace.setBounds(area.removeFromTop((area.getHeight() - splitterHeight) / 2));
    workspaceSplitter.setBounds(area.removeFromTop(splitterHeight));
    lowerWorkspaceHost.setBounds(area);
    midiClipEditor.setBounds(area);
}

void DesktopControllerUi::refreshUndoHistory(const std::vector<juce::String>& undoNamesNewestFirst)
{
    if (undoHistoryModal.isVisible())
        undoHistoryModal.entries = undoNamesNewestFirst;
}

void DesktopControllerUi::refreshAfterUndoRedo()
{
    for (auto* view : std::initializer_list<juce::Component*> { &header, &lowerWorkspaceHost, &timelineWorkspace })
        view->repaint();
}

void DesktopControllerUi::showCrashRecovery(const juce::String& previousSessionId, const juce::File& keptSessionMarker)
{
    // A blank overlay would only cover the window without a way to close it: until the real
    // one arrives the placeholder just keeps what it would show.
    crashRecoveryOverlay.entries = { previousSessionId, keptSessionMarker.getFullPathName() };
}

juce::String DesktopControllerUi::audioTrackInputSourceId(std::uint64_t trackId) const
{
    if (const auto chosen = trackInputSources.find(trackId); chosen != trackInputSources.end())
        return chosen->second;
    if (defaultInputSourceProvider)
        if (auto source = defaultInputSourceProvider(trackId); source.isNotEmpty())
            return source;
    return "device:0";
}

} // namespace nolk::desktop
