// The render dialog's construction, opening, value texts, destination, closing and painting.
#include "desktop/settings/SettingsRenderModal.h"

#include "desktop/settings/SettingsFittedSpacedFont.h"
#include "desktop/settings/SettingsRenderStemRows.h"
#include "desktop/settings/SettingsRenderTextScale.h"
#include "ui/drawing/MonoFont.h"
#include "ui/drawing/SpacedText.h"
#include "ui/menu/DropdownMenuOverlay.h"
#include "ui/theme/ThemeSettings.h"

namespace nolk::desktop
{
namespace
{
// The most characters the user can enter in the name field.
constexpr int nameLimit = 80;

juce::String rangeText(ui::SettingsRenderRange range)
{
    return range == ui::SettingsRenderRange::all ? "ALL" : "LOOP";
}
juce::String typeText(ui::SettingsRenderType type)
{
    return type == ui::SettingsRenderType::stems ? "STEMS" : "MASTER";
}
juce::String fileTypeText(ui::SettingsRenderFileType type)
{
    return type == ui::SettingsRenderFileType::mp3 ? "MP3" : "WAV";
}
juce::String sampleRateText(ui::SettingsRenderSampleRate rate)
{
    return rate == ui::SettingsRenderSampleRate::hz48000 ? "48000 HZ" : "44100 HZ";
}
juce::String bitDepthText(ui::SettingsRenderBitDepth depth)
{
    switch (depth)
    {
        case ui::SettingsRenderBitDepth::bits16: return "16 BIT";
        case ui::SettingsRenderBitDepth::float32: return "32 BIT FLOAT";
        // Covers 24 bit and any value without a case, matching the bit depth menu, whose fallback
        // is also 24 bit.
        default: return "24 BIT";
    }
}
juce::String mp3BitRateText(ui::SettingsRenderMp3BitRate rate)
{
    switch (rate)
    {
        case ui::SettingsRenderMp3BitRate::kbps128: return "128 KB/S";
        case ui::SettingsRenderMp3BitRate::kbps192: return "192 KB/S";
        case ui::SettingsRenderMp3BitRate::kbps256: return "256 KB/S";
        // 320 KB/S is the fallback here and in the bit rate menu, so the field and the menu's
        // choice agree.
        default: return "320 KB/S";
    }
}
} // namespace

SettingsRenderModal::StemRow::StemRow(StemRowKind rowKind, int group, int item, std::unique_ptr<StemToggleRow> toggle)
    : kind(rowKind), groupPosition(group), itemPosition(item), row(std::move(toggle))
{
}
// The move operations and the destructor are defined here because the header only declares
// StemToggleRow, and a unique_ptr needs the complete type to delete its row.
SettingsRenderModal::StemRow::StemRow(StemRow&&) noexcept = default;
SettingsRenderModal::StemRow& SettingsRenderModal::StemRow::operator=(StemRow&&) noexcept = default;
SettingsRenderModal::StemRow::~StemRow() = default;

SettingsRenderModal::SettingsRenderModal(ui::ThemeSettings& themeSettings)
    : theme(themeSettings), closeButton(themeSettings), rangeButton(themeSettings, "RANGE"),
      typeButton(themeSettings, "TYPE"), destinationButton(themeSettings, "DESTINATION"),
      fileTypeButton(themeSettings, "FILE TYPE"), sampleRateButton(themeSettings, "SAMPLE RATE"),
      bitRateButton(themeSettings, "BIT RATE"), cancelButton(themeSettings, "CANCEL"),
      renderButton(themeSettings, "RENDER"), scrollBarLookAndFeel(themeSettings),
      stemListContent(std::make_unique<StemListContent>(themeSettings))
{
    setName("renderModal");
    // Paired with removeListener in the destructor; without that the theme would go on calling a
    // destroyed dialog.
    theme.addListener(*this);
    setWantsKeyboardFocus(true);

    // This also makes the stem viewport visible; resized() later hides it unless the type is
    // STEMS.
    for (auto* child : std::initializer_list<juce::Component*> { &closeButton, &rangeButton, &typeButton,
                                                                 &destinationButton, &nameEditor, &fileTypeButton,
                                                                 &sampleRateButton, &bitRateButton, &stemViewport,
                                                                 &cancelButton, &renderButton })
        addAndMakeVisible(child);
    for (auto* dropdown :
         { &rangeButton, &typeButton, &destinationButton, &fileTypeButton, &sampleRateButton, &bitRateButton })
        dropdown->textTracking = 1.0f;
    // A long path keeps its end: the folder the files go into.
    destinationButton.valueKeepsItsEnd = true;
    cancelButton.setTextTracking(1.0f);
    renderButton.setTextTracking(1.0f);

    // The false keeps the viewport from deleting the content, which stemListContent owns;
    // otherwise it would be deleted twice.
    stemViewport.setViewedComponent(stemListContent.get(), false);
    // Lets a mouse drag scroll the list as well as a touch.
    stemViewport.setScrollOnDragMode(juce::Viewport::ScrollOnDragMode::all);
    // The vertical bar appears when the rows need it and the horizontal one never does; the last
    // two flags allow vertical but not horizontal scrolling while no bar is shown.
    stemViewport.setScrollBarsShown(true, false, true, false);
    stemViewport.setScrollBarThickness(8);
    stemViewport.getVerticalScrollBar().setLookAndFeel(&scrollBarLookAndFeel);

    nameEditor.setName("renderName");
    nameEditor.setInputRestrictions(nameLimit);
    nameEditor.setJustification(juce::Justification::centredLeft);
    // Focusing the field selects the proposed name, so that typing replaces it at once.
    nameEditor.setSelectAllWhenFocused(true);
    using Role = ui::ThemeColourRole;
    const auto text = theme.colour(Role::groupSelectorSelectedText);
    nameEditor.setColour(juce::TextEditor::backgroundColourId, theme.colour(Role::groupSelectorBackground));
    nameEditor.setColour(juce::TextEditor::outlineColourId, text.withAlpha(0.22f));
    nameEditor.setColour(juce::TextEditor::focusedOutlineColourId, text.withAlpha(0.55f));
    nameEditor.setColour(juce::TextEditor::textColourId, text);
    nameEditor.setColour(juce::TextEditor::highlightColourId, theme.colour(Role::accent).withAlpha(0.35f));
    nameEditor.setFont(monoFont(13.0f, 1));

    closeButton.onClick = [this] { cancel(); };
    cancelButton.onClick = [this] { cancel(); };
    // RENDER passes on the settled request and leaves the dialog open; hiding it is up to whoever
    // set onRender, through close().
    renderButton.onClick = [this] {
        if (onRender)
            onRender(makeRequest());
    };
    rangeButton.onClick = [this] { showRangeMenu(); };
    typeButton.onClick = [this] { showTypeMenu(); };
    fileTypeButton.onClick = [this] { showFileTypeMenu(); };
    sampleRateButton.onClick = [this] { showSampleRateMenu(); };
    bitRateButton.onClick = [this] { showBitDepthMenu(); };
    destinationButton.onClick = [this] { chooseDestination(); };

    // The dialog stays hidden until open() has filled it.
    setVisible(false);
}

SettingsRenderModal::~SettingsRenderModal()
{
    // The scroll bar must let go of the look-and-feel while that member still exists.
    stemViewport.getVerticalScrollBar().setLookAndFeel(nullptr);
    theme.removeListener(*this);
    // The rows are children of the list content but owned here, so they are destroyed, and thereby
    // taken out of it, while the content is still alive.
    stemRows.clear();
}

// Starts a fresh request from the model: defaults first, then the selection flags, then the rows
// built from them, and last the controls and the layout. The model is kept in `source`, because
// makeRequest() and destinationLabel() fall back on it later.
void SettingsRenderModal::open(ui::SettingsRenderSourceModel model)
{
    source = std::move(model);
    // Drops every choice of the previous opening, including type, file type, sample rate and bit
    // depth, which the model does not set here.
    request = {};
    request.range = source.defaultRange;
    request.destination = source.defaultDestination;
    request.destinationLabel = source.defaultDestination.getFullPathName();
    request.name = source.projectName.isNotEmpty() ? source.projectName : juce::String("NEW PROJECT");
    request.groups = source.groups;
    request.audioTracks = source.audioTracks;
    // Everything starts selected, whatever the flags in the model say. A group without pads does
    // not stay so: syncStemRowStates(), run by rebuildStemRows(), clears its flag again.
    for (auto& group : request.groups)
    {
        group.selected = true;
        for (auto& pad : group.pads)
            pad.selected = true;
    }
    for (auto& track : request.audioTracks)
        track.selected = true;

    // The false suppresses the editor's change notification, as this is not the user typing.
    nameEditor.setText(request.name, false);
    // The rows must exist before refreshControls(), whose call to resized() places them when the
    // type is STEMS.
    rebuildStemRows();
    refreshControls();

    stemViewport.setViewPosition(0, 0);
    setVisible(true);
    // Raises the dialog without taking the focus; the focus is then requested only if the dialog
    // is really on screen, since JUCE expects a showing component there. With the focus, Escape
    // reaches keyPressed().
    toFront(false);
    if (isShowing())
        grabKeyboardFocus();
}

// Not const, because the settled name is written into the stored request before a copy is
// returned. The editor keeps its text: with "  " typed and no project name, the copy says "NEW
// PROJECT" while the field still shows the blanks.
ui::SettingsRenderRequest SettingsRenderModal::makeRequest()
{
    request.name = nameEditor.getText().trim();
    if (request.name.isEmpty())
        request.name = source.projectName.isNotEmpty() ? source.projectName : juce::String("NEW PROJECT");
    return request;
}

// Brings the whole dialog in line with the request. The menu choices, applyDestination() and
// open() change the request first and then call this, so a new field of the request that is shown
// needs its line here.
void SettingsRenderModal::refreshControls()
{
    rangeButton.setValueText(rangeText(request.range), {});
    typeButton.setValueText(typeText(request.type), {});
    destinationButton.setValueText(destinationLabel(), {});
    fileTypeButton.setValueText(fileTypeText(request.fileType), {});
    sampleRateButton.setValueText(sampleRateText(request.sampleRate), {});
    // One button serves both formats: MP3 shows its bit rate, WAV its bit depth. Each value has
    // its own field in the request, so switching the format back and forth loses neither.
    if (request.fileType == ui::SettingsRenderFileType::mp3)
    {
        bitRateButton.setLabelText("KB/S");
        bitRateButton.setValueText(mp3BitRateText(request.mp3BitRate), {});
    }
    else
    {
        bitRateButton.setLabelText("BIT RATE");
        bitRateButton.setValueText(bitDepthText(request.bitDepth), {});
    }
    // Called directly because the size has not changed, yet a new type moves the lower rows and
    // shows or hides the stem list.
    resized();
    repaint();
}

juce::String SettingsRenderModal::destinationLabel() const
{
    // The folder the files go into, as the render writes them: into the library means into its
    // "Renders" folder.
    if (const auto& library = source.defaultDestination; library != juce::File())
        if (const auto folder = ui::settingsRenderFolder(request, library); folder != request.destination)
            return folder.getFullPathName();
    // Reached when no library folder is known or the render would write straight into the chosen
    // folder; the label that came with the folder then goes before its path.
    if (request.destinationLabel.isNotEmpty())
        return request.destinationLabel;
    if (request.destination != juce::File())
        return request.destination.getFullPathName();
    return "NOT SET";
}

// Does nothing without a handler. The answer may come at any later time, so the function handed
// out holds a SafePointer and drops the answer if the dialog has been destroyed meanwhile.
void SettingsRenderModal::chooseDestination()
{
    if (!onChooseDestination)
        return;
    onChooseDestination([safe = juce::Component::SafePointer<SettingsRenderModal>(this)](
                            juce::File folder, juce::String label, juce::String detail) {
        if (auto* dialog = safe.getComponent())
            dialog->applyDestination(std::move(folder), std::move(label), std::move(detail));
    });
}

void SettingsRenderModal::applyDestination(juce::File folder, juce::String label, juce::String detail)
{
    // An empty file keeps the previous destination, while the label and detail are still replaced.
    if (folder != juce::File())
        request.destination = std::move(folder);
    // Must follow the assignment above, since an empty label falls back to the path of the new
    // destination.
    request.destinationLabel = label.isNotEmpty() ? std::move(label) : request.destination.getFullPathName();
    request.destinationDetail = std::move(detail);
    refreshControls();
}

void SettingsRenderModal::close()
{
    // The overlay belongs to the window and not to this dialog, so hiding the dialog alone would
    // leave its menu open.
    if (menuOverlay != nullptr)
        menuOverlay->closeMenu();
    setVisible(false);
}

// Closes before calling onCancelled, so the handler finds the dialog already hidden. Code that
// hides the dialog for other reasons calls close() and no handler runs.
void SettingsRenderModal::cancel()
{
    close();
    if (onCancelled)
        onCancelled();
}

bool SettingsRenderModal::keyPressed(const juce::KeyPress& key)
{
    if (key.getKeyCode() != juce::KeyPress::escapeKey)
        return false;
    cancel();
    return true;
}

void SettingsRenderModal::paint(juce::Graphics& g)
{
    using Role = ui::ThemeColourRole;
    const auto bounds = getLocalBounds();
    g.fillAll(theme.colour(Role::appBackground).withAlpha(0.68f));
    // The panel keeps 34 pixels free at the sides and 28 above and below. resized() works from the
    // same margins (68 and 56 in total) plus 16 pixels of padding, so both must change together.
    const juce::Rectangle<int> panel(bounds.getX() + 34, bounds.getY() + 28, std::max(0, bounds.getWidth() - 68),
                                     std::max(0, bounds.getHeight() - 56));
    g.setColour(theme.colour(Role::modalBackground));
    g.fillRoundedRectangle(panel.toFloat(), 8.0f);
    g.setColour(theme.colour(Role::modalBorder));
    // Half a pixel inwards, so that the one-pixel line falls on whole pixels and stays inside the
    // panel.
    g.drawRoundedRectangle(panel.toFloat().reduced(0.5f), 8.0f, 1.0f);

    g.setColour(theme.colour(Role::primaryText));
    drawLeftSpacedText(
        g, "RENDER", titleBounds,
        fittedSettingsSpacedFont(monoFont(18.0f, 1), "RENDER", titleBounds.getWidth(), renderTextMinimumScale), 1.0f);
    // resized() leaves these bounds empty for a master render, which has no stem list and so no
    // heading.
    if (stemsLabelBounds.getWidth() > 0 && stemsLabelBounds.getHeight() > 0)
        drawLeftSpacedText(
            g, "STEMS", stemsLabelBounds,
            fittedSettingsSpacedFont(monoFont(11.0f, 1), "STEMS", stemsLabelBounds.getWidth(), renderTextMinimumScale),
            1.0f);
}

void SettingsRenderModal::themeChanged()
{
    repaint();
    stemListContent->repaint();
    for (auto& row : stemRows)
        row.row->repaint();
}

} // namespace nolk::desktop
