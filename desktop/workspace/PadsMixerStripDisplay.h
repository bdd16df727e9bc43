#pragma once

#include "desktop/workspace/PadsMixerStripMeters.h"
#include "domain/MixerChannelState.h"

#include <cstdint>
#include <optional>

namespace nolk::domain
{
class GroupModel;
class PadTrackModel;
}

namespace nolk::runtime
{
class ProjectSession;
}

namespace nolk::desktop
{

class DesktopChannelStripComponent;

// The transport as the effective mix needs it: whether the sequencer plays or counts in, and
// where its playhead is.
struct PadsStripTransport
{
    bool playing = false;
    bool countingIn = false;
    std::int64_t playheadTick = 0;
};

// What the two PADS-page strips show without any user action: the current group's strip and
// the current pad's strip, with their names, target labels, effective mix, insert rows and
// meters. Every value goes to the strip through its own setter, which ignores a change within
// its tolerance, so a refresh with nothing new repaints nothing. Message thread only.
class PadsMixerStripDisplay
{
public:
    PadsMixerStripDisplay(runtime::ProjectSession& session, DesktopChannelStripComponent& groupStrip,
                          DesktopChannelStripComponent& padStrip, const PadsStripMeterLevels& meterLevels);

    // The strips' kinds and looks; once, before the first refresh.
    void configure();

    // The tick automation is shown at: the timeline's playback or preview tick when there is
    // one, else the playhead while the sequencer plays or counts in, else none.
    static std::optional<std::int64_t> effectiveMixTick(std::optional<std::int64_t> automationPlaybackTick,
                                                        const std::optional<PadsStripTransport>& transport);

    // The automated mix at the tick; the stored one without a tick or an automated value.
    domain::MixerChannelState effectiveMixForGroup(const domain::GroupModel& group,
                                                   std::optional<std::int64_t> tick) const;
    domain::MixerChannelState effectiveMixForPad(const domain::PadTrackModel& pad,
                                                 std::optional<std::int64_t> tick) const;

    // Shows both strips on PADS only; elsewhere, or while a strip edit is being applied, it
    // changes nothing else.
    void refresh(bool onPadsPage, bool applyingStripEdit, std::optional<std::int64_t> tick);

private:
    void showGroup(std::optional<std::int64_t> tick);
    void showPad(std::optional<std::int64_t> tick);

    runtime::ProjectSession& session;
    DesktopChannelStripComponent& groupStrip;
    DesktopChannelStripComponent& padStrip;
    const PadsStripMeterLevels& meterLevels;
};

} // namespace nolk::desktop
