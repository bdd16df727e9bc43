/*
 * Puts a generated tone through the real import, then keeps the track id, clip id, selection and
 * undo depth that the separation tests compare against. A test may change the selection, starts a
 * separation, pumps messages with runToEnd and then reads status line, job record, overlay, tracks
 * and leftover files through the accessors. These ask the live controller at each call, so a value
 * read before messages were dispatched can be out of date afterwards.
 */
#pragma once

// The real controller with the stem service's stand-in on 127.0.0.1, a stored key and a stereo
// audio track "Beat" holding one clip of a second, selected as the source of a separation.
#include "tests/desktop/stems/PadContentControllerFixture.h"

#include "desktop/controller/stems/DesktopStemServiceKeyStore.h"
#include "runtime/ProjectSession.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "tests/desktop/stems/StemServiceStandIn.h"
#include "tests/support/MessageLoop.h"

namespace nolk::test
{

class TimelineStemFixture : public StemServiceWithRealStems, public PadContentControllerFixture
{
protected:
    static constexpr const char* key = "sentinel-key-4711";

    TimelineStemFixture() : PadContentControllerFixture(server.baseUrl())
    {
        EXPECT_TRUE(desktop::DesktopStemServiceKeyStore(keyFile).storeLicenseKey(key));
        const auto tone = folder.file("tone.wav");
        GeneratedAudio audio { 48000.0, 2, 48000, 16, GeneratedAudioFiles::sine(220.0, 48000.0, 0.5f) };
        EXPECT_TRUE(GeneratedAudioFiles::writeWav(tone, audio));
        const auto imported =
            session().importAudioFileToSongTimeline(tone, 0, Access::core(impl()).sessionSequencer, 0, 0, "TONE");
        EXPECT_TRUE(imported.ok) << imported.message;
        sourceTrackId = imported.audioTrackId;
        clipId = imported.audioClipId;
        EXPECT_TRUE(session().renameAudioTrack(sourceTrackId, "Beat"));
        const auto* clip = arrangement().findAudioClip(clipId);
        selection.startTick = 0;
        // A failed EXPECT does not leave the constructor, so a missing clip must not be
        // dereferenced here; 384 ticks then still give a range that is not empty.
        selection.endTick = clip != nullptr ? clip->timelineLengthTicks : 384;
        selection.audioClipIds = { clipId };
        // Counted after the import and the rename, so a test sees only the steps its separation
        // adds.
        stepsBefore = undoNames().size();
    }

    const sequencer::SequencerArrangementEngine& arrangement()
    {
        return Access::core(impl()).sessionSequencer.sequencerArrangement();
    }
    bool clipMuted()
    {
        // A missing clip reads as not muted.
        const auto* clip = arrangement().findAudioClip(clipId);
        return clip != nullptr && clip->muted;
    }
    std::vector<std::string> trackNames()
    {
        std::vector<std::string> names;
        for (const auto& track : session().getProject().audioTracks())
            names.push_back(track.name());
        return names;
    }
    juce::String status() { return Access::settingsRefreshers(impl()).state().aiStemsStatus; }
    bool statusWarning() { return Access::settingsRefreshers(impl()).state().aiStemsStatusHighlighted; }
    desktop::DesktopAiStemSeparationOverlay& overlay()
    {
        return desktop::DesktopPlayerComponentTestAccess::ui(*controller).aiStemSeparationOverlay;
    }
    // Returned by value: a kept result is a snapshot, and progress shows only in a new call.
    std::optional<desktop::AiStemSeparationJob> job() { return Access::timelineStemSeparation(impl()).currentJob(); }

    // Waits until the service operation has ended and its result was taken.
    bool runToEnd()
    {
        using namespace std::chrono_literals;
        // The finish is delivered through the message loop, so a plain sleep would hold it back.
        return dispatchMessagesUntil([this] { return !Access::stemWorkerBusy(impl()).load(); }, 180s);
    }
    // Temporary renders and download folders the separations left behind.
    juce::StringArray leftovers()
    {
        juce::StringArray names;
        const auto bounces = session().getStagingRoot().getChildFile("bounces");
        for (const auto& child : bounces.findChildFiles(juce::File::findFilesAndDirectories, false))
            names.add(child.getFileName());
        return names;
    }

    std::uint64_t sourceTrackId = 0;
    std::uint64_t clipId = 0;
    desktop::TimelineBounceSelection selection;
    std::size_t stepsBefore = 0;
};

} // namespace nolk::test
