/*
 * Turns the session's groups, pads and audio tracks into a scrolling row of strips beside a fixed
 * output section. There are two paths: a rebuild collects the channels and recreates the strips
 * when the set or the selection may have changed, and a refresh pushes current values into the
 * existing ones. Strips and their channel records are kept in two lists that share an index. A
 * timer adds a third, lighter path for the meters, which runs only with an engine present and the
 * workspace visible.
 */
#include "desktop/mixer/DesktopMixerWorkspace.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/mixer/DesktopMixerLayout.h"
#include "domain/AudioTrackModel.h"
#include "domain/GroupModel.h"
#include "domain/PadTrackModel.h"
#include "domain/ProjectModel.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace nolk::desktop
{
namespace
{

float unitClamped(float value) noexcept
{
    return std::clamp(value, 0.0f, 1.0f);
}

bool isUsedPad(const domain::PadTrackModel& pad)
{
    // A sample or a plugin is enough. A MIDI source counts only with an audio input, so a pad that
    // just sends notes gets no strip.
    if (pad.audioSampleSource() != nullptr || pad.instrumentPluginSource() != nullptr)
        return true;
    const auto* midi = pad.midiInstrumentSource();
    return midi != nullptr && midi->hasAudioInput();
}

// The stored mix of a pad as the strips show it, without its output route.
domain::MixerChannelState channelMix(const domain::PadTrackMixState& mix)
{
    // The values are matched by position, so their order has to follow the fields of
    // MixerChannelState.
    return { mix.levelDecibels, mix.pan, mix.sendALevel, mix.sendBLevel, mix.muted, mix.soloed };
}

void pushMix(DesktopChannelStripComponent& strip, const domain::MixerChannelState& mix)
{
    // Stored and automated states both pass through here, so they reach a strip in the same way.
    // Name, inserts and meters are left alone.
    strip.setPan(static_cast<float>(mix.pan));
    strip.setVolumeDecibels(static_cast<float>(mix.levelDecibels));
    strip.setSendLevels(static_cast<float>(mix.sendALevel), static_cast<float>(mix.sendBLevel));
    strip.setMuteSolo(mix.muted, mix.soloed);
}

// Whether the strip already shows the track's stored name as it is: true only for a name that
// needs no trimming, which is the name shown.
bool showsStoredName(const DesktopChannelStripComponent& strip, const domain::AudioTrackModel& track)
{
    const auto& name = track.name();
    // The empty test comes first because front() and back() need at least one character. A name
    // such as " Bass" returns false each time and is set again on every refresh.
    if (name.empty() || juce::CharacterFunctions::isWhitespace(static_cast<juce::juce_wchar>(name.front()))
        || juce::CharacterFunctions::isWhitespace(static_cast<juce::juce_wchar>(name.back())))
        return false;
    return strip.channelName() == juce::StringRef(name.c_str());
}

} // namespace

DesktopMixerWorkspace::DesktopMixerWorkspace(ui::ThemeSettings& themeToUse, runtime::ProjectSession& sessionToUse)
    : theme(themeToUse), session(sessionToUse), scrollBarLookAndFeel(themeToUse), outputSection(themeToUse)
{
    // Both registrations are undone in the destructor, so the theme settings and the session must
    // outlive the workspace.
    theme.addListener(*this);
    session.addListener(*this);
    setOpaque(true);
    addAndMakeVisible(viewport);
    addAndMakeVisible(outputSection);
    bindOutputSectionCallbacks();

    // The false leaves ownership here: the content is a member, and the viewport must not delete
    // it.
    viewport.setViewedComponent(&stripContent, false);
    // Dragging scrolls only for input that cannot hover, such as touch; a mouse drag stays free
    // for the strips' controls.
    viewport.setScrollOnDragMode(juce::Viewport::ScrollOnDragMode::nonHover);
    // There is no vertical bar and no vertical scrolling without one, while horizontal scrolling
    // works even when its bar is hidden.
    viewport.setScrollBarsShown(false, true, false, true);
    viewport.setScrollBarThickness(mixerlayout::scrollBarThickness);
    viewport.getHorizontalScrollBar().setLookAndFeel(&scrollBarLookAndFeel);

    rebuildDynamicStrips();
    refreshMixerValues();
}

DesktopMixerWorkspace::~DesktopMixerWorkspace()
{
    // The scroll bar must let go of the look-and-feel before that member is destroyed.
    viewport.getHorizontalScrollBar().setLookAndFeel(nullptr);
    session.removeListener(*this);
    theme.removeListener(*this);
    // The strips are detached from their parent first, then destroyed from last to first.
    stripContent.removeAllChildren();
    while (!dynamicStrips.empty())
        dynamicStrips.pop_back();
}

// --- Owner settings -----------------------------------------------------------------------------

void DesktopMixerWorkspace::setAuditionEngine(audio::PadAuditionEngine* newEngine)
{
    // The pointer is not owned. The engine must stay alive until another one or null is set, since
    // the timer and the refresh call into it.
    engine = newEngine;
    // Without the reset, the output meters would freeze at their last levels, because no further
    // tick arrives to lower them.
    if (engine == nullptr)
        smoothedMeters = {};
    applyMeterTimerRule();
    refreshMixerValues();
}

void DesktopMixerWorkspace::setAutomationPlaybackTick(std::optional<std::int64_t> tick)
{
    if (tick == automationPlaybackTick)
        return;
    // A set tick takes precedence over the engine's playhead in evaluationTick; an empty one hands
    // control back to the engine.
    automationPlaybackTick = tick;
    refreshMixerValues();
}

void DesktopMixerWorkspace::setMenuOverlay(ui::DropdownMenuOverlay* overlay)
{
    // Kept as well as passed on, so that strips created by a later rebuild receive it in
    // configureStrip.
    menuOverlay = overlay;
    for (auto index : { DesktopMixerOutputSection::sendAStrip, DesktopMixerOutputSection::sendBStrip,
                        DesktopMixerOutputSection::masterStrip })
        outputSection.strip(index).setMenuOverlay(overlay);
    for (auto& strip : dynamicStrips)
        strip->setMenuOverlay(overlay);
}

void DesktopMixerWorkspace::applyMeterTimerRule()
{
    // Called whenever one of the two conditions may have changed, so the timer never runs for a
    // hidden workspace or without an engine.
    if (engine != nullptr && isVisible())
        startTimerHz(meterTimerHz);
    else
        stopTimer();
}

// --- Component ------------------------------------------------------------------------------------

void DesktopMixerWorkspace::visibilityChanged()
{
    // The playhead may have moved while the workspace was hidden, so automated values are
    // evaluated again on showing.
    applyMeterTimerRule();
    if (isVisible())
        refreshMixerValues();
}

void DesktopMixerWorkspace::paint(juce::Graphics& g)
{
    g.fillAll(theme.colour(ui::ThemeColourRole::desktopLowerWorkspaceBackground));
}

void DesktopMixerWorkspace::resized()
{
    // Also called directly by the rebuild, because a new number of strips changes the layout while
    // the bounds stay the same.
    const auto row = mixerlayout::stripRow(getLocalBounds(), dynamicStripCount());
    // A page without an inner area collapses everything to zero size; the strips keep their old
    // bounds inside the empty content.
    if (row.viewportBounds.isEmpty())
    {
        viewport.setBounds({});
        outputSection.setBounds({});
        stripContent.setSize(0, 0);
        return;
    }
    viewport.setBounds(row.viewportBounds);
    outputSection.setBounds(row.outputBounds);
    // The viewport extends beneath the output section, so the section has to lie on top to cover
    // strips that scroll under it. The false keeps it from taking the keyboard focus.
    outputSection.toFront(false);
    // Strips are placed in content coordinates, independent of the scroll position: the strip at
    // index 3 starts at x 264.
    stripContent.setSize(row.contentWidth, row.stripHeight);
    for (int i = 0; i < dynamicStripCount(); ++i)
        dynamicStrips[static_cast<std::size_t>(i)]->setBounds(mixerlayout::stripWidth * i, 0, mixerlayout::stripWidth,
                                                              row.stripHeight);
}

void DesktopMixerWorkspace::themeChanged()
{
    repaint();
    outputSection.repaint();
    for (auto& strip : dynamicStrips)
        strip->repaint();
}

// --- Session notifications ------------------------------------------------------------------------

void DesktopMixerWorkspace::projectSelectionChanged(runtime::ProjectSession&)
{
    // The selected pad is marked while channels are collected, so a new selection needs a rebuild
    // to move the mark.
    rebuildDynamicStrips();
}

// A change to a pad's source can make it used or unused and so add or remove strips, which a plain
// refresh cannot do.
void DesktopMixerWorkspace::projectPadTrackChanged(runtime::ProjectSession&, domain::PadTrackId)
{
    // A pad change caused by a strip's own edit must not destroy the strip under the pointer.
    if (applyingMixEdit)
        refreshMixerValues();
    else
        rebuildDynamicStrips();
}

void DesktopMixerWorkspace::projectModelChanged(runtime::ProjectSession&)
{
    rebuildDynamicStrips();
}

void DesktopMixerWorkspace::projectMixerChanged(runtime::ProjectSession&)
{
    // A mix change leaves the set of strips as it is, so existing strips are updated and stay
    // valid during a drag.
    refreshMixerValues();
}

void DesktopMixerWorkspace::projectMixerParametersChanged(runtime::ProjectSession&)
{
    refreshMixerValues();
}

void DesktopMixerWorkspace::projectInsertEffectParametersChanged(runtime::ProjectSession&, runtime::MixerInsertTarget,
                                                                 const std::string&, int)
{
    // An insert's knob moves nothing a strip shows.
}

// --- Rebuild --------------------------------------------------------------------------------------

std::vector<DesktopMixerWorkspace::DynamicChannel> DesktopMixerWorkspace::collectChannels()
{
    // The order here is the order on screen: each group, followed by its used pads when expanded,
    // then the audio tracks. One expanded group with 3 used pads plus 2 tracks gives 6 channels.
    // The call also prunes expandedGroups, so it is more than a query.
    const auto& project = session.getProject();
    const auto& selectedPad = session.getSelection().padTrackId;
    std::vector<DynamicChannel> channels;
    std::set<std::uint16_t> present;
    for (const auto& group : project.groups())
    {
        // The pads are gathered first because the group's own channel comes before them and needs
        // their count.
        std::vector<const domain::PadTrackModel*> used;
        for (const auto& pad : group.padTracks())
            if (isUsedPad(pad))
                used.push_back(&pad);
        // A group without used pads gets no strip and is not marked present, so its expanded state
        // is dropped below.
        if (used.empty())
            continue;
        present.insert(group.id().value);
        const bool expanded = expandedGroups.count(group.id().value) != 0;
        channels.push_back(makeGroupChannel(group, static_cast<int>(used.size()), expanded));
        if (!expanded)
            continue;
        for (const auto* pad : used)
            channels.push_back(makePadChannel(group, *pad, pad->id().value() == selectedPad.value()));
    }
    // A group that lost all its used pads, or is gone, starts collapsed when it shows again.
    for (auto it = expandedGroups.begin(); it != expandedGroups.end();)
        it = present.count(*it) != 0 ? std::next(it) : expandedGroups.erase(it);
    for (const auto& track : project.audioTracks())
        channels.push_back(makeAudioTrackChannel(track));
    return channels;
}

void DesktopMixerWorkspace::configureStrip(DesktopChannelStripComponent& strip, const DynamicChannel& channel,
                                           bool last)
{
    // A new strip knows nothing of earlier settings, so everything it shows is set here, the
    // overlay included.
    strip.setMenuOverlay(menuOverlay);
    strip.setChannelKind(channel.kind);
    strip.setChannelName(channel.name);
    strip.setTargetLabel(channel.targetLabel);
    strip.setInsertEffects(channel.insertRows);
    strip.setSendLevels(channel.sendALevel, channel.sendBLevel);
    strip.setPan(channel.pan);
    strip.setVolumeDecibels(channel.levelDecibels);
    strip.setMonoMeter(channel.mono);
    strip.setMeterLevels(channel.meterLevels.left, channel.meterLevels.right);
    strip.setSelected(channel.selected);
    strip.setGroupExpanded(channel.expanded);
    strip.setMuteSolo(channel.muted, channel.soloed);
    strip.setShowsDivider(!last);
    strip.setAddInsertEnabled(true);

    runtime::MixerInsertTarget target;
    // Only the id that belongs to the kind is filled in. Pads take the default branch.
    switch (channel.kind)
    {
        case ChannelKind::group:
            target.kind = runtime::MixerInsertTarget::Kind::Group;
            target.groupId = channel.groupId;
            break;
        case ChannelKind::audioTrack:
            target.kind = runtime::MixerInsertTarget::Kind::AudioTrack;
            target.audioTrackId = channel.audioTrackId;
            break;
        default:
            target = runtime::MixerInsertTarget::pad(channel.padTrackId);
            break;
    }
    strip.setInsertTarget(target);
}

void DesktopMixerWorkspace::rebuildDynamicStrips()
{
    // Recreating the content can move the scroll position, so it is saved before anything is
    // removed.
    const auto viewPosition = viewport.getViewPosition();
    // Collected before the old strips go. Every strip is destroyed below, so no reference to one
    // may be used after this function.
    auto channels = collectChannels();

    // Strips leave the parent before they are destroyed, as in the destructor.
    stripContent.removeAllChildren();
    while (!dynamicStrips.empty())
        dynamicStrips.pop_back();
    while (!dynamicChannels.empty())
        dynamicChannels.pop_back();

    dynamicStrips.reserve(channels.size());
    dynamicChannels.reserve(channels.size());
    for (std::size_t i = 0; i < channels.size(); ++i)
    {
        auto strip = std::make_unique<DesktopChannelStripComponent>(theme);
        configureStrip(*strip, channels[i], i + 1 == channels.size());
        // Binding reads the channel record, so it has to happen before the record is moved into
        // the list further down.
        bindStripCallbacks(*strip, channels[i]);
        stripContent.addAndMakeVisible(*strip);
        dynamicStrips.push_back(std::move(strip));
        // Pushed in step with the strip, so that index i means the same channel in both lists.
        dynamicChannels.push_back(std::move(channels[i]));
    }

    // Bounds must be set before the scroll position is restored, since the viewport limits the
    // position to the content's size. With fewer strips the view may therefore end up further
    // left.
    resized();
    viewport.setViewPosition(viewPosition);
    // The strips were configured from the collected records; this applies automation at the
    // current tick on top.
    refreshMixerValues();
    repaint();
}

// --- Value refresh ----------------------------------------------------------------------------------

std::optional<std::int64_t> DesktopMixerWorkspace::evaluationTick() const
{
    // The order sets the priority: an explicit tick, then a playing or counting-in engine. With
    // neither, the result is empty and the stored mix is shown.
    if (automationPlaybackTick)
        return automationPlaybackTick;
    if (engine != nullptr && (engine->isSequencerTransportPlaying() || engine->isSequencerCountInActive()))
        return engine->getSequencerPlayheadTick();
    return std::nullopt;
}

void DesktopMixerWorkspace::refreshOutputSection()
{
    const auto& project = session.getProject();
    // The output strips always show the stored states: they are never automated here.
    outputSection.setMasterMix(project.masterMixState(), smoothedMeters.master);
    // setSendMix does not touch the meters, so the send levels follow in separate calls, limited
    // to 0..1.
    outputSection.setSendMix(0, session.sendMixState(0));
    outputSection.setSendMix(1, session.sendMixState(1));
    outputSection.sendStrip(0).setMeterLevels(unitClamped(smoothedMeters.sendA.left),
                                              unitClamped(smoothedMeters.sendA.right));
    outputSection.sendStrip(1).setMeterLevels(unitClamped(smoothedMeters.sendB.left),
                                              unitClamped(smoothedMeters.sendB.right));
    outputSection.setSendInsertEffects(0, insertRowsFor(project.sendAInsertChain()));
    outputSection.setSendInsertEffects(1, insertRowsFor(project.sendBInsertChain()));
    outputSection.setMasterInsertEffects(insertRowsFor(project.masterInsertChain()));
}

void DesktopMixerWorkspace::refreshChannel(DesktopChannelStripComponent& strip, const DynamicChannel& channel,
                                           std::optional<std::int64_t> tick)
{
    // The channel record dates from the last rebuild, so the model is looked up again by id. If it
    // is no longer found, the strip keeps its last mix and inserts, and only its meter is updated.
    switch (channel.kind)
    {
        case ChannelKind::pad:
            if (const auto* pad = session.findPadTrack(channel.padTrackId))
            {
                std::optional<domain::MixerChannelState> automated;
                if (tick)
                    automated = session.automatedMixStateForPad(channel.padTrackId, *tick);
                // An automated state replaces the stored one as a whole. Without a tick, or when
                // the session returns none, the stored mix is shown.
                pushMix(strip, automated ? *automated : channelMix(pad->mixState()));
                strip.setInsertEffects(insertRowsFor(pad->insertChain()));
            }
            break;
        case ChannelKind::audioTrack:
            if (const auto* track = session.findAudioTrack(channel.audioTrackId))
            {
                std::optional<domain::MixerChannelState> automated;
                if (tick)
                    automated = session.automatedMixStateForAudioTrack(channel.audioTrackId, *tick);
                // A rename shows without a rebuild; an unchanged name is compared in place, so
                // a refresh with nothing new builds no text.
                if (!showsStoredName(strip, *track))
                    strip.setChannelName(audioTrackName(*track));
                // Tracks and groups already store a MixerChannelState, so unlike pads they need no
                // conversion.
                pushMix(strip, automated ? *automated : track->mixState());
                strip.setInsertEffects(insertRowsFor(track->insertChain()));
            }
            break;
        case ChannelKind::group:
            if (const auto* group = session.findGroup(channel.groupId))
            {
                std::optional<domain::MixerChannelState> automated;
                if (tick)
                    automated = session.automatedMixStateForGroup(channel.groupId, *tick);
                pushMix(strip, automated ? *automated : group->mixState());
                strip.setInsertEffects(insertRowsFor(group->insertChain()));
            }
            break;
        default:
            break;
    }
    // Meters apply to every kind, and also when the lookup above found nothing.
    const auto meter = meterFor(channel);
    strip.setMeterLevels(unitClamped(meter.left), unitClamped(meter.right));
}

void DesktopMixerWorkspace::refreshMixerValues()
{
    // Read once for the whole pass, so that all strips are evaluated at the same moment even if
    // the playhead moves meanwhile.
    const auto tick = evaluationTick();
    refreshOutputSection();
    // A rebuild leaves both lists equally long; the smaller size keeps the shared index valid in
    // both.
    const auto count = std::min(dynamicStrips.size(), dynamicChannels.size());
    for (std::size_t i = 0; i < count; ++i)
        refreshChannel(*dynamicStrips[i], dynamicChannels[i], tick);
}

// --- Meters ---------------------------------------------------------------------------------------

void DesktopMixerWorkspace::runMeterTick()
{
    if (engine == nullptr)
        return;
    // The engine's snapshot goes into the smoothing step first, and the strips are then updated
    // from the smoothed levels. Mix values and inserts are not read again here, which keeps the
    // tick light.
    const auto snapshot = engine->currentMixerMeters();
    smoothMeterSnapshot(snapshot);
    refreshMeterValues();
}

void DesktopMixerWorkspace::timerCallback()
{
    // A tick that arrives while the workspace is hidden takes no snapshot, so the smoothed levels
    // stay as they were.
    if (isVisible())
        runMeterTick();
}

} // namespace nolk::desktop
