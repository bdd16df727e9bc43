#pragma once

#include "audio/waveform/PeakPyramidGenerationResult.h"
#include "audio/waveform/WaveformPreviewModel.h"

#include <juce_core/juce_core.h>

namespace nolk::audio
{

// Loads or decodes the peaks of one request on the preview pool and hands the result to
// the message thread, where the model applies it only while it lives and the request is
// still its newest.
class WaveformPreviewModel::PreviewJob final : public juce::ThreadPoolJob
{
public:
    static inline const juce::String jobName = "Waveform preview";

    PreviewJob(WaveformPreviewModel* model, juce::File file, int jobGeneration, int basePeakCount,
               std::weak_ptr<std::atomic<bool>> aliveFlag, CancelFlag cancelFlag,
               WaveformPreviewLoadOptions options);

    JobStatus runJob() override;

private:
    bool shouldStop() const;
    void handOver(PeakPyramidGenerationResult result) const;

    WaveformPreviewModel* model;
    juce::File file;
    int jobGeneration;
    int basePeakCount;
    std::weak_ptr<std::atomic<bool>> aliveFlag;
    CancelFlag cancelFlag;
    WaveformPreviewLoadOptions options;
};

} // namespace nolk::audio
