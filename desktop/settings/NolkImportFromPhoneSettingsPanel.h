#pragma once

#include "desktop/settings/SettingsCloseButton.h"
#include "desktop/settings/SettingsUnderlineButton.h"
#include "link/NolkProjectTransferServer.h"
#include "ui/controls/SettingsPageSelectorComponent.h"
#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace nolk::ui
{
class ThemeSettings;
}

namespace nolk::desktop
{

// "IMPORT FROM APP": a card over its parent that runs its own import server while it is
// open. It shows the pairing code and what the server publishes (discovery, address and
// port, secure session, connection, progress, the incoming project), passes IMPORT or REJECT
// to the server, and reports the imported package once per opening.
//
// The server publishes on its own thread; each copy is posted to the message thread behind a
// safe pointer and applied there in posting order, so a copy that arrives after the panel is
// gone is dropped.
class NolkImportFromPhoneSettingsPanel final : public juce::Component, private ui::ThemeListener
{
public:
    explicit NolkImportFromPhoneSettingsPanel(ui::ThemeSettings& theme, link::NolkTransferServerOptions options = {});
    ~NolkImportFromPhoneSettingsPanel() override;

    // Called at most once per opening, with the imported package.
    std::function<void(juce::File)> onProjectReceived;

    // AUTO view, shown in front with the keyboard, a fresh session (a new code).
    void open();
    // Stops the session and hides.
    void close();
    // Message thread only: shows a published state.
    void applyState(link::NolkProjectTransferServerState newState);

    const link::NolkProjectTransferServerState& shownState() const noexcept { return state; }
    bool isManualView() const noexcept { return manualView; }
    juce::Rectangle<int> cardBounds() const;
    juce::Rectangle<int> contentBounds() const;

    void paint(juce::Graphics& g) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void resized() override;

private:
    void themeChanged() override { repaint(); }
    void refreshDecisionButtons();

    ui::ThemeSettings& theme;

public:
    link::NolkProjectTransferServer server;

private:
    link::NolkProjectTransferServerState state;

public:
    ui::SettingsPageSelectorComponent modeSelector;
    SettingsUnderlineButton importButton;
    SettingsUnderlineButton rejectButton;
    SettingsCloseButton closeButton;

private:
    bool projectReceivedReported = false;
    bool manualView = false;
};

} // namespace nolk::desktop
