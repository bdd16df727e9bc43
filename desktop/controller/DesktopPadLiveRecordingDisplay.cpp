/*
 * Keeps its own copy of a recording take's peaks for the pad editor. refresh decides which take is
 * shown, and peaks adds to the copy whenever an editor asks.
 */
#include "desktop/controller/DesktopPadLiveRecordingDisplay.h"

namespace nolk::desktop
{

DesktopPadLiveRecordingDisplay::DesktopPadLiveRecordingDisplay(Ports portsToUse) : ports(std::move(portsToUse)) {}

void DesktopPadLiveRecordingDisplay::refresh()
{
    auto recording = ports.recordingPad ? ports.recordingPad() : std::nullopt;
    if (recording && (!ports.selectedPad || !(ports.selectedPad() == recording->pad)))
        recording.reset();
    // When the first test is false, both or neither hold a value, so reading shown after it is
    // valid.
    const bool changed = recording.has_value() != shown.has_value()
                         || (recording && recording->audioTrackId != shown->audioTrackId);
    if (changed)
        shownPeaks.clear();
    shown = std::move(recording);
    // Every tick: a PADS page built since (the detached window's) is switched too.
    if (ports.showActive)
        ports.showActive(shown.has_value());
}

const std::vector<DesktopPadLiveRecordingDisplay::Peak>* DesktopPadLiveRecordingDisplay::peaks()
{
    if (!shown || !ports.liveTakes)
        return nullptr;
    if (const auto* view = ports.liveTakes())
        for (const auto& take : view->takes)
            if (take.audioTrackId == shown->audioTrackId)
                for (auto i = shownPeaks.size(); i < take.peaks.size(); ++i)
                    shownPeaks.push_back({ take.peaks[i].min, take.peaks[i].max });
    return &shownPeaks;
}

} // namespace nolk::desktop
