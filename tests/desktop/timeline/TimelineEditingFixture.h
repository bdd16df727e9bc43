#pragma once

// The track area in a window of its own, fed real pointer and key events through its peer, on
// a song with a pattern block of group A at bar 1 (pads 1 and 2) and, on demand, audio tracks
// with clips and an instrument track with a MIDI clip. Records the undo steps it opens.
#include "tests/desktop/timeline/TimelineTrackAreaFixture.h"

#include "desktop/timeline/TimelineGeometry.h"
#include "sequencer/AudioAssetMetadata.h"
#include "sequencer/AudioClip.h"
#include "sequencer/AudioLane.h"
#include "sequencer/MidiClip.h"
#include "sequencer/PadClip.h"
#include "sequencer/SequenceBlock.h"
#include "desktop/timeline/TimelineSelectionItems.h"

#include <string>
#include <vector>

namespace nolk::test
{

class TimelineEditingFixture : public TimelineTrackAreaFixture
{
protected:
    using Item = desktop::SelectedTimelineItem;

    void SetUp() override
    {
        TimelineTrackAreaFixture::SetUp();
        window = std::make_unique<TestWindow>(juce::Rectangle<int>(0, 0, 1000, 400));
        window->addAndMakeVisible(*area);
        area->setBounds(window->getLocalBounds());
        input = std::make_unique<PeerInput>(*window);
        attachEngine();
        area->onSelectionChanged = [this] { ++selectionNotifications; };
        area->onBeginSequencerUndoGesture = [this](const juce::String& name) {
            steps.push_back(name.toStdString());
            ++openGestures;
        };
        area->onFinishSequencerUndoGesture = [this] { --openGestures; };
        pattern = addPattern(0, "BEAT", { 0, 1 });
        block = arrangement().createSequenceBlockFromPattern(patterns(), pattern, 0);
        announce();
        area->rebuildRows();
    }

    void TearDown() override
    {
        juce::ModifierKeys::currentModifiers = {};
        input.reset();
        window->removeAllChildren();
        window.reset();
        TimelineTrackAreaFixture::TearDown();
    }

    // `count` stereo audio tracks, each with its lane; a clip of one bar at `start` on the track
    // `onTrack` (0-based) when it is not negative.
    std::uint64_t addAudioTracks(int count, int onTrack, std::int64_t start = 0)
    {
        std::uint64_t clipId = 0;
        sequencer::AudioAssetMetadata metadata;
        metadata.audioAssetId = 1;
        metadata.sourceLengthSamples = 48000;
        metadata.sourceSampleRate = 48000.0;
        metadata.numChannels = 2;
        arrangement().registerAudioAssetMetadata(metadata);
        for (int i = 0; i < count; ++i)
        {
            std::uint64_t track = 0;
            if (!session.createAudioTrackForSongTimeline(sequencer, track, domain::AudioTrackChannelMode::stereo))
                return 0;
            audioTracks.push_back(track);
        }
        if (onTrack >= 0)
            clipId = addAudioClip(onTrack, start);
        announce();
        area->rebuildRows();
        return clipId;
    }

    std::uint64_t laneOf(int track)
    {
        for (int index = 0; index < arrangement().getAudioLaneCount(); ++index)
            if (arrangement().getAudioLaneAt(index)->outputRouteId == audioTracks[static_cast<std::size_t>(track)])
                return arrangement().getAudioLaneAt(index)->audioLaneId;
        return 0;
    }

    std::uint64_t addAudioClip(int track, std::int64_t start, std::int64_t length = 384)
    {
        const auto id = arrangement().createAudioClip(laneOf(track), 1, start, length, 0, 48000);
        announce();
        return id;
    }

    // The rectangle of row i on the canvas.
    juce::Rectangle<int> rowRect(std::size_t index) const
    {
        return desktop::timelineRowBounds(area->canvasBounds(), area->getRows(), view.scrollY, index);
    }

    std::size_t rowIndexOf(desktop::TimelineRowType type, int nth = 0) const
    {
        const auto& rows = area->getRows();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].type == type && nth-- == 0)
                return i;
        return rows.size();
    }

    // A point in row i at tick t (a few pixels after it).
    juce::Point<float> at(std::size_t row, std::int64_t tick, int dx = 4) const
    {
        const auto rect = rowRect(row);
        return { static_cast<float>(area->canvasBounds().getX() + tick * view.pixelsPerBar / 384 - view.scrollX + dx),
                 static_cast<float>(rect.getCentreY()) };
    }

    Item instanceItem() const
    {
        Item item;
        item.kind = desktop::TimelineItemKind::patternInstance;
        item.sequenceBlockId = block;
        item.sourcePatternId = pattern;
        return item;
    }
    Item audioItem(std::uint64_t id) const
    {
        Item item;
        item.kind = desktop::TimelineItemKind::audioClip;
        item.audioClipId = id;
        return item;
    }
    Item blockItem() const
    {
        Item item;
        item.kind = desktop::TimelineItemKind::sequenceBlock;
        item.sequenceBlockId = block;
        return item;
    }
    Item padItem(std::uint64_t clipId)
    {
        Item item;
        item.kind = desktop::TimelineItemKind::padClip;
        item.padClipId = clipId;
        if (const auto* clip = arrangement().findPadClip(clipId))
        {
            item.sequenceBlockId = clip->sequenceBlockId;
            item.sourcePatternId = clip->sourcePatternId;
            item.startTick = clip->timelineStartTick;
        }
        return item;
    }

    // The framework reads held keys from its process-wide modifier state, which the X server's
    // events would set: the test sets it around the press and clears it after the release.
    void holding(juce::ModifierKeys keys) { juce::ModifierKeys::currentModifiers = keys; }

    void drag(juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys keys = {})
    {
        holding(keys);
        input->press(from);
        input->dragTo({ (from.x + to.x) / 2, (from.y + to.y) / 2 });
        input->dragTo(to);
        input->release(to);
        holding({});
    }

    void click(juce::Point<float> at, juce::ModifierKeys keys = {})
    {
        holding(keys);
        input->click(at);
        holding({});
    }

    std::unique_ptr<TestWindow> window;
    std::unique_ptr<PeerInput> input;
    std::uint64_t pattern = 0;
    std::uint64_t block = 0;
    std::vector<std::uint64_t> audioTracks;
    std::vector<std::string> steps;
    int openGestures = 0;
    int selectionNotifications = 0;
};

} // namespace nolk::test
