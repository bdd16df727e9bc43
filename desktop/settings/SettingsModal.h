#pragma once

#include "ui/menu/DropdownMenuOverlay.h"

#include "audio/devices/AudioDeviceSettingsChoices.h"
#include "audio/devices/SafeAudioDeviceStatus.h"
#include "audio/samples/AudioAssetImportOptions.h"
#include "desktop/settings/ColorEditorOverlay.h"
#include "desktop/settings/ColorRow.h"
#include "desktop/settings/ConfirmOverlay.h"
#include "desktop/settings/SettingsCloseButton.h"
#include "desktop/settings/SettingsDropdownButton.h"
#include "desktop/settings/NolkImportFromPhoneSettingsPanel.h"
#include "desktop/settings/ProjectDeleteConfirmOverlay.h"
#include "desktop/settings/ProjectListRow.h"
#include "desktop/settings/RenderProgressOverlay.h"
#include "desktop/settings/SettingsPage.h"
#include "desktop/settings/SettingsProjectListItem.h"
#include "desktop/settings/SettingsRenderModal.h"
#include "desktop/settings/SettingsSectionHeader.h"
#include "desktop/settings/SettingsShortcutAction.h"
#include "desktop/settings/ShortcutEditOverlay.h"
#include "desktop/settings/ShortcutKeyButton.h"
#include "desktop/settings/SettingsToggleRow.h"
#include "desktop/settings/SettingsUnderlineButton.h"
#include "desktop/settings/SettingsVstPluginListItem.h"
#include "domain/MidiMappedParameter.h"
#include "domain/MidiMapping.h"
#include "ui/controls/DeferredComponentRelease.h"
#include "ui/controls/SettingsPageSelectorComponent.h"
#include "ui/controls/SettingsScrollBarLookAndFeel.h"
#include "ui/theme/ThemeColourRole.h"
#include "ui/theme/ThemeListener.h"
#include "ui/theme/ThemePalettePreset.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nolk::audio
{
class SafeAudioDeviceCoordinator;
}

namespace nolk::ui
{
class DropdownMenuOverlay;
struct DropdownMenuItem;
class ThemeSettings;
struct SettingsRenderRequest;
} // namespace nolk::ui

namespace nolk::desktop
{

// The settings dialog: a full-window component that dims the window, draws a centred panel
// and shows one of eight pages chosen on a tab strip, with the overlays that open over the
// panel. It stores no setting itself: every action leaves through a callback the controller
// sets, and every stored value reaches it because the controller writes it in.
class SettingsModal final : public juce::Component, private ui::ThemeListener
{
public:
    SettingsModal(ui::ThemeSettings& theme, juce::ApplicationProperties& properties,
                  audio::SafeAudioDeviceCoordinator& audioCoordinator, std::function<void()> onThemeChanged,
                  std::function<void()> onCloseRequested);
    ~SettingsModal() override;

    // --- Callbacks, set once by the controller; an empty one leaves its control without effect.
    std::function<void()> onNewProject;
    std::function<void()> onLoadProject;
    std::function<void()> onSaveProject;
    std::function<void()> onSaveProjectAs;
    std::function<void()> onExportProject;
    std::function<void(juce::File)> onOpenRecentProject;
    std::function<void(juce::File)> onDeleteRecentProject;
    std::function<void(juce::File)> onPhoneProjectImported;
    std::function<void()> onScanRequested;
    std::function<void(juce::String)> onScanFormatChosen;
    std::function<void()> onAddScanLocationRequested;
    std::function<void(juce::File)> onRemoveScanLocation;
    std::function<void(juce::String, bool)> onScannedPluginEnabledChanged;
    std::function<void(SettingsShortcutAction, juce::String)> onShortcutChanged;
    std::function<void(std::function<void(juce::File, juce::String, juce::String)>)> onChooseRenderDestination;
    std::function<void(ui::SettingsRenderRequest)> onRenderRequested;
    std::function<void(audio::AudioAssetImportOptions)> onAudioImportOptionsChanged;
    std::function<juce::String(int, int)> onAudioInputChannelChosen;
    std::function<juce::String(int)> onAudioBlockSizeChosen;
    std::function<juce::String(int)> onAudioProcessBlockSizeChosen;
    std::function<void(domain::MidiMappedParameter)> onMidiMappingRelearn;
    std::function<void(domain::MidiMappedParameter)> onMidiMappingRemoved;
    std::function<void(juce::String)> onMidiMappingPresetChosen;
    std::function<void()> onLoadMidiMappingPresetFile;
    std::function<void()> onSaveMidiMappingPresetFile;
    std::function<void(juce::String)> onRemoveMidiMappingPreset;
    std::function<void()> onOpenLogs;
    std::function<void()> onExportSupportBundle;
    std::function<void()> onClearOldLogs;
    std::function<void(bool)> onIncludeProjectPathsChanged;
    std::function<void(bool)> onIncludeMcpHistoryChanged;
    std::function<void(bool)> onInvertPadsChanged;
    std::function<void(bool)> onWaveformLodOnMovementChanged;
    std::function<void(bool)> onWaveformLodOnAudioClipEditChanged;
    std::function<void(bool)> onWaveformLodOnPlayChanged;
    std::function<void(ui::ThemePalettePreset)> onThemePalettePresetChosen;
    std::function<void(juce::String)> onSaveAiStemsKey;
    std::function<void(juce::String)> onTestAiStemsKey;
    std::function<void(juce::String)> onCheckAiStemsMinutes;

    // Told after each refresh of the AUDIO and MIDI controls.
    std::function<void()> refreshAudioMidiControlsHook;
    // Starts a program with an argument list (no shell); tests replace it.
    std::function<bool(const std::vector<std::string>&)> startProcess;

    static constexpr const char* createAccountAddress = "https://www.lalal.ai/auth/register/";
    static constexpr const char* noKeyHint = "Enter your LALAL.AI license key to enable stem separation.";

    // --- Operations -----------------------------------------------------------------------------
    void setPage(SettingsPage page);
    SettingsPage page() const noexcept { return currentPage; }
    // Hides the dialog and everything over it.
    void close();
    void setProjectActionsEnabled(bool enabled);
    // An empty text shows the enter-key hint.
    void setAiStemsStatus(juce::String text, bool isError);
    // The AUDIO and MIDI value texts and status lines from a fresh device snapshot; no relayout.
    void refreshAudioMidiControls();
    // SAMPLE RATE and BIT RATE from audioImportOptions.
    void refreshAudioImportControls();
    void showAudioDeviceMenu(bool input);
    void showAudioChannelMenu(bool input);
    void showAudioBlockSizeMenu();
    void showAudioProcessBlockSizeMenu();
    void showAudioImportSampleRateMenu();
    void showAudioImportBitRateMenu();
    void showMidiInputMenu();
    // A choice's label by start and count (start alone for a count of 0 or below), else one made
    // of the channel numbers.
    static juce::String pairLabel(const std::vector<audio::AudioChannelPairChoice>& choices, int start, int count);
    static juce::String audioProcessBlockSizeLabel(int storedSize, int effectiveSize);
    static void appendSafeAudioStatus(juce::String& text, const audio::SafeAudioDeviceStatus& status);
    // The width of an AUDIO or MIDI menu under a dropdown of this size.
    static int settingsMenuWidth(int width, int height) noexcept;
    // Rebuilds projectRows from projectItems in the order of projectSortMode (the empty text
    // while there are none).
    void rebuildProjectRows();
    // The SORT menu: RECENT, A-Z, Z-A.
    void showSortMenu();
    // The UI, project and shortcut lists back at their top.
    void scrollListsToTop();
    // Opens the render dialog over the dialog with a copy of the kept source model.
    void openRenderModal();
    // The model the PROJECT page's RENDER opens the render dialog with.
    void setRenderSourceModel(ui::SettingsRenderSourceModel model);
    // The render dialog alone, as File > Render and its shortcut open it: the settings panel
    // behind it is not shown, and closing it without rendering closes the settings dialog too.
    void openRender(ui::SettingsRenderSourceModel model);
    bool showsRenderAlone() const noexcept { return renderShownAlone; }
    void showRenderProgress(int totalFiles, juce::String statusText);
    // The panel rectangle of the current bounds.
    juce::Rectangle<int> panelBounds() const;

    // --- VST page (SettingsModalVstPage.cpp) -------------------------------------------------
    // Stores the normalised mode and shows its label on FORMAT.
    void setVstScanFormatMode(juce::String mode);
    // "au", "vst_au" (also "vst+au", "vst + au"), else "vst"; case and blanks ignored.
    static juce::String normalizedVstScanFormatMode(juce::String mode);
    // "AU", "VST + AU" or "VST".
    static juce::String vstScanFormatLabel(const juce::String& mode);
    void showVstScanFormatMenu();
    void setVstScannedPlugins(std::vector<SettingsVstPluginListItem> plugins);
    void rebuildVstScannedPluginRows();
    // The controller fills vstScanPaths first.
    void rebuildVstScanPathRows();
    class VstScanPathRow;
    class VstScannedPluginRow;

    // --- MIDI page's mappings and presets (SettingsModalMidiMappings.cpp) -------------------------
    // Rows again from midiMappings, which the controller writes first.
    void rebuildMidiMappingRows();
    // "NO", then the names trimmed (blank ones left out); the name equal to `selected` (case
    // matters) is chosen, else "NO".
    void setMidiMappingPresetNames(std::vector<juce::String> names, juce::String selected);
    void showMidiMappingPresetMenu();
    juce::String selectedMidiMappingPresetName() const;
    class MidiMappingRow;

    // --- UI page's palette presets and colours (SettingsModalTheme.cpp) -------------------------
    // Four buttons of (width - 24) / 4 with 8 px between them; a narrow area shrinks the last.
    void layoutThemePalettePresetButtons(juce::Rectangle<int> area);
    // The button of activeThemePalettePreset selected, the others not.
    void refreshThemePalettePresetButtons();
    // The first preset whose palette the theme shows becomes the active one; a palette that
    // matches none keeps the last.
    void syncActiveThemePalettePresetToCurrentTheme();
    void openColourEditor(ui::ThemeColourRole role);

    // --- SHORTCUTS page (SettingsModalShortcuts.cpp) ----------------------------------------------
    void openShortcutEditor(std::size_t index);
    // Stores the action's text in the user settings and reports it through onShortcutChanged.
    void saveShortcutText(std::size_t index);
    void layoutShortcutRows(int keyButtonWidth, int labelGap, int rightMargin);

    void mouseUp(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void resized() override;

    // --- List contents ----------------------------------------------------------------------------
    // The scrolling body of the UI page.
    class Content final : public juce::Component
    {
    public:
        explicit Content(ui::ThemeSettings& theme) : theme(theme) {}
        void paint(juce::Graphics& g) override;

    private:
        ui::ThemeSettings& theme;
    };

    // A list that shows a centred text while it has no rows.
    class EmptyTextListContent : public juce::Component
    {
    public:
        EmptyTextListContent(ui::ThemeSettings& theme, juce::String emptyText, bool fitsText);
        void paint(juce::Graphics& g) override;

        bool showsEmptyText = true;
        const juce::String& emptyText() const noexcept { return text; }

    private:
        ui::ThemeSettings& theme;
        juce::String text;
        bool fitText;
    };

    class ProjectListContent final : public EmptyTextListContent
    {
    public:
        explicit ProjectListContent(ui::ThemeSettings& theme);
    };
    class MidiMappingListContent final : public EmptyTextListContent
    {
    public:
        explicit MidiMappingListContent(ui::ThemeSettings& theme);
    };
    class VstScanPathListContent final : public EmptyTextListContent
    {
    public:
        explicit VstScanPathListContent(ui::ThemeSettings& theme);
    };
    class VstScannedPluginListContent final : public EmptyTextListContent
    {
    public:
        explicit VstScannedPluginListContent(ui::ThemeSettings& theme);
    };

    class ShortcutListContent final : public juce::Component
    {
    public:
        explicit ShortcutListContent(ui::ThemeSettings& theme) : theme(theme) {}
        void paint(juce::Graphics& g) override;

        std::array<juce::Rectangle<int>, settingsShortcutActionCount> labelAreas {};
        // The rows of the keys that cannot be changed, below the others: label and key.
        std::array<juce::Rectangle<int>, settingsFixedShortcutItems.size()> fixedLabelAreas {};
        std::array<juce::Rectangle<int>, settingsFixedShortcutItems.size()> fixedKeyAreas {};

    private:
        ui::ThemeSettings& theme;
    };

private:
    ui::ThemeSettings& theme;
    juce::ApplicationProperties& properties;
    std::function<void()> onThemeChanged;
    audio::SafeAudioDeviceCoordinator& audioCoordinator;
    SettingsPage currentPage = SettingsPage::project;

public:
    ui::SettingsPageSelectorComponent pageSelector;

    juce::Viewport uiViewport;
    Content uiContent;
    juce::Viewport projectListViewport;
    ProjectListContent projectListContent;
    juce::Viewport shortcutListViewport;
    ShortcutListContent shortcutListContent;
    juce::Viewport midiMappingListViewport;
    MidiMappingListContent midiMappingListContent;
    juce::Viewport vstScanPathListViewport;
    VstScanPathListContent vstScanPathListContent;
    juce::Viewport vstScannedPluginListViewport;
    VstScannedPluginListContent vstScannedPluginListContent;

    ui::SettingsScrollBarLookAndFeel scrollBarLookAndFeel;
    SettingsCloseButton closeButton;

    // --- Page controls --------------------------------------------------------------------------
    SettingsUnderlineButton newButton, loadButton, saveButton, saveAsButton, exportButton, renderButton,
        importFromAppButton, sortButton, resetModernColoursButton, scanButton;
    SettingsDropdownButton vstScanFormatButton;
    SettingsUnderlineButton addLocationButton;
    SettingsDropdownButton inputDeviceButton, outputDeviceButton, inputChannelsButton, outputChannelsButton,
        importSampleRateButton, importBitRateButton, deviceBlockSizeButton, processBlockSizeButton,
        stemsProviderButton;
    juce::TextEditor aiStemsKeyEditor;
    SettingsUnderlineButton saveKeyButton, testKeyButton, minutesLeftButton, createAccountButton;
    SettingsDropdownButton midiInputButton, midiMappingPresetButton;
    SettingsUnderlineButton loadPresetButton, savePresetButton, removePresetButton, audioRefreshButton,
        midiRefreshButton, openLogsButton, exportSupportBundleButton, clearOldLogsButton;
    SettingsToggleRow includeProjectPathsRow, includeMcpHistoryRow, invertPadsRow, waveformLodOnMovementRow,
        waveformLodOnAudioClipEditRow, waveformLodOnPlayRow;
    SettingsSectionHeader feelHeader, themeHeader;

    // The window's one menu overlay, stored by the controller; while null no dropdown opens a menu.
    juce::Component::SafePointer<ui::DropdownMenuOverlay> menuOverlay;

    std::vector<std::unique_ptr<SettingsUnderlineButton>> themePalettePresetButtons;
    std::vector<std::unique_ptr<ColorRow>> colourRows;
    std::array<juce::String, settingsShortcutActionCount> shortcutTexts;
    std::vector<std::unique_ptr<ShortcutKeyButton>> shortcutKeyButtons;

    // --- State the controller writes ------------------------------------------------------------
    std::vector<domain::MidiMapping> midiMappings;
    std::vector<juce::String> midiMappingPresetNames { "NO" };
    std::vector<juce::String> vstScanPaths;
    std::vector<SettingsVstPluginListItem> vstScannedPlugins;
    std::vector<SettingsProjectListItem> projectItems;
    audio::AudioAssetImportOptions audioImportOptions { 44100.0, audio::AudioAssetImportOptions::integer24 };
    int projectSortMode = 0;

    // --- Rectangles of the last layout, for paint ------------------------------------------------
    juce::Rectangle<int> projectHeaderArea, projectSortLabelArea, titleArea, vstHeaderArea, vstProgressArea,
        vstFoundCountArea, vstStatusArea, vstLocationsHeaderArea, vstPluginsHeaderArea, shortcutsHeaderArea,
        shortcutFunctionHeaderArea, shortcutKeyHeaderArea, audioHeaderArea;
    std::array<juce::Rectangle<int>, 3> audioStatusAreas {};
    juce::Rectangle<int> stemsHeaderArea, stemsStatusArea, midiHeaderArea, midiStatusArea, midiMappingsHeaderArea,
        diagnosticsHeaderArea, diagnosticsTextArea;

    juce::String audioStatusText { "NO ACTIVE AUDIO DEVICE" };
    juce::String audioDriverLatencyText { "DRIVER IN -- / OUT --" };
    juce::String audioProcessLatencyText { "PROCESS -- / PLUGIN COMP --" };
    juce::String aiStemsStatusText { noKeyHint };
    juce::String midiInputStatusText { "MIDI INPUT OFF" };
    juce::String diagnosticsText { "Support bundles include logs, session markers, audio/MIDI state, VST scan "
                                   "details, UndoRedo history, and optional MCP history." };
    juce::String vstScanFormatMode { "vst" };

    int selectedMidiMappingPresetIndex = 0;
    int activeThemePalettePreset = 0;
    bool projectActionsEnabled = true;
    bool aiStemsStatusIsError = false;
    bool vstScanRunning = false;
    float vstScanProgress = 0.0f;
    int vstScanFoundCount = 0;
    juce::String vstScanStatusText { "READY" };

    // --- Overlays over the panel, later ones above earlier ones -----------------------------------
    ColorEditorOverlay colourEditor;
    ConfirmOverlay resetColoursConfirm;
    ProjectDeleteConfirmOverlay projectDeleteConfirm;
    NolkImportFromPhoneSettingsPanel importFromPhonePanel;
    ShortcutEditOverlay shortcutEditor;
    SettingsRenderModal renderModal;
    RenderProgressOverlay renderProgress;
    ui::SettingsRenderSourceModel renderSourceModel;
    bool renderShownAlone = false;

    // The PROJECT page's rows, in the order shown.
    std::vector<std::unique_ptr<ProjectListRow>> projectRows;
    // The VST page's rows, one per entry of vstScanPaths and vstScannedPlugins.
    std::vector<std::unique_ptr<VstScanPathRow>> vstScanPathRows;
    std::vector<std::unique_ptr<VstScannedPluginRow>> vstScannedPluginRows;
    // The MIDI page's mapping rows, one per entry of midiMappings.
    std::vector<std::unique_ptr<MidiMappingRow>> midiMappingRows;
    // Rows a rebuild replaced: a row's own button may have started that rebuild, so the old
    // rows live on until its handler has returned.
    ui::DeferredComponentRelease replacedRows;

private:
    std::function<void()> onCloseRequested;

    void themeChanged() override;
    void addChildren();
    void wireControls();
    void configureAiStemsEditor();
    void applyAiStemsEditorColours();
    void createThemePalettePresetButtons();
    void createColourRows();
    void createShortcutKeyButtons();
    void choosePalettePreset(int preset);
    void chooseMidiMappingPreset(int id);
    void layoutMidiMappingRows();
    void resetColoursToModernDefaults();
    void removeSelectedMidiMappingPreset();
    void openImportFromPhonePanel();
    void refreshDeviceLists();
    // The AUDIO and MIDI menus' one way of opening: the anchor marked open while it shows.
    void showSettingsMenu(SettingsDropdownButton& anchor, std::vector<ui::DropdownMenuItem> items,
                          std::function<void(int)> select, bool compact = false);
    // After an applied device choice: the refreshed texts, then its error on the status line.
    void finishDeviceChoice(const juce::String& error, juce::String& statusLine);
    void applyImportOptions(audio::AudioAssetImportOptions options);
    void passAiStemsKey(const std::function<void(juce::String)>& callback) const;
    void showPageControls();
    // The panel's own parts (page tabs, close button, the page's controls), hidden while the
    // render dialog shows alone.
    void showPanel(bool shown);
    void requestClose();
    bool blocksBackdropClose() const;

    void layoutProjectPage(juce::Rectangle<int> c);
    void layoutAudioPage(juce::Rectangle<int> c);
    void layoutStemsPage(juce::Rectangle<int> c);
    void layoutMidiPage(juce::Rectangle<int> c);
    void layoutUiPage(juce::Rectangle<int> c);
    void layoutVstPage(juce::Rectangle<int> c);
    void layoutShortcutsPage(juce::Rectangle<int> c, int innerWidth);
    void layoutDiagnosticsPage(juce::Rectangle<int> c);
    void paintPageItems(juce::Graphics& g);
    void paintStatusText(juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, juce::Colour colour);
    void paintVstProgress(juce::Graphics& g);

    std::vector<juce::Component*> controlsOf(SettingsPage page);
    std::vector<juce::Component*> overlays();
    void layoutProjectRows();
    void layoutVstRows();
};

// The colour roles the UI page lists, in role order: every role but the 17 the user never
// picks on their own.
const std::vector<ui::ThemeColourRole>& settingsColourRowRoles();

// The key column of the SHORTCUTS page for an inner width.
int settingsShortcutKeyColumnWidth(int innerWidth) noexcept;

// The width of the VST progress bar's fill for a progress area width.
float settingsVstProgressFillWidth(int areaWidth, float progress) noexcept;

} // namespace nolk::desktop
