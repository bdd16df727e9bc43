#pragma once

// What RENDER of the render dialog turns into: the folders, the file names and one export
// request per file (the master, or one per stem that has clips in the range). Built on the
// message thread from copies of what it reads, so it can travel to the render thread.
#include "runtime/TimelineExportRenderRequest.h"
#include "ui/render/SettingsRenderRequest.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace nolk::sequencer
{
class SequencerArrangementEngine;
}

namespace nolk::desktop
{

// One stem before its clips are gathered: global pad indices 0..127 and audio track ids.
struct SettingsRenderJob
{
    juce::String label;
    std::set<int> padIndices;
    std::set<std::uint64_t> audioTrackIds;
};

// One output file.
struct SettingsRenderFileJob
{
    runtime::TimelineExportRenderRequest request;
    juce::String fileStem;
    juce::String label; // the stem's label, or "master"
};

struct SettingsRenderPlan
{
    bool ok = false;
    juce::File revealFolder;
    juce::File outputFolder;
    juce::String message; // why not, when not ok
    std::vector<SettingsRenderFileJob> jobs;
};

// What the plan reads of the live engine and the library.
struct SettingsRenderPlanInputs
{
    const sequencer::SequencerArrangementEngine& arrangement;
    std::int64_t loopStartTick = 0;
    std::int64_t loopLengthTicks = 0;
    std::string sequencerState;
    audio::ExternalPluginInsertProcessor* pluginInsertProcessor = nullptr;
    juce::File library;
};

// library/"Renders" for an empty destination or the library itself, else the destination.
juce::File renderRevealDirectory(const ui::SettingsRenderRequest& request, const juce::File& library);
// The reveal folder for MASTER; for STEMS its child named after the render.
juce::File renderOutputDirectory(const ui::SettingsRenderRequest& request, const juce::File& library);
// The library's name cleaning, then without leading dots (a name of dots would be the folder
// itself or its parent, a leading dot a hidden file); "NEW PROJECT" when nothing is left.
juce::String renderFileStem(const juce::String& text);

// 48000 for the 48 kHz choice, else 44100.
double renderTargetSampleRate(const ui::SettingsRenderRequest& request);
// 16 for the 16-bit choice, 32 (float) for the float choice, else 24.
int renderWavBitsPerSample(const ui::SettingsRenderRequest& request);
// 128, 192, 256, 320 for the choices 0..3; anything above is 320.
int renderMp3BitRateKbps(const ui::SettingsRenderRequest& request);

// Per group, the selected pads without a mute group in pad order, then one stem per mute group
// in ascending order; then the selected audio tracks (id 0 ignored).
std::vector<SettingsRenderJob> buildStemRenderJobs(const ui::SettingsRenderRequest& request);

SettingsRenderPlan prepareSettingsRenderPlan(const ui::SettingsRenderRequest& request,
                                             const SettingsRenderPlanInputs& inputs);

} // namespace nolk::desktop
