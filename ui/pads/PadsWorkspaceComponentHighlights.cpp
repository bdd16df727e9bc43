// The playback highlights: each poll turns every newly started voice into a 120 ms flash.
#include "ui/pads/PadsWorkspaceComponent.h"

#include "audio/engine/PadAuditionEngine.h"
#include "domain/GroupModel.h"
#include "domain/PadTrackModel.h"
#include "domain/ProjectModel.h"

#include <algorithm>

namespace nolk::ui
{

namespace
{

// In seconds, as refreshPlaybackPadHighlights divides the clock's milliseconds by 1000 before it
// adds this.
constexpr double flashSeconds = 0.12;

// The serial is narrowed to int here just as takeTrigger narrows it when storing, so both sides of
// the comparison go through the same conversion.
bool sameTrigger(const PadsWorkspaceComponent::PadPlaybackFlash& flash, const audio::PadPlayheadSnapshot& snapshot)
{
    return flash.note == snapshot.key && flash.velocity == snapshot.velocity
           && flash.sliceNumber == snapshot.sliceNumber && flash.triggerId == snapshot.triggerKey
           && flash.triggerSequence == static_cast<int>(snapshot.triggerSerial);
}

// Leaves padTrackId and expiresAtSeconds alone; the caller sets those, because a restarted flash
// keeps its pad but needs a new end.
void takeTrigger(PadsWorkspaceComponent::PadPlaybackFlash& flash, const audio::PadPlayheadSnapshot& snapshot)
{
    flash.note = snapshot.key;
    flash.velocity = snapshot.velocity;
    flash.sliceNumber = snapshot.sliceNumber;
    flash.triggerId = snapshot.triggerKey;
    flash.triggerSequence = static_cast<int>(snapshot.triggerSerial);
}

} // namespace

void PadsWorkspaceComponent::setPlaybackClock(UiClock clock)
{
    // An empty clock falls back to the message thread's clock, so playbackClock can be called
    // without a check after this.
    playbackClock = clock ? std::move(clock) : messageThreadUiClock();
}

void PadsWorkspaceComponent::refreshPlaybackPadHighlights()
{
    const auto now = playbackClock() / 1000.0;
    // Pads with an active voice in this poll. It stays empty while the page is hidden or inactive,
    // so old flashes then simply run out and are removed below.
    std::vector<std::string> sounding;
    if (uiActive && isShowing() && auditionEngine != nullptr)
    {
        const auto expiry = now + flashSeconds;
        for (const auto& group : session.getProject().groups())
        {
            for (const auto& pad : group.padTracks())
            {
                const auto snapshot = auditionEngine->currentPlayhead(pad.id());
                if (! snapshot.has_value() || ! snapshot->active || snapshot->triggerSerial == 0)
                    continue;
                const std::string id = pad.id().value();
                sounding.push_back(id);
                const auto flash = std::find_if(playbackFlashes.begin(), playbackFlashes.end(),
                                                [&id](const PadPlaybackFlash& f) { return f.padTrackId.value() == id; });
                if (flash == playbackFlashes.end())
                {
                    PadPlaybackFlash added;
                    added.padTrackId = pad.id();
                    takeTrigger(added, *snapshot);
                    added.expiresAtSeconds = expiry;
                    playbackFlashes.push_back(std::move(added));
                }
                else if (! sameTrigger(*flash, *snapshot))
                {
                    // Only a different trigger restarts the flash. A voice started at 10.00 s
                    // flashes until 10.12 s however long it sounds; a new hit at 10.05 s moves the
                    // end to 10.17 s.
                    takeTrigger(*flash, *snapshot);
                    flash->expiresAtSeconds = expiry;
                }
            }
        }
    }
    // An expired flash stays in the list while its pad still sounds, as the record of the trigger
    // already shown. Without it the next poll would find no entry and flash the same voice again.
    playbackFlashes.erase(std::remove_if(playbackFlashes.begin(), playbackFlashes.end(),
                                         [&](const PadPlaybackFlash& flash) {
                                             return flash.expiresAtSeconds <= now
                                                    && std::find(sounding.begin(), sounding.end(),
                                                                 flash.padTrackId.value())
                                                           == sounding.end();
                                         }),
                          playbackFlashes.end());
    // Entries kept only as that record are left out. The list goes to the grid even when empty,
    // which is how the last highlight is cleared.
    std::vector<PadGridComponent::PadPlaybackActivity> activities;
    for (const auto& flash : playbackFlashes)
        if (flash.expiresAtSeconds > now)
            activities.push_back({ flash.padTrackId, flash.note, flash.velocity, flash.sliceNumber, flash.triggerId,
                                   flash.triggerSequence });
    padGrid.setPlaybackActivities(std::move(activities));
}

} // namespace nolk::ui
