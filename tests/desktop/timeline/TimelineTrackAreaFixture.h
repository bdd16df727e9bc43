#pragma once

// One song timeline track area on the default project with an engine without a device, a clock
// and display frames the test drives, and a log of every repaint the area asks for.
#include "desktop/timeline/TimelineTrackArea.h"

#include "audio/engine/PadAuditionEngine.h"
#include "audio/engine/PadAuditionEngineOptions.h"
#include "domain/ProjectModel.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"
#include "sequencer/PadEventDefaults.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/SequencerSequenceEngine.h"
#include "tests/support/InProcessGuiTest.h"
#include "tests/support/ManualUiClock.h"
#include "ui/theme/ThemeSettings.h"

#include <memory>
#include <vector>

namespace nolk::test
{

class TimelineTrackAreaFixture : public InProcessGuiTest
{
protected:
    struct RepaintRequest
    {
        const juce::Component* component = nullptr;
        juce::Rectangle<int> area;
        std::int64_t atMs = 0;
    };

    // Attached while the area animates its playhead; the test fires it.
    class ManualFrames final : public ui::UiFrameCallback
    {
    public:
        explicit ManualFrames(std::function<void()>& slotToUse) : slot(slotToUse) {}
        ~ManualFrames() override { slot = nullptr; }

    private:
        std::function<void()>& slot;
    };

    void SetUp() override
    {
        InProcessGuiTest::SetUp();
        desktop::TimelineTrackAreaTiming timing;
        timing.clock = [this] {
            return realClock ? juce::Time::getMillisecondCounterHiRes() : static_cast<double>(clock.now());
        };
        timing.timers = clock.timers();
        timing.frames = [this](juce::Component&, std::function<void()> onFrame) -> std::unique_ptr<ui::UiFrameCallback> {
            frame = std::move(onFrame);
            return std::make_unique<ManualFrames>(frame);
        };
        timing.repaintObserver = [this](const juce::Component& component, juce::Rectangle<int> area) {
            repaints.push_back({ &component, area, clock.now() });
        };
        timing.startWaveformTileWorker = startWaveformTileWorker;
        area = std::make_unique<desktop::TimelineTrackArea>(theme, session, view, std::move(timing));
        area->setSize(1000, 400);
    }

    void TearDown() override { area.reset(); }

    void attachEngine() { area->setAuditionEngine(engine.get()); }
    sequencer::SequencerPatternEngine& patterns() { return engine->sequencerPatternEngine(); }
    sequencer::SequencerSequenceEngine& sequences() { return engine->sequencerSequenceEngine(); }
    sequencer::SequencerArrangementEngine& arrangement() { return engine->getSequencerArrangement(); }
    void announce() { session.markSequencerStateDirty(sequencer, false); }

    // A pattern of group `groupIndex` (0 = A) with one event on each of the pads (global indices).
    std::uint64_t addPattern(int groupIndex, const juce::String& name, const std::vector<int>& pads)
    {
        const auto id = patterns().createPattern(groupIndex, name);
        for (const auto pad : pads)
            patterns().addEvent(id, pad, 0, sequencer::PadEventDefaults {});
        return id;
    }

    std::vector<RepaintRequest> repaintsOf(const juce::Component& component) const
    {
        std::vector<RepaintRequest> found;
        for (const auto& request : repaints)
            if (request.component == &component)
                found.push_back(request);
        return found;
    }

    int fullRepaints() const
    {
        int n = 0;
        for (const auto& request : repaintsOf(*area))
            n += request.area == area->getLocalBounds() ? 1 : 0;
        return n;
    }

    ui::ThemeSettings theme;
    std::unique_ptr<audio::PadAuditionEngine> engine =
        std::make_unique<audio::PadAuditionEngine>(audio::PadAuditionEngineOptions {});
    runtime::EngineSessionSequencer sequencer { *engine };
    runtime::ProjectSession session { domain::createDefaultDesktopProject() };
    desktop::TimelineViewState view;
    ManualUiClock clock;
    // The framework's clock instead of the manual one (the transport's snapshots use it).
    bool realClock = false;
    // Off: the test renders the waveform tiles itself (set before SetUp).
    bool startWaveformTileWorker = true;
    std::function<void()> frame;
    std::vector<RepaintRequest> repaints;
    std::unique_ptr<desktop::TimelineTrackArea> area;
};

} // namespace nolk::test
