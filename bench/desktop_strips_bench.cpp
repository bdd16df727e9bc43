#include "audio/engine/MixerMeterSnapshot.h"
#include "desktop/workspace/DesktopLowerWorkspaceHost.h"
#include "desktop/workspace/PadsMixerStripMeters.h"
#include "domain/ProjectModel.h"
#include "runtime/MixerInsertTarget.h"
#include "runtime/ProjectSession.h"
#include "ui/theme/ThemeSettings.h"

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

#include <memory>

using namespace nolk;

// The PADS page's meter timer runs both of these 24 times a second.

namespace
{

// A refresh that finds every value as the strips already show it: the selected group and pad
// each carry four inserts, so the rows are rebuilt and compared every time.
void BM_RefreshPadsMixerStripsUnchanged(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    ui::ThemeSettings theme;
    runtime::ProjectSession session { domain::createDefaultDesktopProject() };
    domain::InsertEffectChain chain;
    for (int index = 0; index < 4; ++index)
    {
        domain::InsertEffectState insert;
        insert.id = "fx-" + std::to_string(index);
        insert.type = index % 2 == 0 ? domain::InsertEffectType::reverb : domain::InsertEffectType::comp;
        chain.effects.push_back(insert);
    }
    runtime::MixerInsertTarget groupTarget;
    groupTarget.kind = runtime::MixerInsertTarget::Kind::Group;
    groupTarget.groupId = domain::GroupId { 1 };
    session.setInsertChain(groupTarget, chain);
    for (auto& insert : chain.effects)
        insert.id += "-pad";
    session.setInsertChain(runtime::MixerInsertTarget::pad(session.selectedPadTrack()->id()), chain);

    desktop::DesktopLowerWorkspaceHost host { theme, session };
    audio::MixerMeterSnapshot meters;
    meters.groups.fill({ 0.5f, 0.25f });
    meters.pads.fill({ 0.5f, 0.25f });
    host.smoothMeterSnapshot(meters);
    host.refreshPadsMixerStrips();
    const auto repaints = host.groupStrip().totalRepaintCount() + host.padStrip().totalRepaintCount();

    for (auto _ : state)
        host.refreshPadsMixerStrips();

    if (host.groupStrip().totalRepaintCount() + host.padStrip().totalRepaintCount() != repaints)
        state.SkipWithError("an unchanged refresh repainted");
}
BENCHMARK(BM_RefreshPadsMixerStripsUnchanged);

// One meter update folding a full snapshot into the 136 smoothed levels.
void BM_SmoothMeterSnapshot(benchmark::State& state)
{
    audio::MixerMeterSnapshot snapshot;
    for (std::size_t index = 0; index < snapshot.pads.size(); ++index)
        snapshot.pads[index] = { static_cast<float>(index % 7) * 0.1f, static_cast<float>(index % 5) * 0.2f };
    for (auto& group : snapshot.groups)
        group = { 0.4f, 0.6f };
    desktop::PadsStripMeterLevels levels {};
    levels.fill({ 0.5f, 0.5f });

    for (auto _ : state)
    {
        desktop::smoothMeterSnapshot(levels, snapshot);
        benchmark::DoNotOptimize(levels);
    }
}
BENCHMARK(BM_SmoothMeterSnapshot);

} // namespace
