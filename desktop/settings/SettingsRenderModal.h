#pragma once

#include "ui/menu/DropdownMenuOverlay.h"

#include "desktop/settings/SettingsCloseButton.h"
#include "desktop/settings/SettingsDropdownButton.h"
#include "desktop/settings/SettingsUnderlineButton.h"
#include "ui/controls/SettingsScrollBarLookAndFeel.h"
#include "ui/menu/DropdownMenuItem.h"
#include "ui/render/SettingsRenderRequest.h"
#include "ui/render/SettingsRenderSourceModel.h"
#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace nolk::ui
{
class DropdownMenuOverlay;
class ThemeSettings;
} // namespace nolk::ui

namespace nolk::desktop
{

// The panel in which the user sets up a render of the song: range, master or stems, folder,
// file name and format, and for stems which groups, pads and tracks become files. RENDER hands
// the choices to the owner; the dialog renders nothing and stores nothing, and every opening
// starts again from the defaults and the project as it is.
class SettingsRenderModal final : public juce::Component, private ui::ThemeListener
{
public:
    class StemToggleRow;
    class StemListContent;

    enum class StemRowKind : int
    {
        group = 0,
        pad = 1,
        audioTrack = 2,
    };

    // One row of the stem list and where its item sits in the request.
    struct StemRow
    {
        StemRowKind kind = StemRowKind::group;
        int groupPosition = -1;
        int itemPosition = -1;
        std::unique_ptr<StemToggleRow> row;

        StemRow(StemRowKind kind, int groupPosition, int itemPosition, std::unique_ptr<StemToggleRow> row);
        StemRow(StemRow&&) noexcept;
        StemRow& operator=(StemRow&&) noexcept;
        ~StemRow();
    };

    explicit SettingsRenderModal(ui::ThemeSettings& theme);
    ~SettingsRenderModal() override;

    std::function<void(ui::SettingsRenderRequest)> onRender;
    // Asked to let the user choose a folder; calls the given function with (folder, label,
    // detail) once one was chosen.
    std::function<void(std::function<void(juce::File, juce::String, juce::String)>)> onChooseDestination;
    // The user closed the dialog without rendering (not called when another dialog hides it).
    std::function<void()> onCancelled;

    void open(ui::SettingsRenderSourceModel model);
    // The request with its name settled: the typed name, else the project's, else "NEW PROJECT".
    ui::SettingsRenderRequest makeRequest();
    void refreshControls();
    juce::String destinationLabel() const;
    void chooseDestination();
    void applyDestination(juce::File folder, juce::String label, juce::String detail);
    // Closes the open menu and hides the dialog.
    void close();
    // What the close button, CANCEL and Escape do: close, then tell `onCancelled`.
    void cancel();

    void showRangeMenu();
    void showTypeMenu();
    void showFileTypeMenu();
    void showSampleRateMenu();
    void showBitDepthMenu();
    void showMenu(SettingsDropdownButton& anchor, std::vector<ui::DropdownMenuItem> rows,
                  std::function<void(int)> onChosen);
    // The width of a dropdown's menu: the field without its chevron box, at least 120.
    static int menuWidthFor(int anchorWidth, int anchorHeight) noexcept;

    void rebuildStemRows();
    void syncStemRowStates();

    const ui::SettingsRenderSourceModel& sourceModel() const noexcept { return source; }
    const ui::SettingsRenderRequest& currentRequest() const noexcept { return request; }
    const std::vector<StemRow>& rows() const noexcept { return stemRows; }
    juce::Rectangle<int> titleArea() const noexcept { return titleBounds; }
    juce::Rectangle<int> stemsLabelArea() const noexcept { return stemsLabelBounds; }

    void paint(juce::Graphics& g) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void resized() override;

private:
    void themeChanged() override;
    void toggleGroup(int groupPosition);
    void togglePad(int groupPosition, int padPosition);
    void toggleAudioTrack(int trackPosition);
    void addStemRow(StemRowKind kind, int groupPosition, int itemPosition, juce::String title, juce::String detail,
                    int indent);
    // Places the rows in the list content and sizes it to the viewport.
    void layoutStemRows();

    ui::ThemeSettings& theme;

public:
    SettingsCloseButton closeButton;
    SettingsDropdownButton rangeButton, typeButton, destinationButton;
    juce::TextEditor nameEditor;
    SettingsDropdownButton fileTypeButton, sampleRateButton, bitRateButton;
    SettingsUnderlineButton cancelButton, renderButton;

private:
    ui::SettingsScrollBarLookAndFeel scrollBarLookAndFeel;
    std::unique_ptr<StemListContent> stemListContent;

public:
    juce::Viewport stemViewport;
    StemListContent& stemList() noexcept { return *stemListContent; }

    // The window's one menu overlay, stored by the controller; while null no menu opens.
    juce::Component::SafePointer<ui::DropdownMenuOverlay> menuOverlay;

private:
    std::vector<StemRow> stemRows;
    ui::SettingsRenderSourceModel source;
    ui::SettingsRenderRequest request;
    juce::Rectangle<int> titleBounds;
    juce::Rectangle<int> stemsLabelBounds;
};

} // namespace nolk::desktop
