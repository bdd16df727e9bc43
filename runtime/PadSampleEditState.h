#pragma once

#include "domain/AudioSampleSource.h"
#include "domain/PadTrackId.h"
#include "runtime/PadSampleJobBody.h"
#include "runtime/SampleAnalysisAudioReading.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nolk::runtime
{

// What the session keeps about the work on its pads' samples: the pads with an edit or an
// analysis running (one at a time per pad), the sample each pad had before its last destructive
// edit (one undo level), the counter that makes pending region snaps stale, and what the jobs
// compute and read with.
class PadSampleEditState
{
public:
    // The sample-edit renderers and the analysis file reader until others are set.
    PadSampleEditState();

    bool isInProgress(const domain::PadTrackId& pad) const { return padsInProgress.count(pad) > 0; }
    bool anyInProgress() const noexcept { return ! padsInProgress.empty(); }
    void jobStarted(const domain::PadTrackId& pad) { padsInProgress.insert(pad); }
    void jobFinished(const domain::PadTrackId& pad) { padsInProgress.erase(pad); }

    bool hasUndoCopy(const domain::PadTrackId& pad) const { return undoCopies.count(pad) > 0; }
    // Replaces any copy kept for the pad.
    void keepUndoCopy(const domain::PadTrackId& pad, domain::AudioSampleSource sample);
    // The kept copy, now forgotten; nothing when none was kept.
    std::optional<domain::AudioSampleSource> takeUndoCopy(const domain::PadTrackId& pad);
    // The "assets/..." paths the kept copies name: their files must outlive a save.
    std::vector<std::string> undoCopyAssetPaths() const;

    // A replaced project: no job of it is running here and its undo copies are gone.
    void forgetPads();

    std::uint32_t regionSnapGeneration() const noexcept { return snapGeneration; }
    // Makes every pending region snap stale; the new generation.
    std::uint32_t advanceRegionSnapGeneration() noexcept { return ++snapGeneration; }

    void setJobBody(std::shared_ptr<PadSampleJobBody> body) { jobBody = std::move(body); }
    const std::shared_ptr<PadSampleJobBody>& body() const noexcept { return jobBody; }
    void setAnalysisAudioReader(SampleAnalysisAudioReader reader) { analysisReader = std::move(reader); }
    const SampleAnalysisAudioReader& analysisAudioReader() const noexcept { return analysisReader; }

private:
    std::set<domain::PadTrackId> padsInProgress;
    std::map<domain::PadTrackId, domain::AudioSampleSource> undoCopies;
    std::uint32_t snapGeneration { 0 };
    std::shared_ptr<PadSampleJobBody> jobBody;
    SampleAnalysisAudioReader analysisReader { readSampleAnalysisAudio };
};

} // namespace nolk::runtime
