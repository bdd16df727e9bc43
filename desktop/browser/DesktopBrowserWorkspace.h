#pragma once

#include "ui/menu/DropdownMenuOverlay.h"

#include "audio/samples/AudioFileProbe.h"
#include "desktop/browser/AddTagChip.h"
#include "desktop/browser/AnalyzeTagsJob.h"
#include "desktop/browser/AudioTagDropdownPanel.h"
#include "desktop/browser/BrowserEntry.h"
#include "desktop/browser/BrowserFileListContent.h"
#include "desktop/browser/BrowserFolderWatch.h"
#include "desktop/browser/BrowserRowButton.h"
#include "desktop/browser/BrowserTagAnalysisWalk.h"
#include "desktop/browser/BrowserTagState.h"
#include "desktop/browser/DesktopBrowserConfiguration.h"
#include "desktop/browser/DesktopBrowserFolderDragPreview.h"
#include "desktop/browser/DesktopBrowserSamplePreviewPanel.h"
#include "desktop/browser/TagChip.h"
#include "desktop/settings/SettingsUnderlineButton.h"
#include "domain/ExternalPluginInsertState.h"
#include "platform/JoiningThreadPool.h"
#include "ui/controls/DeferredComponentRelease.h"
#include "ui/controls/SettingsScrollBarLookAndFeel.h"
#include "ui/pads/PadsWorkspaceComponent.h"
#include "ui/theme/ThemeListener.h"

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <atomic>
#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace nolk::desktop
{

// The BROWSER page: the pad grid of the PADS page at the left, the category bar, the title line
// with the search box and the list of folders, audio files or instrument plug-ins in the middle,
// the sample preview and the tags at the right. A click on a row opens a folder, plays an audio
// file or selects an instrument; dragging an audio row hands the file to the operating system's
// drag, dragging an instrument row starts an in-application drag onto a pad.
class DesktopBrowserWorkspace final : public juce::Component, private ui::ThemeListener
{
public:
    using BrowserEntry = desktop::BrowserEntry;
    using FileListContent = BrowserFileListContent;
    using BrowserRowButton = desktop::BrowserRowButton;
    using AudioTagAssignment = DesktopBrowserAudioTagAssignment;
    using BrowserTagState = desktop::BrowserTagState;
    using TagChip = desktop::TagChip;
    using AddTagChip = desktop::AddTagChip;
    using AudioTagDropdownPanel = desktop::AudioTagDropdownPanel;
    using AnalyzeTagsJob = desktop::AnalyzeTagsJob;

    // One full path per category button (an empty text for an empty slot), the undo snapshot of
    // a slot edit.
    struct BrowserFolderSlotState
    {
        std::vector<juce::String> slotPaths;
    };

    static constexpr int filesCategory = 0;
    static constexpr int instrumentsCategory = 1;
    static constexpr std::array<const char*, 10> categoryLabels_ { "FILES", "INSTRUMENTS", "EMPTY", "EMPTY",
                                                                   "EMPTY", "EMPTY",       "EMPTY", "EMPTY",
                                                                   "EMPTY", "EMPTY" };

    DesktopBrowserWorkspace(ui::ThemeSettings& theme, runtime::ProjectSession& session);
    ~DesktopBrowserWorkspace() override;

    // The embedded grid's requests, looked up when the grid makes them; unset ones are dropped
    // (an instrument assignment then fails).
    std::function<void(const ui::PadContextRequest&)> onPadContextRequested;
    std::function<void(const ui::PadAuditionRequest&)> onPadAuditionRequested;
    std::function<void(const ui::PadChopSliceTriggerRequest&)> onChopSliceAuditionRequested;
    std::function<void(domain::PadTrackId)> onBrowseRequested;
    std::function<void(domain::PadTrackId)> onOpenInstrumentRequested;
    std::function<bool(domain::PadTrackId, domain::ExternalPluginInsertState)> onLoadInstrumentPlugin;
    std::function<void(juce::String message)> onAudioImportFailed;
    // An edit the browser has already made, to be recorded as an undo step.
    std::function<void(std::unique_ptr<juce::UndoableAction>, juce::String name)> recordUndoAction_;
    // The known instrument plug-ins, in the order to list them.
    std::function<std::vector<domain::ExternalPluginInsertState>()> instrumentPluginChoicesProvider_;

    // --- Entries ---------------------------------------------------------------------------------
    static bool isSupportedAudioFile(const juce::File& file);
    static juce::String entryDisplayName(const BrowserEntry& entry);
    // Rebuilds the list from the category, folder, search and tag filters, keeping the selection
    // where it can, without scrolling or previewing.
    void refreshEntries();
    void restoreSelectedEntry(const juce::String& path, bool parentRow);
    bool audioFilePassesSearch(const juce::File& file) const;
    bool audioFilePassesActiveTagFilters(const juce::File& file) const;

    // --- Selection and clicks --------------------------------------------------------------------
    void selectEntryIndex(int index, bool previewAudio);
    // Probes the file; a decodable one goes to the preview and plays. A failed probe changes nothing.
    void selectAudioFile(const juce::File& file);
    void openEntry(std::size_t index);
    void handleCategoryClick(int index);
    // Up and Down from the page, the list or a row; whether the key was used.
    bool handleListArrowKey(const juce::KeyPress& key);

    // --- Instruments -----------------------------------------------------------------------------
    void refreshInstrumentEntries(const juce::String& previousKey);
    static juce::String instrumentKey(const domain::ExternalPluginInsertState& plugin);
    bool instrumentPassesSearch(const domain::ExternalPluginInsertState& plugin, const juce::String& query) const;
    void startInstrumentPluginDrag(int entryIndex, juce::Component& source, const juce::MouseEvent& event);
    // Hands one audio file to the operating system's file drag, where this and other programs
    // can drop it (the pad grid and the song timeline take it as a file drop).
    void startAudioFileDrag(const juce::File& file, juce::Component& source);
    juce::var browserInstrumentDragPayload(const domain::ExternalPluginInsertState& plugin) const;
    juce::var browserMcpPluginVar(const domain::ExternalPluginInsertState& plugin) const;
    static juce::var browserMcpObject(std::initializer_list<std::pair<const char*, juce::var>> properties);

    // --- Folder slots (DesktopBrowserWorkspaceFolderSlots.cpp) ------------------------------------
    // Slots 2..9 hold folders: set by dragging a folder row onto an empty one, cleared from their
    // menu; every change is stored at once and is an undo step.
    void setFolderSlot(int index, const juce::File& folder);
    void saveFolderSlotToConfig(int index);
    void setFolderSlotWithUndo(int index, const juce::File& folder, const juce::String& undoName);
    void clearFolderSlot(int index);
    BrowserFolderSlotState captureBrowserFolderSlotState() const;
    void recordBrowserFolderSlotUndo(const BrowserFolderSlotState& before, const BrowserFolderSlotState& after,
                                     const juce::String& name);
    bool applyBrowserFolderSlotState(BrowserFolderSlotState state);
    const juce::File& folderSlot(int index) const;
    int hoveredFolderSlot() const noexcept { return hoveredFolderSlot_; }
    void updateFolderDragPreview(juce::Point<int> screenPosition);
    void updateFolderSlotHoverAtScreenPosition(juce::Point<int> screenPosition);
    void assignFolderToSlotAtScreenPosition(const juce::File& folder, juce::Point<int> screenPosition);
    void showFolderEntryOptionsMenu(juce::Component& row, const juce::File& folder);
    void showFolderSlotOptionsMenu(int index);
    DesktopBrowserFolderDragPreview& folderDragPreview() noexcept { return folderDragPreview_; }

    // --- Tags (DesktopBrowserWorkspaceTags.cpp) ---------------------------------------------------
    std::vector<juce::String> availableTagLabels() const { return tags_.availableTagLabels(); }
    bool tagExists(const juce::String& tag) const { return tags_.tagExists(tag); }
    void addCustomTag(juce::String text);
    void removeTagFromUi(juce::String text);
    bool pruneAudioTagAssignmentsToAvailableTags();
    void toggleTagFilter(juce::String text);
    bool tagFilterIsActive(const juce::String& tag) const { return tags_.tagFilterIsActive(tag); }
    void toggleAudioTag(const juce::File& file, juce::String text);
    bool audioFileHasTag(const juce::File& file, const juce::String& tag) const;
    bool canAddAudioTag(const juce::File& file) const;
    void showAudioTagMenu(juce::Component& row, const juce::File& file);
    // The assigned tags of a file (the first assignment of its path), none without one.
    std::vector<juce::String> audioTagsOf(const juce::File& file) const;
    void rebuildTagChips();
    // Places the tag chips and the add-tag chip; the height they need.
    int layoutTagChipContent(int width);
    static std::vector<juce::String> inferTagsFromFilename(const juce::String& name,
                                                           const std::vector<juce::String>& labels);
    static bool filenameMatchesTag(const juce::String& name, const juce::String& tag);

    // Runs on the page's own thread over the whole folder tree; the tags it finds fill files up
    // to two tags in one undo step. Ignored while one runs or for a non-folder.
    void beginAnalyzeTags(const juce::File& folder);
    void applyAnalyzedTags(std::vector<AudioTagAssignment> results);
    bool isTagAnalysisRunning() const noexcept { return tagAnalysisRunning_; }
    // How many files one analysis lists at most.
    void setTagAnalysisFileBudget(int budget) { tagAnalysisFileBudget_ = budget; }

    void saveCustomTagsToConfig();
    void saveRemovedDefaultTagsToConfig();
    void saveAudioTagAssignmentsToConfig();
    BrowserTagState captureBrowserTagState() const { return tags_; }
    static bool browserTagStatesEqual(const BrowserTagState& a, const BrowserTagState& b) { return a == b; }
    void recordBrowserTagUndo(const BrowserTagState& before, const BrowserTagState& after, const juce::String& name);
    bool applyBrowserTagState(BrowserTagState state);
    const std::vector<std::unique_ptr<TagChip>>& tagChips() const noexcept { return tagChips_; }
    AddTagChip& addTagChip() noexcept { return addTagChip_; }
    AudioTagDropdownPanel& audioTagPanel() noexcept { return audioTagPanel_; }

    // --- MCP tools (DesktopBrowserWorkspaceMcp.cpp) -----------------------------------------------
    // One browser tool call of an agent, run to its end on the message thread: the action's result
    // object, or {"ok": false, "error"}. Tag and slot edits are saved and undoable as the user's.
    juce::var handleMcpBrowserTool(const juce::String& action, const juce::var& args);
    static juce::var browserMcpError(const juce::String& message);
    static juce::String browserMcpString(const juce::var& args, const char* key, const juce::String& fallback);
    static int browserMcpInt(const juce::var& args, const char* key, int fallback);
    static bool browserMcpBool(const juce::var& args, const char* key, bool fallback);
    static std::vector<juce::String> browserMcpStringArray(const juce::var& args, const char* key);
    std::vector<juce::String> browserMcpNormalisedTags(const juce::var& args, const char* key,
                                                       bool requireExisting) const;
    // The file at the trimmed path `key`, else the file of the entry at "index", else none.
    juce::File browserMcpFileFromArgs(const juce::var& args, const char* key) const;
    // Whether an agent may reach this file or folder (BrowserMcpPathPolicy over the user's home
    // folder and the assigned folder slots).
    bool browserMcpMayReach(const juce::File& file) const;
    juce::var browserMcpEntryVar(int index, const BrowserEntry& entry) const;
    juce::var browserMcpVisibleItemsVar() const;
    juce::var browserMcpAudioMetadataVar(const juce::File& file) const;
    juce::var browserMcpSelectedAudioVar() const;
    juce::var browserMcpFolderSlotsVar() const;
    juce::var browserMcpTagsResult() const;
    juce::var browserMcpStateResult() const;
    juce::var browserMcpInstrumentListResult() const;

    // --- Search ----------------------------------------------------------------------------------
    void configureSearchEditor();
    void applySearchEditorTheme();

    // --- Icons -----------------------------------------------------------------------------------
    static void drawFolderIcon(juce::Graphics& g, juce::Rectangle<float> r, juce::Colour colour);
    static void drawAudioIcon(juce::Graphics& g, juce::Rectangle<float> r, juce::Colour colour);
    static void drawKeyboardIcon(juce::Graphics& g, juce::Rectangle<float> r, juce::Colour colour);

    // --- What the rows and the host read ----------------------------------------------------------
    const std::vector<BrowserEntry>& entries() const noexcept { return entries_; }
    int selectedEntryIndex() const noexcept { return selectedEntryIndex_; }
    const juce::File& selectedAudioFile() const noexcept { return selectedAudioFile_; }
    const juce::File& currentFolder() const noexcept { return currentFolder_; }
    int category() const noexcept { return category_; }
    // "VST INSTRUMENTS" over the instrument list, else the listed folder's path.
    juce::String titleText() const;
    // What an empty list says in the current category.
    juce::String emptyListText() const;
    bool isRowDrawnSelected(int rowIndex) const;
    ui::ThemeSettings& theme() const noexcept { return theme_; }
    void setDraggedFolderName(juce::String name) { draggedFolderName_ = std::move(name); }
    void repaintRows();

    ui::PadsWorkspaceComponent& embeddedPadsWorkspace() noexcept { return padsPage_; }
    DesktopBrowserSamplePreviewPanel& samplePreviewPanel() noexcept { return samplePreview_; }
    void setOptionsMenuOverlay(ui::DropdownMenuOverlay* overlay) { optionsMenuOverlay_ = overlay; }
    // Where tags and folder slots are stored (not owned; null: they are kept for this run only).
    void setApplicationProperties(juce::ApplicationProperties* properties) { properties_ = properties; }
    ui::DropdownMenuOverlay* getOptionsMenuOverlay() const noexcept { return optionsMenuOverlay_; }
    void setInstrumentPluginChoicesProvider(std::function<std::vector<domain::ExternalPluginInsertState>()> provider)
    {
        instrumentPluginChoicesProvider_ = std::move(provider);
    }
    bool hasInstrumentPluginChoicesProvider() const { return static_cast<bool>(instrumentPluginChoicesProvider_); }

    // Set by the host while BROWSER is its current page; the grid plays only while the page is
    // also on screen, and the preview re-evaluates its timer when that changes.
    void setUiActive(bool active);
    bool isUiActive() const noexcept { return uiActive_; }

    // Folder slots and tags from the user settings (null: none), read in this order when the
    // host is configured.
    void loadFolderSlotsFromConfig(const juce::PropertySet* settings);
    void loadRemovedDefaultTagsFromConfig(const juce::PropertySet* settings);
    void loadCustomTagsFromConfig(const juce::PropertySet* settings);
    void loadAudioTagAssignmentsFromConfig(const juce::PropertySet* settings);

    void mouseDown(const juce::MouseEvent& event) override;
    void visibilityChanged() override;
    void paint(juce::Graphics& g) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void resized() override;

private:
    friend class DesktopBrowserWorkspaceTestAccess;
    // The bodies of the MCP actions, which set the search text and the folder as the user does.
    struct McpActions;

    void themeChanged() override;
    // Stores all three tag keys, then redraws the chips and the list from the tag state.
    void storeTagsAndRefresh();
    void installPadGridForwarding();
    void createCategoryButtons();
    void configureViewport(juce::Viewport& viewport, juce::Component& content);
    void applyActiveState();
    // The selected row as a refresh finds it again.
    struct RememberedEntry
    {
        juce::String path;
        bool parent = false;
        juce::String pluginKey;
    };
    RememberedEntry rememberSelectedEntry() const;
    // The list built from the current folder's content, the selection kept where it can be.
    void showFolderContent(BrowserFolderContent content);
    // What the folder watch found: the folder changed while shown.
    void showChangedFolderContent(BrowserFolderContent content);
    void selectCategoryButtons(int selectedIndex);
    void scrollRowIntoView(int index);
    void scrollListToTop();
    juce::Image instrumentDragImage(const domain::ExternalPluginInsertState& plugin) const;
    void wireTagChips();
    void clearFolderDragState();
    // The category button under a screen point, -1 for none.
    int categoryButtonAtScreenPosition(juce::Point<int> screenPosition) const;

    ui::ThemeSettings& theme_;
    juce::Component padsClip_;
    ui::PadsWorkspaceComponent padsPage_;
    std::array<juce::File, 10> folderSlots_;
    juce::Viewport listViewport_;
    juce::Viewport tagViewport_;
    juce::Component tagContainer_;
    juce::TextEditor searchEditor_;
    FileListContent fileListContent_;
    DesktopBrowserSamplePreviewPanel samplePreview_;
    ui::SettingsScrollBarLookAndFeel scrollBarLook_;
    std::vector<std::unique_ptr<SettingsUnderlineButton>> categoryButtons_;

    std::vector<BrowserEntry> entries_;
    juce::File currentFolder_;
    juce::File selectedAudioFile_;
    audio::AudioFileProbe audioFileProbe_;
    int category_ = filesCategory;
    int selectedEntryIndex_ = -1;
    bool uiActive_ = false;
    bool shownActive_ = false;
    juce::Rectangle<int> titleBounds_;
    juce::Rectangle<int> tagsLabelBounds_;

    BrowserTagState tags_;
    std::vector<std::unique_ptr<TagChip>> tagChips_;
    // A chip's own remove box rebuilds the chips under it.
    ui::DeferredComponentRelease replacedTagChips_;
    AddTagChip addTagChip_;
    AudioTagDropdownPanel audioTagPanel_;
    juce::Component tagMenuAnchor_;
    DesktopBrowserFolderDragPreview folderDragPreview_;
    int hoveredFolderSlot_ = -1;
    juce::String draggedFolderName_;
    juce::Component::SafePointer<ui::DropdownMenuOverlay> optionsMenuOverlay_;
    juce::ApplicationProperties* properties_ = nullptr;
    DesktopBrowserConfiguration browserConfiguration_;
    bool tagAnalysisRunning_ = false;
    int tagAnalysisFileBudget_ = BrowserTagAnalysisWalk::defaultFileBudget;
    std::shared_ptr<std::atomic<bool>> tagAnalysisAlive_ = std::make_shared<std::atomic<bool>>(true);
    // Never the framework's pool: it kills a thread that misses its half second to stop, which
    // can leave the walk's files and locks half-handled; this one waits for the walk to see its exit.
    platform::JoiningThreadPool tagAnalysisPool_ { 1, "Nolk Studio browser tag analysis" };
    std::function<void(const juce::File&, juce::Component&)> audioFileDragStarter_;
    // Last, so that it goes first: a read it still runs reaches nothing of the page.
    BrowserFolderWatch folderWatch_ { [this](BrowserFolderContent content) {
        showChangedFolderContent(std::move(content));
    } };
};

} // namespace nolk::desktop
