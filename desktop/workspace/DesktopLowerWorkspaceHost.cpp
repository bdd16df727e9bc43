/*
 * Keeps all the pages alive at once in the same bounds and lets visibility alone decide which one
 * is on screen. The current page, the host's visibility and the audition engine are the three
 * conditions the rest hangs on; whenever one changes, the pages' active flags and the meter timer
 * are worked out again from them. While the timer runs, each tick smooths the engine's meters into
 * the shared levels and redraws the two strips, which session notifications redraw as well. The
 * engine and the menu overlay are handed both to pages and to the pad grids embedded in them.
 */
#include "desktop/workspace/DesktopLowerWorkspaceHost.h"

#include "audio/engine/PadAuditionEngine.h"
#include "ui/layout/DesktopPadsWorkspaceLayoutMetrics.h"
#include "ui/theme/ThemeSettings.h"

namespace nolk::desktop
{
namespace
{
// At 24 ticks a second the strips are redrawn about every 41 ms.
constexpr int meterTimerHz = 24;
// The PADS page lays its grid out on the host's bounds less these margins.
constexpr int padsPageHorizontalMargin = 14;
// Taken off at the top and again at the bottom, so a host 300 high leaves the page 276.
constexpr int padsPageVerticalMargin = 12;

// Seconds on JUCE's high-resolution counter, a running clock and not the time of day; a reading of
// 2500.0 ms comes back as 2.5.
double nowSeconds()
{
    return juce::Time::getMillisecondCounterHiRes() / 1000.0;
}
} // namespace

DesktopLowerWorkspaceHost::DesktopLowerWorkspaceHost(ui::ThemeSettings& theme, runtime::ProjectSession& sessionToUse)
    : themeSettings(theme),
      session(sessionToUse),
      pads(theme, sessionToUse, ui::PadsWorkspaceComponent::LayoutMode::desktop, true),
      pool(theme, sessionToUse),
      sequence(theme, sessionToUse),
      steps(theme, sessionToUse),
      piano(theme, sessionToUse),
      browser(theme, sessionToUse),
      live(theme),
      mixer(theme, sessionToUse),
      groupChannelStrip(theme),
      padChannelStrip(theme)
{
    themeSettings.addListener(*this);
    session.addListener(*this);

    // Visibility has to match the initial currentPage, PADS, from the start: setPage leaves
    // visibility alone when asked for the page it already has, so it would not put a mismatch
    // right.
    addAndMakeVisible(pads);
    addAndMakeVisible(groupChannelStrip);
    addAndMakeVisible(padChannelStrip);
    for (auto* hidden : std::initializer_list<juce::Component*> { &pool, &sequence, &steps, &piano, &browser, &live,
                                                                 &mixer })
        addChildComponent(hidden);

    wireWorkspaceCallbacks();
    configurePadsMixerStrips();
    // Fills the strips at once; otherwise they would wait for the first session notification, page
    // change or meter tick.
    refreshPadsMixerStrips();
}

DesktopLowerWorkspaceHost::~DesktopLowerWorkspaceHost()
{
    // The timer and both registrations end in the body, before any member is destroyed, so that
    // neither a tick nor a notification arrives while the pages and strips are being torn down.
    stopTimer();
    session.removeListener(*this);
    themeSettings.removeListener(*this);
}

void DesktopLowerWorkspaceHost::setPage(Page page)
{
    // Asking for the page already shown only brings its content up to date; visibility, active
    // flags and the timer stay as they are.
    if (page == currentPage)
    {
        resyncPageContent(page);
        return;
    }

    // Set before the calls below, because the active flags, the timer rule, the strip refresh and
    // paint all read it.
    currentPage = page;
    pads.setVisible(page == Page::PADS);
    // The strips are children of the host and not of the PADS page, so hiding that page would not
    // hide them.
    groupChannelStrip.setVisible(page == Page::PADS);
    padChannelStrip.setVisible(page == Page::PADS);
    pool.setVisible(page == Page::POOL);
    sequence.setVisible(page == Page::SEQUENCE);
    steps.setVisible(page == Page::STEPS);
    piano.setVisible(page == Page::PIANO);
    browser.setVisible(page == Page::BROWSER);
    live.setVisible(page == Page::LIVE);
    mixer.setVisible(page == Page::MIXER);

    updateUiActiveStates();
    resyncPageContent(page);
    // Going from PADS to MIXER stops the timer here; coming back starts it again if an engine is
    // set and the host is visible.
    applyMeterTimerRule();
    refreshPadsMixerStrips();
    repaint();
}

void DesktopLowerWorkspaceHost::resyncPageContent(Page page)
{
    // The pool and the sequence page read the sequencer state, which may have changed while
    // they were hidden or without telling them.
    if (page == Page::POOL)
    {
        pool.syncFromSequencerState();
    }
    else if (page == Page::SEQUENCE)
    {
        sequence.ensureSequence(true);
        sequence.refreshSequenceControls();
        sequence.syncPlayheadOverlay(nowSeconds());
        sequence.repaint();
    }
}

void DesktopLowerWorkspaceHost::applyCallbacks(DesktopWorkspaceHostCallbacks newCallbacks)
{
    callbacks = std::move(newCallbacks);
    // Has to follow the assignment: whether a grid gets an import starter is decided from the new
    // bundle here, not looked up at each request.
    wirePadAudioImports();
}

void DesktopLowerWorkspaceHost::setOptionsMenuOverlay(ui::DropdownMenuOverlay* overlay)
{
    pads.setOptionsMenuOverlay(overlay);
    sequence.embeddedPadsWorkspace().setOptionsMenuOverlay(overlay);
    steps.embeddedPadsWorkspace().setOptionsMenuOverlay(overlay);
    piano.embeddedPadsWorkspace().setOptionsMenuOverlay(overlay);
    browser.embeddedPadsWorkspace().setOptionsMenuOverlay(overlay);
    sequence.setOptionsMenuOverlay(overlay);
    steps.setOptionsMenuOverlay(overlay);
    piano.setOptionsMenuOverlay(overlay);
    browser.setOptionsMenuOverlay(overlay);
    mixer.setMenuOverlay(overlay);
    groupChannelStrip.setMenuOverlay(overlay);
    padChannelStrip.setMenuOverlay(overlay);
}

// The engine is not owned. Because timer ticks and effectiveMixTick use the stored pointer, null
// has to be passed here before the engine goes away.
void DesktopLowerWorkspaceHost::setAuditionEngine(audio::PadAuditionEngine* engine)
{
    auditionEngine = engine;
    pads.setAuditionEngine(engine);
    pool.setAuditionEngine(engine);
    sequence.setAuditionEngine(engine);
    sequence.embeddedPadsWorkspace().setAuditionEngine(engine);
    steps.setAuditionEngine(engine);
    steps.embeddedPadsWorkspace().setAuditionEngine(engine);
    piano.setAuditionEngine(engine);
    piano.embeddedPadsWorkspace().setAuditionEngine(engine);
    browser.embeddedPadsWorkspace().setAuditionEngine(engine);
    browser.samplePreviewPanel().setAuditionEngine(engine);
    live.setAuditionEngine(engine);
    mixer.setAuditionEngine(engine);
    // Without an engine no further tick would bring the levels down, so the last peaks are cleared
    // here and the refresh below shows the strips at rest.
    if (engine == nullptr)
        stripMeterLevels.fill({});

    updateUiActiveStates();
    applyMeterTimerRule();
    refreshPadsMixerStrips();
}

void DesktopLowerWorkspaceHost::setAutomationPlaybackTick(std::optional<std::int64_t> tick)
{
    // A repeated tick costs nothing, so callers may send it as often as they like; no tick after
    // no tick also counts as unchanged.
    if (tick == automationPlaybackTick)
        return;
    automationPlaybackTick = tick;
    mixer.setAutomationPlaybackTick(tick);
    refreshPadsMixerStrips();
}

void DesktopLowerWorkspaceHost::setAudioAssetResolver(
    std::function<juce::File(const domain::AudioSampleSource&)> resolver)
{
    // Passed on without a move because five grids need it; moving it into the first could leave
    // the other four with an empty function.
    for (auto* grid : { &pads, &sequence.embeddedPadsWorkspace(), &steps.embeddedPadsWorkspace(),
                        &piano.embeddedPadsWorkspace(), &browser.embeddedPadsWorkspace() })
        grid->setAudioAssetResolver(resolver);
}

void DesktopLowerWorkspaceHost::setInstrumentPluginChoicesProvider(
    std::function<std::vector<domain::ExternalPluginInsertState>()> provider)
{
    browser.setInstrumentPluginChoicesProvider(std::move(provider));
}

void DesktopLowerWorkspaceHost::setMidiInstrumentChoiceProviders(
    ui::PadsWorkspaceComponent::MidiOutputChoicesProvider midiOutputs,
    ui::PadsWorkspaceComponent::AudioInputChoicesProvider audioInputs)
{
    pads.setMidiInstrumentChoiceProviders(std::move(midiOutputs), std::move(audioInputs));
}

std::optional<std::uint64_t> DesktopLowerWorkspaceHost::beginPadStemSeparationOverlay(domain::PadTrackId padTrackId)
{
    return pads.beginStemSeparationOverlay(std::move(padTrackId));
}

void DesktopLowerWorkspaceHost::showPadStemSeparationOverlayMessage(domain::PadTrackId padTrackId, bool success,
                                                                    juce::String message)
{
    // The page takes whether the message reports a failure.
    pads.showStemSeparationOverlayMessage(std::move(padTrackId), !success, std::move(message));
}

void DesktopLowerWorkspaceHost::finishPadStemSeparationOverlay(domain::PadTrackId padTrackId, std::uint64_t token,
                                                               bool success, juce::String message)
{
    // The success flag is turned round here too, so a success of true reaches the page as false.
    pads.finishStemSeparationOverlay(std::move(padTrackId), token, !success, std::move(message));
}

bool DesktopLowerWorkspaceHost::hasAutomationLane(const domain::AutomationState* state, const char* parameterId)
{
    // A null state or id simply means no lane, so callers can pass the result of a state lookup
    // without testing it first.
    return state != nullptr && parameterId != nullptr && state->laneForParameter(parameterId) != nullptr;
}

// At most one page is active, and none while the host is hidden. On STEPS only steps gets true; on
// POOL, LIVE or MIXER all five calls pass false.
void DesktopLowerWorkspaceHost::updateUiActiveStates()
{
    // The host's own flag, not whether it is on screen: a pane being built counts as shown.
    const auto shown = isVisible();
    pads.setUiActive(shown && currentPage == Page::PADS);
    sequence.setUiActive(shown && currentPage == Page::SEQUENCE);
    steps.setUiActive(shown && currentPage == Page::STEPS);
    piano.setUiActive(shown && currentPage == Page::PIANO);
    browser.setUiActive(shown && currentPage == Page::BROWSER);
}

void DesktopLowerWorkspaceHost::applyMeterTimerRule()
{
    // All three conditions must hold, so this rule is applied again wherever one changes: in
    // setAuditionEngine, setPage and visibilityChanged.
    if (auditionEngine != nullptr && currentPage == Page::PADS && isVisible())
        startTimerHz(meterTimerHz);
    else
        stopTimer();
}

void DesktopLowerWorkspaceHost::visibilityChanged()
{
    updateUiActiveStates();
    applyMeterTimerRule();
}

void DesktopLowerWorkspaceHost::timerCallback()
{
    // Repeats the timer rule, so that a tick arriving after a condition has changed does nothing
    // and the engine is not null below.
    if (auditionEngine == nullptr || currentPage != Page::PADS || !isVisible())
        return;
    smoothMeterSnapshot(auditionEngine->currentMixerMeters());
    refreshPadsMixerStrips();
}

void DesktopLowerWorkspaceHost::paint(juce::Graphics& g)
{
    g.fillAll(themeSettings.colour(currentPage == Page::PADS ? ui::ThemeColourRole::desktopLowerWorkspaceBackground
                                                             : ui::ThemeColourRole::appBackground));
}

void DesktopLowerWorkspaceHost::resized()
{
    const auto bounds = getLocalBounds();
    // Hidden pages are sized as well, so setPage can show one without laying it out.
    for (auto* workspace : std::initializer_list<juce::Component*> { &pads, &pool, &sequence, &steps, &piano,
                                                                    &browser, &live, &mixer })
        workspace->setBounds(bounds);

    // A host narrower than its margins gives an empty page instead of a negative size: a width of
    // 20 less 28 is clamped to 0.
    const auto padsPage = juce::Rectangle<int>(bounds.getX() + padsPageHorizontalMargin,
                                               bounds.getY() + padsPageVerticalMargin,
                                               juce::jmax(0, bounds.getWidth() - 2 * padsPageHorizontalMargin),
                                               juce::jmax(0, bounds.getHeight() - 2 * padsPageVerticalMargin));
    // The strips have to land in the column the grid leaves for them, so the column comes from the
    // same margins and metrics; a change to the page's margins must be made here too.
    const auto side = ui::calculateDesktopPadsWorkspaceLayoutMetrics(padsPage, true).sideColumn;
    const auto width = juce::jmax(0, side.getWidth());
    const auto half = width / 2;
    // Leaves two pixels free above and below: a column 200 high gives strips 196 high, starting 2
    // down.
    const auto height = juce::jmax(0, side.getHeight() - 4);
    // The pad strip takes the right half; with an odd width the spare column is the group
    // strip's left edge.
    padChannelStrip.setBounds(side.getX() + width - half, side.getY() + 2, half, height);
    // With a width of 201, half is 100: the pad strip starts at 101 and the group strip at 1, so
    // the two touch and column 0 stays empty.
    groupChannelStrip.setBounds(side.getX() + (width - half) - half, side.getY() + 2, half, height);
}

void DesktopLowerWorkspaceHost::themeChanged()
{
    groupChannelStrip.repaint();
    padChannelStrip.repaint();
    repaint();
}

void DesktopLowerWorkspaceHost::projectSelectionChanged(runtime::ProjectSession&)
{
    refreshPadsMixerStrips();
    // Called directly because the host's size has not changed, so JUCE would not call it by
    // itself.
    resized();
}

void DesktopLowerWorkspaceHost::projectPadTrackChanged(runtime::ProjectSession&, domain::PadTrackId)
{
    refreshPadsMixerStrips();
}

void DesktopLowerWorkspaceHost::projectModelChanged(runtime::ProjectSession&)
{
    refreshPadsMixerStrips();
}

void DesktopLowerWorkspaceHost::projectMixerChanged(runtime::ProjectSession&)
{
    refreshPadsMixerStrips();
}

void DesktopLowerWorkspaceHost::projectMixerParametersChanged(runtime::ProjectSession&)
{
    refreshPadsMixerStrips();
}

} // namespace nolk::desktop
