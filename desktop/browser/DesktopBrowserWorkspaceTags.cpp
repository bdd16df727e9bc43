// The BROWSER page's tags: the vocabulary and its chips, filters, the tags of single files, the
// analysis of file names, their storage and their undo steps.
#include "desktop/browser/DesktopBrowserWorkspace.h"

#include "desktop/browser/BrowserTagInference.h"
#include "desktop/commands/DesktopBrowserCallbackUndoAction.h"
#include "ui/menu/DropdownMenuOverlay.h"

namespace nolk::desktop
{

namespace
{
// One value serves as the fixed, least and greatest width and also as the width at which the
// panel's height is measured, so the height always fits the width shown.
constexpr int audioTagPanelWidth = 230;
} // namespace

void DesktopBrowserWorkspace::wireTagChips()
{
    addTagChip_.onCommit = [this](juce::String text) { addCustomTag(std::move(text)); };
    addTagChip_.onEditingChanged = [this] {
        resized();
        repaint();
    };
    tagContainer_.addAndMakeVisible(addTagChip_);
    // The anchor is laid over a list row when the tag panel opens; if it took clicks, it would
    // block the row beneath it.
    tagMenuAnchor_.setInterceptsMouseClicks(false, false);
    addAndMakeVisible(tagMenuAnchor_);
    rebuildTagChips();
}

void DesktopBrowserWorkspace::rebuildTagChips()
{
    // A click on a chip's cross gets here from inside that chip's own mouseUp, through
    // removeTagFromUi and storeTagsAndRefresh, so the old chips are handed to replacedTagChips_
    // and not simply cleared. The loop below only appends and relies on tagChips_ being empty
    // after this call.
    replacedTagChips_.release(tagChips_);
    for (const auto& label : tags_.availableTagLabels())
    {
        auto chip = std::make_unique<TagChip>(theme_, *this, label);
        // The label is captured by value, because the chip outlives this loop and the list it
        // walks.
        chip->onClick = [this, label] { toggleTagFilter(label); };
        tagContainer_.addAndMakeVisible(*chip);
        tagChips_.push_back(std::move(chip));
    }
}

std::vector<juce::String> DesktopBrowserWorkspace::inferTagsFromFilename(const juce::String& name,
                                                                         const std::vector<juce::String>& labels)
{
    return BrowserTagInference::inferTagsFromFilename(name, labels);
}

bool DesktopBrowserWorkspace::filenameMatchesTag(const juce::String& name, const juce::String& tag)
{
    return BrowserTagInference::filenameMatchesTag(name, tag);
}

void DesktopBrowserWorkspace::addCustomTag(juce::String text)
{
    // The text is normalised before the lookup, so that the check and the insertion use the same
    // form. Empty text and a tag that already exists leave everything as it was, without an undo
    // step.
    const auto tag = BrowserTagState::normalisedTag(text);
    if (tag.isEmpty() || tags_.tagExists(tag))
        return;
    // The two snapshots enclose the edit; taken any later, this one would already hold the new tag
    // and undo would change nothing.
    const auto before = captureBrowserTagState();
    tags_.addCustomTag(tag);
    rebuildTagChips();
    saveCustomTagsToConfig();
    const auto after = captureBrowserTagState();
    // The rebuilt chips have no bounds of their own yet, so a layout pass has to follow.
    resized();
    repaint();
    recordBrowserTagUndo(before, after, "Add browser tag " + tag);
}

void DesktopBrowserWorkspace::removeTagFromUi(juce::String text)
{
    const auto tag = BrowserTagState::normalisedTag(text);
    if (tag.isEmpty() || !tags_.tagExists(tag))
        return;
    const auto before = captureBrowserTagState();
    tags_.removeTagInternal(tag);
    // Files lose the removed tag before the second snapshot is taken. Redo therefore restores the
    // pruned assignments, and undo brings back the tag together with the files that carried it.
    tags_.pruneAudioTagAssignmentsToAvailableTags();
    const auto after = captureBrowserTagState();
    storeTagsAndRefresh();
    recordBrowserTagUndo(before, after, "Remove browser tag " + tag);
}

bool DesktopBrowserWorkspace::pruneAudioTagAssignmentsToAvailableTags()
{
    // The setting is written only if the pruning changed something, and the result tells the
    // caller the same.
    if (!tags_.pruneAudioTagAssignmentsToAvailableTags())
        return false;
    saveAudioTagAssignmentsToConfig();
    return true;
}

// Changes the filter without saving it or recording an undo step. The chips are repainted, not
// rebuilt, since each one asks the page for its active state while painting; the clicked chip thus
// survives its own onClick.
void DesktopBrowserWorkspace::toggleTagFilter(juce::String text)
{
    const auto tag = BrowserTagState::normalisedTag(text);
    if (tag.isEmpty())
        return;
    tags_.toggleTagFilter(tag);
    refreshEntries();
    for (const auto& chip : tagChips_)
        chip->repaint();
}

std::vector<juce::String> DesktopBrowserWorkspace::audioTagsOf(const juce::File& file) const
{
    return tags_.audioTagsOf(file.getFullPathName());
}

void DesktopBrowserWorkspace::toggleAudioTag(const juce::File& file, juce::String text)
{
    const auto tag = BrowserTagState::normalisedTag(text);
    if (!file.existsAsFile() || tag.isEmpty())
        return;
    // A refused toggle ends here, so neither the setting nor the list is touched. An accepted one
    // is saved at once but, unlike edits of the vocabulary, records no undo step.
    if (tags_.toggleAudioTag(file.getFullPathName(), tag) == BrowserTagState::FileTagToggle::refused)
        return;
    saveAudioTagAssignmentsToConfig();
    refreshEntries();
}

bool DesktopBrowserWorkspace::audioFileHasTag(const juce::File& file, const juce::String& tag) const
{
    return tags_.audioFileHasTag(file.getFullPathName(), tag);
}

bool DesktopBrowserWorkspace::canAddAudioTag(const juce::File& file) const
{
    return tags_.canAddAudioTag(file.getFullPathName());
}

void DesktopBrowserWorkspace::showAudioTagMenu(juce::Component& row, const juce::File& file)
{
    if (optionsMenuOverlay_ == nullptr || !file.existsAsFile())
        return;
    // The panel gets its file and chips before its preferred height is asked for below, so that
    // the height belongs to this file.
    audioTagPanel_.setFile(file);
    audioTagPanel_.rebuildChips();
    // Toggling a tag rebuilds the list's rows; the panel is anchored at a stand-in over the row
    // so that it stays open meanwhile.
    tagMenuAnchor_.setBounds(getLocalArea(&row, row.getLocalBounds()));
    ui::DropdownPlacementOptions options;
    options.verticalPlacement = ui::DropdownPlacementOptions::belowUnlessOnlyAboveFits;
    options.horizontalAlignment = ui::DropdownPlacementOptions::rightEdgesAligned;
    options.fixedWidth = audioTagPanelWidth;
    options.minWidth = audioTagPanelWidth;
    options.maxWidth = audioTagPanelWidth;
    options.gap = 6;
    options.cornerRadius = 6.0f;
    options.density = ui::DropdownMenuDensity::regular;
    optionsMenuOverlay_->showCustomMenu(tagMenuAnchor_, audioTagPanel_, audioTagPanelWidth,
                                        audioTagPanel_.preferredHeight(audioTagPanelWidth), options);
}

// Starts a background analysis of a folder, one at a time: a request made while another is running
// is dropped. The flag stays set until applyAnalyzedTags clears it.
void DesktopBrowserWorkspace::beginAnalyzeTags(const juce::File& folder)
{
    if (!folder.isDirectory() || tagAnalysisRunning_)
        return;
    tagAnalysisRunning_ = true;
    // The labels are fetched here, before the job is queued. The final true makes the pool delete
    // the job when it has finished.
    tagAnalysisPool_.addJob(new AnalyzeTagsJob(*this, folder, tags_.availableTagLabels(), tagAnalysisAlive_,
                                               tagAnalysisFileBudget_),
                            true);
}

void DesktopBrowserWorkspace::applyAnalyzedTags(std::vector<AudioTagAssignment> results)
{
    // The snapshot is taken when the results arrive, not when the analysis starts, so tag edits
    // made in the meantime stay outside this undo step. Results that change nothing record no
    // step.
    const auto before = captureBrowserTagState();
    tags_.mergeAnalyzedTags(results);
    tagAnalysisRunning_ = false;
    saveAudioTagAssignmentsToConfig();
    const auto after = captureBrowserTagState();
    refreshEntries();
    repaint();
    recordBrowserTagUndo(before, after, "Analyze browser tags");
}

// Writes all three settings and rebuilds everything shown, because an undo or redo can replace any
// part of the tag state. The chips are rebuilt before resized(), which has to place the new ones.
void DesktopBrowserWorkspace::storeTagsAndRefresh()
{
    saveCustomTagsToConfig();
    saveRemovedDefaultTagsToConfig();
    saveAudioTagAssignmentsToConfig();
    rebuildTagChips();
    refreshEntries();
    resized();
    repaint();
}

void DesktopBrowserWorkspace::saveCustomTagsToConfig()
{
    DesktopBrowserConfiguration::storeUserSetting(properties_, "desktopBrowser.customTags",
                                                  DesktopBrowserConfiguration::joinedLines(tags_.customTags));
}

void DesktopBrowserWorkspace::saveRemovedDefaultTagsToConfig()
{
    DesktopBrowserConfiguration::storeUserSetting(properties_, "desktopBrowser.removedDefaultTags",
                                                  DesktopBrowserConfiguration::joinedLines(tags_.removedDefaultTags));
}

void DesktopBrowserWorkspace::saveAudioTagAssignmentsToConfig()
{
    DesktopBrowserConfiguration::storeUserSetting(
        properties_, "desktopBrowser.audioTags",
        DesktopBrowserConfiguration::audioTagsSettingText(tags_.audioTagAssignments));
}

void DesktopBrowserWorkspace::recordBrowserTagUndo(const BrowserTagState& before, const BrowserTagState& after,
                                                   const juce::String& name)
{
    // An edit that left the state unchanged would give an undo step without visible effect, so it
    // is not recorded.
    if (!recordUndoAction_ || browserTagStatesEqual(before, after))
        return;
    // A page that is gone (its window closed) leaves the step a no-op that still succeeds, so
    // the undo history below it stays usable.
    const auto applyTo = [page = juce::Component::SafePointer<DesktopBrowserWorkspace>(this)](BrowserTagState state) {
        // Each callback owns its snapshot and passes on a copy at every run, so the same step can
        // be undone and redone repeatedly.
        return [page, state]() {
            if (page == nullptr)
                return true;
            return page->applyBrowserTagState(state);
        };
    };
    // The before state goes first, as the undo callback; the after state is the perform callback,
    // which the action skips the first time because the edit is already in place.
    recordUndoAction_(std::make_unique<DesktopBrowserCallbackUndoAction>(applyTo(before), applyTo(after)), name);
}

bool DesktopBrowserWorkspace::applyBrowserTagState(BrowserTagState state)
{
    // Replaces the whole tag state, not just the difference. No undo step is recorded on this
    // path, so replaying history does not add to it.
    tags_ = std::move(state);
    storeTagsAndRefresh();
    return true;
}

} // namespace nolk::desktop
