/*
 * Points the engine's sequencer at the song, sequence or pattern the project is set to play, then
 * restarts it if the project's transport runs. The source is always set before the transport is
 * touched, and a source that cannot be set clears the old one and stops. Device recovery enters
 * from above with a resume at the playhead; a changed target can enter one level lower and start
 * from tick 0.
 */
#include "desktop/controller/DesktopPlaybackRecovery.h"

namespace nolk::desktop
{

DesktopPlaybackRecovery::DesktopPlaybackRecovery(Ports portsToUse) : ports(std::move(portsToUse)) {}

void DesktopPlaybackRecovery::restorePlaybackAfterAudioDeviceRecovery()
{
    const auto starts = ports.deviceStarts();
    // The remembered count begins as an empty optional, which differs from every number, so the
    // first recovery applies the target even at a count of 0.
    if (starts != deviceStartsWhenRestored)
    {
        deviceStartsWhenRestored = starts;
        applyActivePlaybackTargetToAuditionEngine(true);
    }
    ports.resetWatchdogBaseline();
}

void DesktopPlaybackRecovery::applyActivePlaybackTargetToAuditionEngine(bool resumeAtPlayhead)
{
    const auto target = ports.activePlaybackTarget();
    if (target.isSong())
    {
        ports.setArrangementSongSource();
    }
    else if (target.isSequence())
    {
        if (!ports.activateSequenceSource())
        {
            stopWithoutSource();
            return;
        }
    }
    else if (target.isPattern())
    {
        const auto patternId = ports.playbackPatternId();
        // Id 0 means no pattern and never reaches setPatternSource.
        if (patternId == 0 || !ports.setPatternSource(patternId))
        {
            stopWithoutSource();
            return;
        }
    }
    else
    {
        return;
    }
    resumeSequencerTransportIfProjectRunning(resumeAtPlayhead);
}

void DesktopPlaybackRecovery::resumeSequencerTransportIfProjectRunning(bool resumeAtPlayhead)
{
    if (!ports.projectTransportRunning())
        return;
    std::int64_t tick = 0;
    if (resumeAtPlayhead)
    {
        if (ports.sequencerCountInActive())
            return;
        tick = ports.sequencerPlayheadTick();
    }
    else if (ports.sequencerTransportPlaying())
        return;
    if (ports.projectHasPlayableAutomation())
        ports.publishAutomationForTick(tick);
    else
        ports.clearAutomation();
    ports.playSequencerTransportFromTick(tick);
}

void DesktopPlaybackRecovery::stopWithoutSource()
{
    ports.clearPlaybackSource();
    ports.stopSequencerTransport();
}

} // namespace nolk::desktop
