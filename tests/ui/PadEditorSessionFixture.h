#pragma once

// The pad editor on a real window with a live session, a menu overlay, and an audition engine
// whose commands are recorded instead of carried out. Sample pads point at a generated square
// wave so that the waveform is ready and the overlay toggles survive refreshes.
#include "audio/engine/PadAuditionEngine.h"
#include "audio/engine/PadAuditionEngineOptions.h"
#include "domain/PadSource.h"
#include "domain/ProjectModel.h"
#include "runtime/ProjectSession.h"
#include "tests/support/PadAuditionEngineTestAccess.h"
#include "tests/support/RecordingAudioCommandHandlers.h"
#include "tests/support/ScopedConfigFolder.h"
#include "tests/ui/WaveformEditorFixture.h"
#include "ui/menu/DropdownMenuOverlay.h"
#include "ui/padeditor/PadDetailsComponent.h"

#include <gtest/gtest.h>

namespace nolk::test
{

class PadEditorSessionFixture : public InProcessGuiTest
{
protected:
    using Access = audio::PadAuditionEngineTestAccess;

    void SetUp() override
    {
        InProcessGuiTest::SetUp();
        ASSERT_TRUE(writeSquareWav(folder.file("square.wav")));
        window = std::make_unique<TestWindow>(juce::Rectangle<int>(30, 30, 900, 420));
        input = std::make_unique<PeerInput>(*window);
        Access::setCommandHandlers(engine, &recorder);
    }

    void TearDown() override
    {
        overlay.closeMenu();
        editor.reset();
        window->removeAllChildren();
        window.reset();
        Access::setCommandHandlers(engine, nullptr);
    }

    ui::PadDetailsComponent& build(bool expanded, int width = 700, int height = 320)
    {
        ui::PadDetailsComponent::Timing timing;
        timing.clock = [this] { return 1000.0 + static_cast<double>(clock.now()); };
        timing.timers = clock.timers();
        timing.frames = [](juce::Component&, std::function<void()>) -> std::unique_ptr<ui::UiFrameCallback> {
            return nullptr;
        };
        editor = std::make_unique<ui::PadDetailsComponent>(theme, session, false, expanded, false, timing);
        window->addAndMakeVisible(*editor);
        editor->setBounds(10, 10, width, height);
        window->addChildComponent(overlay);
        overlay.setBounds(window->getLocalBounds());
        editor->setOptionsMenuOverlay(&overlay);
        editor->setAuditionEngine(&engine);
        editor->setAssetResolver([this](const domain::AudioSampleSource&) { return folder.file("square.wav"); });
        editor->onEditGestureBegin = [this] { gestures.add("begin"); };
        editor->onEditGestureEnd = [this] { gestures.add("end"); };
        return *editor;
    }

    static domain::AudioSampleSource sample(int channels = 1)
    {
        domain::AudioSampleSource source;
        source.asset.assetId = "asset-1";
        source.asset.packageRelativeAssetPath = "assets/square.wav";
        source.asset.displayName = "square";
        source.asset.fileExtension = "wav";
        source.asset.contentHash = "hash-1";
        source.metadata = { 44100.0, channels, 44100, 1.0 };
        return source;
    }

    // A sample pad, selected, with its settings changed by `edit` before it is stored.
    void giveSample(const domain::PadTrackId& id, const std::function<void(domain::AudioSampleSource&)>& edit = {},
                    int channels = 1)
    {
        auto source = sample(channels);
        if (edit)
            edit(source);
        ASSERT_TRUE(session.setPadSource(id, domain::PadSource::audioSampleSource(source)));
        ASSERT_TRUE(session.selectPadTrack(id));
    }

    const domain::AudioSampleSource& stored(const domain::PadTrackId& id)
    {
        return *session.findPadTrack(id)->audioSampleSource();
    }

    // The commands the editor posted since the last call, as the audio thread would see them.
    std::vector<audio::AudioCommandType> drainCommands()
    {
        recorder.recorded.clear();
        Access::drainAudioCommands(engine, true);
        return recorder.types();
    }

    // Steps a slot through its stepper, as an arrow would, and lets the gesture close.
    void step(int slot, int delta)
    {
        editor->stepper(slot).stepBy(delta);
        clock.advance(ui::ValueStepperComponent::editGestureMilliseconds + 1);
    }

    juce::String value(int slot) { return editor->stepper(slot).getValueText(); }
    juce::String label(int slot) { return editor->stepper(slot).getLabel(); }

    juce::Point<float> inWindow(juce::Component& component, juce::Point<int> point)
    {
        return window->getLocalPoint(&component, point).toFloat();
    }

    // The rows of the open menu: text and enabled flag.
    juce::StringArray menuRows()
    {
        juce::StringArray rows;
        if (auto* menu = overlay.activeMenuComponent())
            for (auto* row : menu->getChildren())
                rows.add(row->getName() + (row->isEnabled() ? "" : " (off)"));
        return rows;
    }

    void chooseMenuRow(int index)
    {
        auto* row = overlay.activeMenuComponent()->getChildComponent(index);
        input->click(window->getLocalArea(row, row->getLocalBounds()).getCentre().toFloat());
    }

    ScopedConfigFolder config; // the peak cache goes here
    TemporaryFolder folder;
    ManualUiClock clock;
    ui::ThemeSettings theme;
    runtime::ProjectSession session { domain::createDefaultDesktopProject() };
    // Engines live on the heap.
    std::unique_ptr<audio::PadAuditionEngine> ownedEngine = std::make_unique<audio::PadAuditionEngine>(audio::PadAuditionEngineOptions {});
    audio::PadAuditionEngine& engine = *ownedEngine;
    RecordingAudioCommandHandlers recorder;
    ui::DropdownMenuOverlay overlay { theme, clock.timers() };
    const domain::PadTrackId pad1 { domain::GroupId { 1 }, 1 };
    const domain::PadTrackId pad2 { domain::GroupId { 1 }, 2 };
    const domain::PadTrackId pad3 { domain::GroupId { 1 }, 3 };
    std::unique_ptr<TestWindow> window;
    std::unique_ptr<PeerInput> input;
    std::unique_ptr<ui::PadDetailsComponent> editor;
    juce::StringArray gestures;
};

} // namespace nolk::test
