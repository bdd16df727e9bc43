/*
 * Runs the transport bar: clicks and the space key become transport commands, and notifications
 * from the session bring the button lights up to date. STOP, PLAY and REC first ask the owner's
 * override and fall back to the session, while LOOP works on the engine directly. The lights are
 * read afresh from the session snapshot and the engine on each refresh, so no copy of the
 * transport state is kept here. The layout is a pure function of the size, shifted only when a
 * device problem needs a line of its own.
 */
#include "desktop/shell/DesktopTransportFooter.h"

#include "audio/engine/PadAuditionEngine.h"
#include "runtime/TransportState.h"
#include "ui/drawing/MonoFont.h"
#include "ui/drawing/SpacedText.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace nolk::desktop
{

DesktopTransportFooter::DesktopTransportFooter(ui::ThemeSettings& themeSettings, runtime::ProjectSession& projectSession,
                                               MillisecondClock clock)
    : stopButton(themeSettings, "STOP"),
      playButton(themeSettings, "PLAY"),
      recordButton(themeSettings, "REC"),
      loopButton(themeSettings, "LOOP"),
      playbackModeToggle(themeSettings, projectSession),
      theme(themeSettings),
      session(projectSession),
      millisecondClock(std::move(clock))
{
    // Without keyboard focus the space key would not reach keyPressed.
    setWantsKeyboardFocus(true);
    theme.addListener(*this);
    session.addListener(*this);

    stopButton.setIcon(SettingsUnderlineButton::Icon::stop);
    playButton.setIcon(SettingsUnderlineButton::Icon::play);
    recordButton.setIcon(SettingsUnderlineButton::Icon::record);
    recordButton.setUnderlineColourRole(ui::ThemeColourRole::transportRecordActiveBackground);
    // The icon buttons keep their captions for screen readers only.
    for (auto* iconButton : { &stopButton, &playButton, &recordButton })
    {
        iconButton->setTitle(iconButton->getButtonText());
        iconButton->setDescription(iconButton->getButtonText());
    }
    loopButton.setTextTracking(1.0f);

    for (auto* child : std::initializer_list<juce::Component*> { &stopButton, &playButton, &recordButton, &loopButton,
                                                                  &playbackModeToggle })
        addAndMakeVisible(child);

    stopButton.onClick = [this] { clickStop(); };
    playButton.onClick = [this] { clickPlay(); };
    recordButton.onClick = [this] { clickRecord(); };
    loopButton.onClick = [this] { clickLoop(); };
    // Listeners report changes only, so the first lights have to be set by hand.
    refresh();
}

DesktopTransportFooter::~DesktopTransportFooter()
{
    session.removeListener(*this);
    theme.removeListener(*this);
}

void DesktopTransportFooter::setAuditionEngine(audio::PadAuditionEngine* newEngine)
{
    // Only the pointer is kept, so the owner must pass null or another engine before this one is
    // destroyed. The sequencer view is dropped first, so it cannot go on referring to the previous
    // engine.
    engine = newEngine;
    engineSequencer.reset();
    if (engine != nullptr)
        engineSequencer.emplace(*engine);
}

void DesktopTransportFooter::setActionOverrides(ActionOverrides overrides)
{
    actionOverrides = std::move(overrides);
}

void DesktopTransportFooter::refresh()
{
    const auto state = runtime::TransportState::fromSnapshot(session.getTransportSnapshot());
    stopButton.setSelected(state.isStopped());
    playButton.setSelected(state.isPlaying());
    // REC lights while armed as well as while recording.
    recordButton.setSelected(state.isRecordingArmed() || state.isRecording());
    loopButton.setSelected(engine != nullptr && engine->getSequencerSongLoopEnabled());
}

void DesktopTransportFooter::clickStop()
{
    const auto now = millisecondClock();
    // A last time of 0 means no first STOP is pending. With STOPs at 1000, 1400 and 1500 ms, the
    // second comes 400 ms after the first and kills the audio; the reset to 0 then makes the third
    // a first STOP again. A gap of exactly 650 ms is not a double.
    if (lastStopMs > 0.0 && now - lastStopMs < doubleStopWindowMs)
    {
        lastStopMs = 0.0;
        // The override's answer is ignored here: the kill follows even when the owner handled the
        // stop.
        if (actionOverrides.stop)
            actionOverrides.stop();
        session.killAllAudioNow(engineSequencer.has_value() ? &*engineSequencer : nullptr);
        refresh();
        return;
    }
    lastStopMs = now;
    // An empty override or one that returns false leaves the stop to the session; PLAY and REC
    // follow the same pattern.
    if (! actionOverrides.stop || ! actionOverrides.stop())
        session.stopTransport();
}

void DesktopTransportFooter::clickPlay()
{
    if (! actionOverrides.play || ! actionOverrides.play())
        session.playTransport();
}

void DesktopTransportFooter::clickRecord()
{
    if (! actionOverrides.record || ! actionOverrides.record())
        session.toggleRecordArm();
}

void DesktopTransportFooter::clickLoop()
{
    if (engine == nullptr)
        return;
    engine->setSequencerSongLoopEnabled(! engine->getSequencerSongLoopEnabled());
    // Refreshed before the callback, so the owner finds the button already showing the new loop
    // state.
    refresh();
    if (onLoopChanged)
        onLoopChanged();
}

std::array<juce::Rectangle<int>, 5> DesktopTransportFooter::cellBounds(int width, int height)
{
    // Spare pixels go to the leftmost cells. At width 400 the gap is 8 and 368 pixels remain: 73
    // each with 3 left over, so the widths are 74, 74, 74, 73, 73 and the last cell ends exactly
    // at 400. Below four gaps' width the cells shrink to zero.
    const auto gap = width < 390 ? 6 : 8;
    const auto usable = std::max(0, width - 4 * gap);
    const auto cell = usable / 5;
    const auto wider = usable % 5;
    const auto cellHeight = std::max(0, height - 12);
    std::array<juce::Rectangle<int>, 5> cells;
    auto x = 0;
    for (int i = 0; i < 5; ++i)
    {
        const auto cellWidth = std::min(cell + (i < wider ? 1 : 0), std::max(0, width - x));
        cells[static_cast<size_t>(i)] = { x, 6, cellWidth, cellHeight };
        x += cellWidth + gap;
    }
    return cells;
}

bool DesktopTransportFooter::keyPressed(const juce::KeyPress& key)
{
    // Comparing with a bare key code also requires that no modifier is held, so Shift+Space, for
    // instance, is passed on.
    if (key != juce::KeyPress::spaceKey)
        return false;
    clickPlay();
    return true;
}

void DesktopTransportFooter::setDeviceProblem(const juce::String& text)
{
    if (deviceProblemText == text)
        return;
    deviceProblemText = text;
    setTitle(text);
    // The footer's own size has not changed, so the layout must be run by hand to make or give
    // back room for the line.
    resized();
    repaint();
}

void DesktopTransportFooter::paint(juce::Graphics& g)
{
    if (deviceProblemText.isEmpty())
        return;
    g.setColour(theme.colour(ui::ThemeColourRole::transportRecordArmedText));
    ui::drawCentredSpacedName(g, deviceProblemText, { 0, 1, getWidth(), deviceProblemLineHeight - 1 },
                              monoFont(9.5f, juce::Font::bold), 1.0f);
}

void DesktopTransportFooter::resized()
{
    // At height 40 the cells span 6 to 34; with a problem line they start at 13 and still end at
    // 34. The minimum below keeps the top from passing the bottom in a very low footer.
    auto cells = cellBounds(getWidth(), getHeight());
    // The line above takes the cells' top margin and some of their height; their bottoms, where
    // the lit underlines are, stay.
    if (deviceProblemText.isNotEmpty())
        for (auto& cell : cells)
            cell.setTop(std::min(cell.getBottom(), deviceProblemLineHeight));
    stopButton.setBounds(cells[0]);
    playButton.setBounds(cells[1]);
    recordButton.setBounds(cells[2]);
    loopButton.setBounds(cells[3]);
    playbackModeToggle.setBounds(cells[4]);
}

} // namespace nolk::desktop
