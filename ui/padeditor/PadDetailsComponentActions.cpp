// The pad editor's action column and options menu, the rename dialog and the pad-to-song drag.
#include "ui/padeditor/PadDetailsComponent.h"

#include "domain/PadTrackModel.h"
#include "ui/drawing/MonoFont.h"
#include "ui/drawing/SpacedText.h"
#include "ui/menu/DropdownMenuOverlay.h"
#include "ui/padeditor/PadDetailsRenameOverlay.h"
#include "ui/padeditor/PadDetailsResampleConfirmOverlay.h"
#include "ui/padeditor/PadDetailsTextWidth.h"
#include "ui/padeditor/PadSourceQueries.h"
#include "ui/padeditor/PadTimelineRenderDragDescription.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace nolk::ui
{
namespace
{
using Role = ThemeColourRole;
using Action = PadDetailsComponent::SampleAction;
using InstrumentAction = PadDetailsComponent::InstrumentAction;

// The action column, top to bottom; STRETCH and UNDO are menu rows only.
constexpr Action columnActions[] = { Action::browse,        Action::rename, Action::analyze,  Action::truncate,
                                     Action::normalize,     Action::separateStems, Action::chop, Action::resample,
                                     Action::remove,        Action::clearPad };
// Entry i is wired to instrumentActionButtons[i] and also used to find that button again, so the
// order here must match the order in which the buttons are stored.
constexpr InstrumentAction instrumentColumnActions[] = { InstrumentAction::rename, InstrumentAction::removeInstrument,
                                                         InstrumentAction::clearPad };
// Base id for the stem submenu rows. They share one selection callback with the sample actions, so
// this range has to stay clear of every SampleAction value.
constexpr int firstStemMenuId = 7000;

juce::String slotLabel(const domain::PadTrackModel& pad)
{
    // Pads to two digits so labels line up: index 4 gives "04", index 12 stays "12".
    return juce::String(static_cast<int>(pad.padIndex())).paddedLeft('0', 2);
}

// The key the session knows a pad's plug-in instance by; empty without one.
juce::String instrumentKeyOf(const domain::PadTrackModel& pad)
{
    const auto* plugin = pad.instrumentPluginSource();
    if (plugin == nullptr)
        return {};
    // The shared instance id wins when it is set; otherwise the plug-in's identifier serves as the
    // key.
    return juce::String(plugin->sharedInstanceId.empty() ? plugin->identifier : plugin->sharedInstanceId);
}

DropdownMenuItem menuItem(int id, const juce::String& text, bool enabled)
{
    DropdownMenuItem item;
    item.id = id;
    item.text = text;
    item.enabled = enabled;
    return item;
}
} // namespace

// --- Wiring ------------------------------------------------------------------------------------------------

void PadDetailsComponent::connectActions()
{
    // Buttons and columnActions are paired by index, so the table needs at least as many entries
    // as there are buttons.
    for (std::size_t i = 0; i < sampleActionButtons.size(); ++i)
    {
        auto& button = *sampleActionButtons[i];
        const auto action = columnActions[i];
        // The selected pad is looked up at click time, so the buttons follow the selection without
        // being rewired. The button captures itself by reference as the anchor, which holds
        // because the handler lives inside that button.
        button.onClick = [this, action, &button] {
            if (const auto* pad = session.selectedPadTrack())
                runSampleAction(action, pad->id(), button);
        };
    }
    for (std::size_t i = 0; i < instrumentActionButtons.size(); ++i)
    {
        const auto action = instrumentColumnActions[i];
        // The instance key is read from the pad at the moment of the click, whereas the options
        // menu captures it when it opens.
        instrumentActionButtons[i]->onClick = [this, action] {
            if (const auto* pad = session.selectedPadTrack())
                runInstrumentAction(action, pad->id(), instrumentKeyOf(*pad));
        };
    }
    sampleOptionsButton->onClick = [this] { showOptionsMenu(); };

    // Both overlays are created here, and closeOverlays, openRename and the overlay callbacks
    // dereference them without a null check. This method must therefore run before any of those.
    resampleConfirmOverlay = std::make_unique<ResampleConfirmOverlay>(theme);
    resampleConfirmOverlay->onCancel = [this] { resampleConfirmOverlay->close(); };
    resampleConfirmOverlay->onConfirm = [this](domain::PadTrackId id) {
        resampleConfirmOverlay->close();
        performResample(std::move(id));
    };

    renameOverlay = std::make_unique<RenameOverlay>(theme);
    renameOverlay->onCancel = [this] { renameOverlay->close(); };
    // Accepting an empty name just closes the dialog and leaves the pad's name as it was.
    renameOverlay->onAccept = [this](domain::PadTrackId id, juce::String name) {
        renameOverlay->close();
        if (name.isNotEmpty())
            session.renamePadTrack(std::move(id), std::move(name));
    };

    cancelButton->onClick = [this] { cancelStretchEdit(); };
    confirmButton->onClick = [this] { confirmStretchEdit(); };
}

void PadDetailsComponent::closeOverlays()
{
    resampleConfirmOverlay->close();
    renameOverlay->close();
}

// Searches the column table by action and returns the button at the same index. Actions with no
// column entry, such as stretch and undo, give nullptr, so callers must check or pass only column
// actions.
PadDetailsComponent::Button* PadDetailsComponent::sampleActionButton(SampleAction action) const
{
    for (std::size_t i = 0; i < sampleActionButtons.size(); ++i)
        if (columnActions[i] == action)
            return sampleActionButtons[i].get();
    return nullptr;
}

PadDetailsComponent::Button* PadDetailsComponent::instrumentActionButton(InstrumentAction action) const
{
    for (std::size_t i = 0; i < instrumentActionButtons.size(); ++i)
        if (instrumentColumnActions[i] == action)
            return instrumentActionButtons[i].get();
    return nullptr;
}

// --- Enabling --------------------------------------------------------------------------------------------

void PadDetailsComponent::refreshActionButtons(const domain::PadTrackModel* pad)
{
    // A null pad counts as having no sample, which hides the whole sample column and makes the
    // dereferences under hasSample valid.
    const auto hasSample = pad != nullptr && pad->audioSampleSource() != nullptr;
    const auto instrument = isInstrumentKind(pad);
    // Both columns are hidden while the editor is collapsed; showOptionsMenu covers that state, as
    // it refuses to open while expanded.
    for (auto& button : sampleActionButtons)
        button->setVisible(expanded && hasSample);
    for (auto& button : instrumentActionButtons)
        button->setVisible(expanded && instrument);

    if (expanded && hasSample)
    {
        // Busy means a destructive edit is already running on this pad. It blocks the actions that
        // would process or remove the same sample, while rename and clear pad stay available.
        const auto busy = session.isPadDestructiveEditInProgress(pad->id());
        const auto chop = chopModeActive;
        // Dereferences the lookup result directly, so it may only be given actions that are listed
        // in columnActions.
        const auto enable = [this](Action action, bool enabled) { sampleActionButton(action)->setEnabled(enabled); };
        enable(Action::browse, ! chop);
        enable(Action::rename, true);
        enable(Action::analyze, ! busy);
        enable(Action::truncate, ! busy && ! chop);
        enable(Action::normalize, ! busy && ! chop);
        // Stem separation is handed to a callback, so without a listener the button stays
        // disabled. Chop mode and a running edit block it as well.
        enable(Action::separateStems, ! busy && static_cast<bool>(onStemSeparationRequested) && ! chop);
        enable(Action::chop, ! chop);
        // Resampling additionally needs an audition engine; the options menu applies the same
        // condition.
        enable(Action::resample, ! busy && auditionEngine != nullptr && ! chop);
        enable(Action::remove, ! busy && ! chop);
        enable(Action::clearPad, true);
    }
    if (expanded && instrument)
    {
        instrumentActionButton(InstrumentAction::rename)->setEnabled(true);
        // An instrument pad can exist without a plug-in source, and then there is nothing to
        // remove.
        instrumentActionButton(InstrumentAction::removeInstrument)->setEnabled(pad->instrumentPluginSource() != nullptr);
        instrumentActionButton(InstrumentAction::clearPad)->setEnabled(true);
    }
}

// --- Dispatch --------------------------------------------------------------------------------------------

void PadDetailsComponent::runSampleAction(SampleAction action, const domain::PadTrackId& padTrackId,
                                          juce::Component& anchor)
{
    // Shared by the column buttons and the options menu. The anchor matters only for stem
    // separation, whose menu is placed against it; browse and chop do nothing when no callback is
    // set.
    switch (action)
    {
        case Action::browse:
            if (onBrowseRequested)
                onBrowseRequested(padTrackId);
            return;
        case Action::rename: openRename(padTrackId); return;
        case Action::analyze: performAnalyze(padTrackId); return;
        case Action::truncate: performTruncate(padTrackId); return;
        case Action::normalize: performNormalize(padTrackId); return;
        case Action::stretch: toggleStretchEditor(padTrackId); return;
        case Action::undo: performUndo(padTrackId); return;
        case Action::separateStems: showStemSeparationMenu(padTrackId, anchor); return;
        case Action::chop:
            if (onChopModeRequested)
                onChopModeRequested(padTrackId);
            return;
        case Action::resample: confirmResample(padTrackId); return;
        case Action::remove: performRemove(padTrackId); return;
        case Action::clearPad: session.clearPadToDefault(padTrackId); return;
    }
}

void PadDetailsComponent::runInstrumentAction(InstrumentAction action, const domain::PadTrackId& padTrackId,
                                              const juce::String& instrumentKey)
{
    switch (action)
    {
        case InstrumentAction::rename: openRename(padTrackId); return;
        case InstrumentAction::clearPad: session.clearPadToDefault(padTrackId); return;
        case InstrumentAction::removeInstrument:
        {
            // The pad is looked up again by id because the menu may have been open for a while and
            // the pad may be gone. An empty key means the pad had no plug-in when the action was
            // started.
            const auto* pad = session.findPadTrack(padTrackId);
            if (pad == nullptr || instrumentKey.isEmpty())
                return;
            // Pad undo does not reach instrument tracks, so the whole project is one undo step
            // here: otherwise the states of every other user of the instance would be lost.
            if (onProjectGestureBegin)
                onProjectGestureBegin("Remove instrument from " + parameterAutomationPrefix(*pad));
            // Runs after the gesture has begun, so the removal falls inside the project undo step.
            // The result is treated as a count of what was removed.
            const auto removed = session.removeInstrumentPluginInstance(instrumentKey.toStdString());
            // The gesture is closed one way or the other: a result of 2 finishes it, while 0
            // cancels it so that no empty undo step remains.
            if (removed > 0 && onProjectGestureFinish)
                onProjectGestureFinish();
            else if (removed <= 0 && onProjectGestureCancel)
                onProjectGestureCancel();
            return;
        }
    }
}

// --- Options menu ----------------------------------------------------------------------------------------

std::vector<DropdownMenuItem> PadDetailsComponent::optionsMenuItems(const domain::PadTrackModel& pad) const
{
    std::vector<DropdownMenuItem> items;
    // Instrument pads get their own short list. Row ids are the enum values cast to int, and the
    // two enums may overlap, so the selection handler must know which list was shown.
    if (isInstrumentKind(&pad))
    {
        items.push_back(menuItem(static_cast<int>(InstrumentAction::rename), "RENAME", true));
        items.push_back(menuItem(static_cast<int>(InstrumentAction::removeInstrument), "REMOVE INSTRUMENT",
                                 pad.instrumentPluginSource() != nullptr));
        items.push_back(menuItem(static_cast<int>(InstrumentAction::clearPad), "CLEAR PAD", true));
        return items;
    }

    const auto hasSample = pad.audioSampleSource() != nullptr;
    const auto busy = session.isPadDestructiveEditInProgress(pad.id());
    const auto canUndo = ! busy && session.canUndoDestructiveEdit(pad.id());
    const auto chop = chopModeActive;
    // Unlike the column, which is shown only for pads with a sample, this menu also opens on empty
    // pads, so the sample has to be part of the condition.
    const auto edit = ! busy && hasSample && ! chop;
    const auto add = [&items](Action action, const char* text, bool enabled) {
        items.push_back(menuItem(static_cast<int>(action), text, enabled));
    };
    add(Action::browse, "BROWSE", ! chop);
    add(Action::rename, "RENAME", true);
    add(Action::analyze, "ANALYZE", ! busy && hasSample);
    add(Action::truncate, "TRUNCATE", edit);
    add(Action::normalize, "NORMALIZE", edit);
    if (compact)
        add(Action::stretch, "STRETCH", edit);
    // Without a listener or a sample this row is left out entirely, not shown disabled.
    if (onStemSeparationRequested && hasSample)
    {
        add(Action::separateStems, "SEPARATE STEMS", ! busy && ! chop);
        // Marks the row that was just added, so nothing may be pushed between the add call and
        // this line.
        items.back().opensSubmenu = true;
    }
    add(Action::chop, "CHOP", ! chop);
    add(Action::resample, "RESAMPLE", edit && auditionEngine != nullptr);
    add(Action::remove, "REMOVE", edit);
    add(Action::clearPad, "CLEAR PAD", true);
    if (compact)
        add(Action::undo, "UNDO", canUndo && ! chop);
    return items;
}

void PadDetailsComponent::showOptionsMenu()
{
    const auto* pad = session.selectedPadTrack();
    // The menu stands in for the action column only while the editor is collapsed.
    if (expanded || optionsMenuOverlay == nullptr || pad == nullptr)
        return;

    // The menu acts on the pad (and plug-in instance) it was opened for.
    const auto padTrackId = pad->id();
    const auto instrumentKey = instrumentKeyOf(*pad);
    const auto instrument = isInstrumentKind(pad);
    DropdownPlacementOptions placement;
    placement.verticalPlacement = DropdownPlacementOptions::belowUnlessOnlyAboveFits;
    placement.horizontalAlignment = DropdownPlacementOptions::rightEdgesAligned;
    placement.minWidth = 150;
    placement.maxWidth = 280;
    placement.gap = 6;
    placement.cornerRadius = 6.0f;

    // The selection callback is handed to the overlay and may run after this editor has been
    // destroyed; the safe pointer then yields null and the choice is dropped.
    juce::Component::SafePointer<PadDetailsComponent> safe(this);
    auto select = [safe, padTrackId, instrumentKey, instrument](int id) {
        auto* editor = safe.getComponent();
        if (editor == nullptr)
            return;
        if (instrument)
        {
            // The range check relies on rename being the first and clearPad the last
            // InstrumentAction; an action declared outside them would be ignored here.
            if (id >= static_cast<int>(InstrumentAction::rename) && id <= static_cast<int>(InstrumentAction::clearPad))
                editor->runInstrumentAction(static_cast<InstrumentAction>(id), padTrackId, instrumentKey);
            return;
        }
        // Nine ids are accepted, 7000 to 7008, and the offset becomes the target: 7003 turns into
        // the StemSeparationTarget with value 3. Adding targets means widening this range.
        if (id >= firstStemMenuId && id <= firstStemMenuId + 8)
        {
            if (editor->onStemSeparationRequested)
                editor->onStemSeparationRequested(padTrackId, static_cast<StemSeparationTarget>(id - firstStemMenuId));
            return;
        }
        // Relies on browse being the first and clearPad the last SampleAction. The options button
        // is the anchor here, since the column buttons are hidden while this menu is available.
        if (id >= static_cast<int>(Action::browse) && id <= static_cast<int>(Action::clearPad))
            editor->runSampleAction(static_cast<Action>(id), padTrackId, *editor->sampleOptionsButton);
    };
    auto submenu = [](int id) {
        return id == static_cast<int>(Action::separateStems) ? padStemSeparationMenuItems()
                                                              : std::vector<DropdownMenuItem> {};
    };
    optionsMenuOverlay->showMenu(*sampleOptionsButton, optionsMenuItems(*pad), std::move(submenu), std::move(select),
                                 placement);
}

// --- Rename ----------------------------------------------------------------------------------------------

void PadDetailsComponent::openRename(domain::PadTrackId padTrackId)
{
    const auto* pad = session.findPadTrack(padTrackId);
    if (pad == nullptr)
        return;
    // The dialog is hosted by the top-level component so it can cover more than this editor, which
    // is used itself only when there is no such component.
    auto* host = getTopLevelComponent();
    renameOverlay->open(std::move(padTrackId), juce::String(pad->name()), host != nullptr ? *host : *this);
}

// --- Pad-to-song drag ------------------------------------------------------------------------------------

void PadDetailsComponent::startPadTimelineRenderDragFromWaveform(const juce::MouseEvent& event)
{
    const auto* pad = session.selectedPadTrack();
    const auto* sample = pad != nullptr ? pad->audioSampleSource() : nullptr;
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor(this);
    // A missing sample also covers a missing pad, so pad can be dereferenced below. Without a drag
    // container among the parents no drag can start.
    if (sample == nullptr || container == nullptr)
        return;

    // Places the image's top-left corner 12 pixels up and left of the pointer, so the pointer sits
    // just inside the label.
    const juce::Point<int> offset(-12, -12);
    container->startDragging(padTimelineRenderDragDescription(pad->id(), padTimelineRenderDragLabel(*pad)), &waveform,
                             juce::ScaledImage(createPadTimelineRenderDragImage(*pad), 1.0), true, &offset,
                             &event.source);
}

juce::Image PadDetailsComponent::createPadTimelineRenderDragImage(const domain::PadTrackModel& pad) const
{
    // The last argument clears the image to transparent, which keeps the area outside the rounded
    // corners see-through.
    juce::Image image(juce::Image::ARGB, 178, 40, true);
    juce::Graphics g(image);
    const auto accent = theme.colour(Role::accent);
    g.setColour(accent.withAlpha(0.24f));
    g.fillRoundedRectangle(1.0f, 1.0f, 176.0f, 38.0f, 3.0f);
    g.setColour(accent.withAlpha(0.95f));
    // Inset half a pixel more than the fill so the 1.2 pixel stroke, centred on its path, runs
    // along the fill's edge and is not clipped by the image.
    g.drawRoundedRectangle(1.5f, 1.5f, 175.0f, 37.0f, 3.0f, 1.2f);
    g.setColour(theme.colour(Role::primaryText));
    drawLeftSpacedText(g, "PAD " + slotLabel(pad) + " -> SONG", { 8, 0, image.getWidth() - 16, image.getHeight() },
                       desktop::monoFont(10.0f, juce::Font::bold), 1.0f);
    return image;
}

// --- Button ----------------------------------------------------------------------------------------------

PadDetailsComponent::Button::Button(ThemeSettings& themeToUse, const juce::String& text, Kind kind)
    : juce::Button(text), theme(themeToUse), buttonKind(kind)
{
    // The theme keeps a reference to this button from here on, so the destructor has to unregister
    // it and the theme must outlive it.
    theme.addListener(*this);
    setButtonText(text);
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
    setTitle(text);
}

PadDetailsComponent::Button::~Button()
{
    theme.removeListener(*this);
}

float PadDetailsComponent::Button::textFontSize() const
{
    const auto text = buttonKind == Kind::ellipsis ? juce::String("...") : getButtonText();
    // Leaves 4 pixels on each side, matching the text area in paintButton; change both together or
    // the fitted size will no longer suit the drawn area.
    const auto area = std::max(0, getWidth() - 8);
    auto size = getWidth() < 96 ? 10.0f : 11.0f;
    // Shrinks in half-point steps until the text fits, but not below 7. A button 80 wide starts at
    // 10 with 72 pixels to fill; text still too wide at 7 is left to the drawing call.
    while (size > 7.0f && measuredWidth(desktop::monoFont(size, juce::Font::bold), text) > area)
        size -= 0.5f;
    return size;
}

void PadDetailsComponent::Button::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    const auto enabled = isEnabled();
    const auto selectedText = theme.colour(Role::groupSelectorSelectedText);
    auto fill = theme.colour(Role::groupSelectorBackground);
    if (highlighted && enabled)
        fill = fill.interpolatedWith(selectedText, 0.08f);
    // Adds to the hover tint: pressed while highlighted, the fill ends up about 21 percent towards
    // the selected text colour (1 - 0.92 * 0.86).
    if (down && enabled)
        fill = fill.interpolatedWith(selectedText, 0.14f);
    g.setColour(fill);
    g.fillRect(getLocalBounds());

    // A one-pixel line along the bottom edge, dropping to zero when the button has no height.
    const auto lineHeight = std::min(1, getHeight());
    g.setColour(selectedText.withMultipliedAlpha(enabled ? 0.16f : 0.08f));
    g.fillRect(0, getHeight() - lineHeight, getWidth(), lineHeight);

    // Must choose the same text as textFontSize, which measures it to pick the font size used
    // below.
    const auto text = buttonKind == Kind::ellipsis ? juce::String("...") : getButtonText();
    g.setColour(theme.colour(enabled ? Role::groupSelectorText : Role::secondaryText));
    drawCentredSpacedText(g, text, { 4, 0, std::max(0, getWidth() - 8), getHeight() },
                          desktop::monoFont(textFontSize(), juce::Font::bold), 1.0f);
}

} // namespace nolk::ui
