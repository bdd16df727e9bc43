// The BROWSER page's construction, layout, painting and lifetime.
#include "desktop/browser/DesktopBrowserWorkspace.h"

#include "desktop/browser/BrowserIcons.h"
#include "desktop/browser/BrowserPageLayout.h"
#include "desktop/workspace/PadGridRequestForwarding.h"
#include "ui/drawing/MonoFont.h"
#include "ui/drawing/SpacedText.h"
#include "ui/theme/ThemeSettings.h"

namespace nolk::desktop
{

namespace
{
using Role = ui::ThemeColourRole;
// In pixels. Taken off the content's width: a viewport 200 wide leaves 192 for its rows or chips.
constexpr int scrollBarThickness = 8;
} // namespace

// Wires the children first and lists a folder last, so refreshEntries() finds the viewports, the
// tag chips and the search box already set up. No bounds are given here; they come with the first
// resized().
DesktopBrowserWorkspace::DesktopBrowserWorkspace(ui::ThemeSettings& theme, runtime::ProjectSession& session)
    : theme_(theme),
      padsPage_(theme, session, ui::PadsWorkspaceComponent::LayoutMode::desktop, false),
      fileListContent_(*this),
      samplePreview_(theme),
      scrollBarLook_(theme),
      addTagChip_(theme),
      audioTagPanel_(theme, *this),
      folderDragPreview_(theme),
      audioFileDragStarter_([](const juce::File& file, juce::Component& source) {
          // Files are offered for copying only: a drop must never move the user's sample away.
          juce::DragAndDropContainer::performExternalDragDropOfFiles({ file.getFullPathName() }, false, &source);
      })
{
    theme_.addListener(*this);
    setWantsKeyboardFocus(true);
    // The clip itself lets clicks through to the page while its child, the grid, still receives
    // its own. It exists to cut the grid off at the pad column, since a child is never drawn
    // outside its parent.
    padsClip_.setInterceptsMouseClicks(false, true);
    addAndMakeVisible(padsClip_);
    padsClip_.addAndMakeVisible(padsPage_);
    // The grid plays only while this page is the current one; it starts out inactive.
    padsPage_.setUiActive(false);
    installPadGridForwarding();

    createCategoryButtons();
    configureViewport(listViewport_, fileListContent_);
    configureViewport(tagViewport_, tagContainer_);
    addAndMakeVisible(samplePreview_);
    wireTagChips();
    // Added without being made visible, so it stays hidden until a folder drag shows it.
    addChildComponent(folderDragPreview_);

    configureSearchEditor();
    addAndMakeVisible(searchEditor_);

    currentFolder_ = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    // A home folder that is missing or can't be reached falls back to the documents folder.
    if (!currentFolder_.isDirectory())
        currentFolder_ = juce::File::getSpecialLocation(juce::File::userDocumentsDirectory);
    refreshEntries();
}

DesktopBrowserWorkspace::~DesktopBrowserWorkspace()
{
    // A running analysis is asked to stop and waited for (it checks between files); whatever it
    // still posts finds the flag cleared.
    tagAnalysisAlive_->store(false);
    tagAnalysisPool_.removeAllJobs(true, -1);
    // Members go in reverse order of declaration, so scrollBarLook_ is destroyed before the two
    // viewports. Their scroll bars must let go of it here or they would be left pointing at a dead
    // look-and-feel.
    listViewport_.getVerticalScrollBar().setLookAndFeel(nullptr);
    tagViewport_.getVerticalScrollBar().setLookAndFeel(nullptr);
    // The theme settings are only referenced and may outlive the page; a listener left behind
    // would be called after its destruction.
    theme_.removeListener(*this);
}

// The lambdas test the page's callbacks at the moment of the request, so the host may set or
// replace them at any time after construction. Capturing this is sound because the grid is a
// member and goes with the page.
void DesktopBrowserWorkspace::installPadGridForwarding()
{
    forwardPadGridRequests(padsPage_, *this);
    padsPage_.onOpenInstrumentRequested = [this](domain::PadTrackId padTrackId) {
        if (onOpenInstrumentRequested)
            onOpenInstrumentRequested(std::move(padTrackId));
    };
    padsPage_.onLoadInstrumentPlugin = [this](domain::PadTrackId padTrackId, domain::ExternalPluginInsertState state) {
        return onLoadInstrumentPlugin ? onLoadInstrumentPlugin(std::move(padTrackId), std::move(state)) : false;
    };
}

// Creates one button per label, in order, so a button's place in categoryButtons_ is also its
// category and slot number: 0 FILES, 1 INSTRUMENTS, 2 to 9 the folder slots. resized() and the
// click handlers rely on that match.
void DesktopBrowserWorkspace::createCategoryButtons()
{
    for (int index = 0; index < static_cast<int>(categoryLabels_.size()); ++index)
    {
        auto button = std::make_unique<SettingsUnderlineButton>(theme_, categoryLabels_[static_cast<std::size_t>(index)]);
        button->setSelected(index == filesCategory);
        // The index is captured by value, as the loop variable is gone by the time of a click.
        button->onClick = [this, index] { handleCategoryClick(index); };
        button->onSecondaryClick = [this, index](const juce::MouseEvent&) { showFolderSlotOptionsMenu(index); };
        addAndMakeVisible(*button);
        categoryButtons_.push_back(std::move(button));
    }
}

void DesktopBrowserWorkspace::configureViewport(juce::Viewport& viewport, juce::Component& content)
{
    // Vertical bar only, and no sideways scrolling: the content is always sized to the visible
    // width.
    viewport.setScrollBarsShown(true, false, true, false);
    viewport.setScrollBarThickness(scrollBarThickness);
    viewport.getVerticalScrollBar().setLookAndFeel(&scrollBarLook_);
    // The thin track stays in sight even when everything fits.
    viewport.getVerticalScrollBar().setAutoHide(false);
    // False keeps ownership here. Both contents are members, and a viewport that owned them would
    // delete them a second time.
    viewport.setViewedComponent(&content, false);
    addAndMakeVisible(viewport);
}

void DesktopBrowserWorkspace::configureSearchEditor()
{
    searchEditor_.setMultiLine(false);
    searchEditor_.setReturnKeyStartsNewLine(false);
    searchEditor_.setSelectAllWhenFocused(true);
    searchEditor_.setJustification(juce::Justification::centredLeft);
    searchEditor_.setFont(monoFont(9.2f, 1));
    // The scroll position is reset separately because refreshEntries() leaves it alone; a short
    // result list would otherwise be looked at from an old offset.
    searchEditor_.onTextChange = [this] {
        scrollListToTop();
        refreshEntries();
    };
    // Sends the change notification, so clearing takes the same path as typing and the unfiltered
    // list comes back.
    searchEditor_.onEscapeKey = [this] { searchEditor_.setText({}, true); };
    applySearchEditorTheme();
}

// The editor keeps its own copies of the colours, unlike paint(), which reads the theme each time.
// They therefore have to be set again on every theme change.
void DesktopBrowserWorkspace::applySearchEditorTheme()
{
    searchEditor_.setColour(juce::TextEditor::backgroundColourId,
                            theme_.colour(Role::inactiveControlBackground).withAlpha(0.86f));
    searchEditor_.setColour(juce::TextEditor::outlineColourId, theme_.colour(Role::panelBorder).withAlpha(0.82f));
    searchEditor_.setColour(juce::TextEditor::focusedOutlineColourId, theme_.colour(Role::accent).withAlpha(0.92f));
    searchEditor_.setColour(juce::TextEditor::textColourId, theme_.colour(Role::primaryText));
    searchEditor_.setColour(juce::TextEditor::highlightColourId, theme_.colour(Role::accent).withAlpha(0.34f));
    searchEditor_.setColour(juce::TextEditor::highlightedTextColourId, theme_.colour(Role::selectedControlText));
    searchEditor_.setTextToShowWhenEmpty("SEARCH", theme_.colour(Role::secondaryText).withAlpha(0.64f));
    // The editor keeps the colour its existing text was typed in.
    searchEditor_.applyColourToAllText(theme_.colour(Role::primaryText), true);
}

void DesktopBrowserWorkspace::themeChanged()
{
    applySearchEditorTheme();
    repaint();
}

void DesktopBrowserWorkspace::setUiActive(bool active)
{
    uiActive_ = active;
    applyActiveState();
}

void DesktopBrowserWorkspace::visibilityChanged()
{
    applyActiveState();
}

// Combines the host's wish with actual visibility. After setUiActive(true) on a hidden page the
// result is still false; visibilityChanged() then brings it here again once the page is shown.
void DesktopBrowserWorkspace::applyActiveState()
{
    const auto active = uiActive_ && isShowing();
    padsPage_.setUiActive(active);
    folderWatch_.setActive(active);
    // The grid and the folder watch are told on every call, the preview only on a real change.
    if (active == shownActive_)
        return;
    shownActive_ = active;
    samplePreview_.setUiActive(active);
    samplePreview_.updateTimerState();
}

void DesktopBrowserWorkspace::mouseDown(const juce::MouseEvent& event)
{
    // Takes the focus away from the search box, so that the arrow keys reach keyPressed() and move
    // through the list.
    grabKeyboardFocus();
    juce::Component::mouseDown(event);
}

bool DesktopBrowserWorkspace::keyPressed(const juce::KeyPress& key)
{
    // False for a key the list doesn't use, which lets it travel on to the parent component.
    return handleListArrowKey(key);
}

// Also called directly when the chips change without a change of size, so it must stay repeatable.
// Each viewport gets its bounds before its content is sized, because the visible width and height
// are read back from it.
void DesktopBrowserWorkspace::resized()
{
    const auto layout = BrowserPageLayout::compute(getLocalBounds());
    padsClip_.setBounds(layout.padColumn);
    padsPage_.setBounds(layout.padsPageInClip);
    for (std::size_t index = 0; index < categoryButtons_.size(); ++index)
        categoryButtons_[index]->setBounds(layout.categoryButtons[index]);
    searchEditor_.setBounds(layout.searchBox);
    titleBounds_ = layout.title;
    listViewport_.setBounds(layout.listViewport);
    fileListContent_.setSize(listViewport_.getMaximumVisibleWidth(),
                             BrowserPageLayout::listContentHeight(listViewport_.getHeight(),
                                                                  static_cast<int>(entries_.size())));
    samplePreview_.setBounds(layout.previewPanel);
    tagsLabelBounds_ = layout.tagsLabel;
    tagViewport_.setBounds(layout.tagViewport);
    // Before the page has a size the visible width can be 0; the chip layout is given at least 1.
    const auto tagWidth = std::max(tagViewport_.getMaximumVisibleWidth(), 1);
    // layoutTagChipContent() places the chips as well as returning their height. The container is
    // never shorter than its viewport: chips needing 120 in a viewport of 300 give 300, chips
    // needing 420 give 420 and scroll.
    tagContainer_.setSize(tagWidth, std::max(layoutTagChipContent(tagWidth), tagViewport_.getHeight()));
}

// Works from the character count of each label, not its drawn width. The resulting rectangles are
// in the order of tagChips_, and the add chip is placed according to whether it is being edited.
int DesktopBrowserWorkspace::layoutTagChipContent(int width)
{
    std::vector<int> lengths;
    for (const auto& chip : tagChips_)
        lengths.push_back(chip->getButtonText().length());
    const auto layout = BrowserTagChipLayout::compute(lengths, width, addTagChip_.isEditing());
    for (std::size_t index = 0; index < tagChips_.size(); ++index)
        tagChips_[index]->setBounds(layout.chips[index]);
    addTagChip_.setBounds(layout.addChip);
    return layout.height;
}

void DesktopBrowserWorkspace::paint(juce::Graphics& g)
{
    g.fillAll(theme_.colour(Role::desktopLowerWorkspaceBackground));
    g.setColour(theme_.colour(Role::desktopWorkspacePrimaryText));
    drawLeftSpacedText(g, titleText(), titleBounds_, monoFont(12.0f, 1), 1.0f);
    g.setColour(theme_.colour(Role::desktopWorkspaceSecondaryText));
    drawLeftSpacedText(g, "TAGS", tagsLabelBounds_, monoFont(10.0f, 1), 1.0f);
}

juce::String DesktopBrowserWorkspace::titleText() const
{
    // Every category but the instruments shows the folder's path, the folder slots included.
    return category_ == instrumentsCategory ? juce::String("VST INSTRUMENTS") : currentFolder_.getFullPathName();
}

juce::String DesktopBrowserWorkspace::emptyListText() const
{
    return category_ == instrumentsCategory ? "NO VST INSTRUMENTS" : "NO AUDIO FILES OR FOLDERS";
}

void DesktopBrowserWorkspace::repaintRows()
{
    for (const auto& row : fileListContent_.rows())
        row->repaint();
}

void DesktopBrowserWorkspace::drawFolderIcon(juce::Graphics& g, juce::Rectangle<float> r, juce::Colour colour)
{
    BrowserIcons::drawFolderIcon(g, r, colour);
}

void DesktopBrowserWorkspace::drawAudioIcon(juce::Graphics& g, juce::Rectangle<float> r, juce::Colour colour)
{
    BrowserIcons::drawAudioIcon(g, r, colour);
}

void DesktopBrowserWorkspace::drawKeyboardIcon(juce::Graphics& g, juce::Rectangle<float> r, juce::Colour colour)
{
    BrowserIcons::drawKeyboardIcon(g, r, colour);
}

// Null leaves the slots as they are. Each slot goes through setFolderSlot() and not
// setFolderSlotWithUndo(), as loading is no edit of the user's.
void DesktopBrowserWorkspace::loadFolderSlotsFromConfig(const juce::PropertySet* settings)
{
    if (settings == nullptr)
        return;
    browserConfiguration_.loadFolderSlotsFromConfig(settings);
    for (int slot = DesktopBrowserConfiguration::firstFolderSlot; slot <= DesktopBrowserConfiguration::lastFolderSlot;
         ++slot)
        setFolderSlot(slot, browserConfiguration_.folderSlot(slot));
    repaint();
}

// Only updates the tag state. The chips are redrawn by loadCustomTagsFromConfig(), which has to
// come after this for the removed tags to show.
void DesktopBrowserWorkspace::loadRemovedDefaultTagsFromConfig(const juce::PropertySet* settings)
{
    browserConfiguration_.loadRemovedDefaultTagsFromConfig(settings);
    tags_.removedDefaultTags = browserConfiguration_.removedDefaultTags();
}

void DesktopBrowserWorkspace::loadCustomTagsFromConfig(const juce::PropertySet* settings)
{
    browserConfiguration_.loadCustomTagsFromConfig(settings);
    tags_.customTags = browserConfiguration_.customTags();
    rebuildTagChips();
    // Rebuilt chips have no bounds yet; this lays them out and fits the container to their new
    // height.
    resized();
    repaint();
}

void DesktopBrowserWorkspace::loadAudioTagAssignmentsFromConfig(const juce::PropertySet* settings)
{
    browserConfiguration_.loadAudioTagAssignmentsFromConfig(settings);
    tags_.audioTagAssignments = browserConfiguration_.audioTagAssignments();
    // Assignments decide which files pass an active tag filter, so the list is rebuilt; the chips
    // don't depend on them.
    refreshEntries();
}

} // namespace nolk::desktop
