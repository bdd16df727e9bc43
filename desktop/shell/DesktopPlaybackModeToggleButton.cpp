/*
 * Shows the session's active playback target as a button caption and lets the user change it from
 * a dropdown. The session holds the state: the caption and the ticks are read from it each time,
 * and a choice is written to it before the caption is read back. The menu needs an overlay to be
 * set first; until then a click does nothing.
 */
#include "desktop/shell/DesktopPlaybackModeToggleButton.h"

#include "domain/PlaybackTarget.h"
#include "ui/menu/DropdownMenuOverlay.h"

namespace nolk::desktop
{

namespace
{
// Pattern is the fallback for any target that is neither a sequence nor a song.
juce::String playbackTargetCaption(const domain::PlaybackTarget& target)
{
    if (target.isSequence())
        return "SEQUENCE";
    if (target.isSong())
        return "SONG";
    return "PATTERN";
}
} // namespace

// The caption is taken from the constructor's parameter so that the inner button has its text from
// the start; refresh then adds the title and description.
DesktopPlaybackModeToggleButton::DesktopPlaybackModeToggleButton(ui::ThemeSettings& theme,
                                                                 runtime::ProjectSession& projectSession)
    : session(projectSession), inner(theme, playbackTargetCaption(projectSession.getActivePlaybackTarget()))
{
    inner.setSelected(true);
    inner.setTextTracking(1.0f);
    addAndMakeVisible(inner);
    session.addListener(*this);
    inner.onClick = [this] { showPlaybackModeMenu(); };
    refresh();
}

DesktopPlaybackModeToggleButton::~DesktopPlaybackModeToggleButton()
{
    // Matches the registration in the constructor; without it the session would keep a listener
    // that no longer exists.
    session.removeListener(*this);
}

void DesktopPlaybackModeToggleButton::refresh()
{
    const auto caption = playbackTargetCaption(session.getActivePlaybackTarget());
    inner.setButtonText(caption);
    // Title and description are what JUCE hands to screen readers, so they must change together
    // with the visible text.
    inner.setTitle("Playback target " + caption);
    inner.setDescription(caption);
    inner.repaint();
}

std::vector<ui::DropdownMenuItem> DesktopPlaybackModeToggleButton::playbackTargetItems() const
{
    // The target is read once, so all three ticks describe the same moment. They are not updated
    // while the menu is open.
    const auto target = session.getActivePlaybackTarget();
    auto item = [](int id, const char* text, bool ticked) {
        ui::DropdownMenuItem row;
        row.id = id;
        row.text = text;
        row.enabled = true;
        row.ticked = ticked;
        row.spacedText = true;
        return row;
    };
    // The ids given here come back to selectPlaybackTarget, so a new row also needs a case there.
    return { item(patternItemId, "PATTERN", target.isPattern()), item(sequenceItemId, "SEQUENCE", target.isSequence()),
             item(songItemId, "SONG", target.isSong()) };
}

void DesktopPlaybackModeToggleButton::showPlaybackModeMenu()
{
    if (menuOverlay == nullptr)
        return;
    ui::DropdownPlacementOptions placement;
    placement.verticalPlacement = ui::DropdownPlacementOptions::aboveUnlessOnlyBelowFits;
    placement.horizontalAlignment = ui::DropdownPlacementOptions::rightEdgesAligned;
    // The fixed width lies between the two limits below, so they don't conflict with it.
    placement.fixedWidth = 132;
    placement.minWidth = 118;
    placement.maxWidth = 180;
    placement.gap = 6;
    placement.cornerRadius = 6.0f;
    placement.density = ui::DropdownMenuDensity::regular;
    menuOverlay->showMenu(
        inner, playbackTargetItems(), [this](int id) { selectPlaybackTarget(id); }, placement);
}

void DesktopPlaybackModeToggleButton::selectPlaybackTarget(int id)
{
    switch (id)
    {
    case patternItemId:
        session.setActivePlaybackTarget(domain::PlaybackTarget::pattern());
        break;
    case sequenceItemId:
        // Choosing SEQUENCE selects number 1, whichever sequence was active before. The number
        // type checks its value, and without a valid number the target stays unchanged.
        if (const auto first = domain::SequenceNumber::from(1))
            session.setActivePlaybackTarget(domain::PlaybackTarget::sequence(*first));
        break;
    case songItemId:
        session.setActivePlaybackTarget(domain::PlaybackTarget::song());
        break;
    default:
        break;
    }
    // Runs for unknown ids too, and shows what the session now reports rather than what was
    // clicked.
    refresh();
}

void DesktopPlaybackModeToggleButton::resized()
{
    // The inner button fills the whole component, so the menu it anchors lines up with this
    // component's edges.
    inner.setBounds(getLocalBounds());
}

} // namespace nolk::desktop
