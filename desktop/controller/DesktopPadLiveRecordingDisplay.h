#pragma once

#include "desktop/recording/LiveTakePeaks.h"
#include "domain/PadTrackId.h"
#include "ui/padeditor/PadDetailsComponent.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace nolk::desktop
{

// The pad editor's live recording display. What records a pad's own sound is the live bounce of
// a MIDI-instrument pad: while its take records, an editor that shows that pad shows the take
// growing in place of the waveform. Message thread only.
class DesktopPadLiveRecordingDisplay
{
public:
    using Peak = ui::PadDetailsComponent::LiveRecordingPeak;

    struct RecordingPad
    {
        domain::PadTrackId pad;
        std::uint64_t audioTrackId { 0 }; // the track the take goes to
    };

    struct Ports
    {
        // The pad whose sound is being recorded now, if any.
        std::function<std::optional<RecordingPad>()> recordingPad;
        std::function<const LiveTakeView*()> liveTakes;
        std::function<domain::PadTrackId()> selectedPad;
        // Switches the display of every PADS page on or off.
        std::function<void(bool)> showActive;
    };

    explicit DesktopPadLiveRecordingDisplay(Ports ports);

    // Each controller tick: on exactly while the recorded pad is the selected one.
    void refresh();
    // The pad editors' provider: the take's peaks so far, none while the display is off.
    const std::vector<Peak>* peaks();

    bool isActive() const noexcept { return shown.has_value(); }

private:
    Ports ports;
    std::optional<RecordingPad> shown;
    std::vector<Peak> shownPeaks;
};

} // namespace nolk::desktop
