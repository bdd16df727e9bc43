#pragma once

#include "audio/engine/PreparedAudioCacheSettings.h"
#include "audio/engine/TimelineAudioAssetCache.h"
#include "audio/engine/TimelineAudioClipSlots.h"
#include "audio/engine/TimelineAudioClipSnapshotBuilder.h"
#include "audio/engine/TimelineClipRenderer.h"

#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace nolk::sequencer
{
class SequencerArrangementEngine;
}

namespace nolk::audio
{

// The song timeline's audio clips: the decoded assets and clip snapshots the message thread
// builds and patches, their handover, and the audio thread's renderer that plays the snapshot
// it holds during a block.
//
// Threads: everything under "Message thread" on the thread that owns the engine's control
// side; take, release, render and forgetPlayStates on the rendering thread.
class TimelineClipPlayback
{
public:
    // The assets decode within the pad samples' bounds.
    explicit TimelineClipPlayback(const PreparedAudioCacheSettings& decodeBounds) : assets(decodeBounds) {}

    // Message thread ---------------------------------------------------------------------------
    // Builds and publishes the snapshot of the arrangement's playable clips, decoding their files
    // once; the assets no clip uses leave the cache. On failure the snapshot playing so far stays.
    // loop() is asked inside, so that its failure is one of them.
    template <typename LoopRange>
    void publish(const sequencer::SequencerArrangementEngine& arrangement, LoopRange&& loop,
                 const TimelineAudioFileResolver& resolveFile)
    {
        try
        {
            build(arrangement, loop(), resolveFile);
        }
        catch (const std::exception&)
        {
            // Out of memory, or a resolver that threw: the snapshot playing so far stays.
            slots.staging().clear();
        }
    }
    // From the next block on no clip plays; nothing is freed.
    void clearPublished() noexcept { slots.clearPublished(); }
    // Unpublished and the asset cache emptied: the audio thread drops every clip's play state at
    // its first block without a snapshot.
    void reset();
    void releaseUnused(int keptSlot) noexcept { slots.releaseUnused(keptSlot); }
    int chooseWritableSlot() const noexcept { return slots.chooseWritableSlot(); }
    // Copies the published snapshot, lets patch(copy) change it and publishes it; false, with
    // nothing published, when nothing was published or the patch changed nothing.
    template <typename Patch>
    bool patchPublished(Patch&& patch)
    {
        if (! slots.stagePublished())
            return false;
        if (! patch(slots.staging()))
        {
            slots.staging().clear();
            return false;
        }
        slots.publishStaging();
        return true;
    }
    // Republishes the published clips with the loop; on failure the published loop stays. loop()
    // is asked only when a snapshot is published.
    template <typename LoopRange>
    void publishLoop(LoopRange&& loop)
    {
        try
        {
            patchPublished([&loop](TimelineAudioClipSnapshot& clips) {
                clips.setLoop(loop());
                return true;
            });
        }
        catch (const std::exception&)
        {
            slots.staging().clear(); // the published loop stays
        }
    }
    TimelineAudioAssetCache& assetCache() noexcept { return assets; }
    const TimelineAudioAssetCache& assetCache() const noexcept { return assets; }
    // A copy of the published snapshot; null when none is published.
    std::unique_ptr<TimelineAudioClipSnapshot> publishedCopy();

    // Rendering thread -------------------------------------------------------------------------
    // Holds the published snapshot until release.
    void take() noexcept;
    void release() noexcept;
    void render(bool playbackEnabled, const sequencer::TransportBlockInfo& block,
                const TimelineClipRenderer::Target& target) noexcept
    {
        renderer.render(heldClips, playbackEnabled, block, target);
    }
    // Every clip starts again from the ticks, as after a jump.
    void forgetPlayStates() noexcept { renderer.clear(); }
    int activePlayStates() const noexcept { return renderer.activeStateCount(); }

private:
    void build(const sequencer::SequencerArrangementEngine& arrangement, const TimelineAudioLoopRange& loop,
               const TimelineAudioFileResolver& resolveFile);

    TimelineAudioClipSlots slots;
    TimelineAudioAssetCache assets; // message thread
    std::optional<TimelineAudioClipSlots::Handover::ReadAccess> access; // rendering thread, during a block
    const TimelineAudioClipSnapshot* heldClips { nullptr };             // rendering thread
    TimelineClipRenderer renderer;                                      // rendering thread
};

} // namespace nolk::audio
