/*
 * Wires a pad editor to a session, an audition engine, a menu overlay and a manually advanced
 * clock, so that a test can click its controls and read back overlay, status text, menu rows and
 * stored samples. SetUp() leaves the editor unbuilt: a test calls build() before it uses `editor`,
 * and giveSample() to put audio on a pad and select it. Edits queue on the session. blockWorker()
 * keeps them pending while a busy state is checked; release.signal() and then finishJobs() let
 * them complete. TearDown() runs the same release before it takes the objects apart.
 */
#pragma once

// The pad editor on a real window over a session in a temporary library whose pads hold real
// imported WAVs, with the real destructive-edit renderers behind it. Jobs run on the session's
// worker; tests step them with finishJobs() and hold them behind blockWorker().
#include "audio/engine/PadAuditionEngine.h"
#include "audio/engine/PadAuditionEngineOptions.h"
#include "audio/samples/AudioAssetImporter.h"
#include "domain/PadTrackModel.h"
#include "runtime/PadSampleEditJobBody.h"
#include "tests/runtime/SessionInTemporaryLibrary.h"
#include "tests/runtime/SessionJobSteps.h"
#include "tests/support/GeneratedAudioFiles.h"
#include "tests/support/ScopedConfigFolder.h"
#include "tests/ui/WaveformEditorFixture.h"
#include "ui/menu/DropdownMenuOverlay.h"
#include "ui/padeditor/PadDetailsComponent.h"

#include <gtest/gtest.h>

namespace nolk::test
{

class PadDetailsActionsFixture : public InProcessGuiTest
{
protected:
    using Action = ui::PadDetailsComponent::SampleAction;
    using State = ui::WaveformPreviewComponent::OperationState;

    void SetUp() override
    {
        InProcessGuiTest::SetUp();
        session = runtime::test::makeSessionInFolder(folder);
        session->setPadSampleJobBody(std::make_shared<runtime::PadSampleEditJobBody>());
        window = std::make_unique<TestWindow>(juce::Rectangle<int>(30, 30, 900, 420));
        input = std::make_unique<PeerInput>(*window);
    }

    void TearDown() override
    {
        // Signalled first, because a test that stopped early may have left the worker parked, and
        // drainJobs() would then wait on it.
        release.signal();
        overlay.closeMenu();
        if (session != nullptr)
            session->drainJobs();
        runtime::test::dispatchPendingMessages();
        // The editor holds a reference to the session, so it goes before the session does.
        editor.reset();
        // The overlay is a fixture member that the window does not own; it is detached here and
        // outlives the window.
        window->removeAllChildren();
        window.reset();
        session.reset();
    }

    // A test that builds twice resets `editor` first, since the assignment below constructs the
    // new editor while the old one is still alive.
    ui::PadDetailsComponent& build(bool expanded, bool compact = false, int width = 700, int height = 320)
    {
        ui::PadDetailsComponent::Timing timing;
        // Time moves only when a test advances the clock; the offset keeps the reading at 1000
        // when now() is 0.
        timing.clock = [this] { return 1000.0 + static_cast<double>(clock.now()); };
        timing.timers = clock.timers();
        // Returning null drops the callback uncalled, so no frame updates reach the editor.
        timing.frames = [](juce::Component&, std::function<void()>) -> std::unique_ptr<ui::UiFrameCallback> {
            return nullptr;
        };
        editor = std::make_unique<ui::PadDetailsComponent>(theme, *session, false, expanded, compact, timing);
        window->addAndMakeVisible(*editor);
        editor->setBounds(10, 10, width, height);
        // Added hidden and after the editor, so an open menu lies above it.
        window->addChildComponent(overlay);
        overlay.setBounds(window->getLocalBounds());
        editor->setOptionsMenuOverlay(&overlay);
        editor->setAuditionEngine(&engine);
        editor->onStemSeparationRequested = [this](domain::PadTrackId id, ui::StemSeparationTarget target) {
            stemRequests.push_back({ id, target });
        };
        editor->setAssetResolver([this](const domain::AudioSampleSource& sample) {
            return runtime::test::assetStoreOf(*session).resolveAsset(sample.asset);
        });
        return *editor;
    }

    // A 1 s 44.1 kHz mono sine imported as the pad's sample, with the region given; selected.
    void giveSample(const domain::PadTrackId& id, domain::SampleRegion region = { 0.0, 1.0 })
    {
        // The pad id in the file name keeps one pad's source from overwriting another's.
        const auto wav = folder.file("source-" + juce::String(id.value()) + ".wav");
        GeneratedAudio audio;
        audio.numChannels = 1;
        audio.numFrames = 44100;
        audio.bitsPerSample = 16;
        audio.sample = GeneratedAudioFiles::sine(220.0, 44100.0, 0.5f);
        // A failed ASSERT leaves only this helper; the calling test carries on.
        ASSERT_TRUE(GeneratedAudioFiles::writeWav(wav, audio));
        const auto imported = audio::AudioAssetImporter().import(wav, runtime::test::assetStoreOf(*session), {});
        ASSERT_TRUE(imported.succeeded) << imported.errorMessage;
        auto sample = imported.sampleSource;
        // With { 0.25, 0.75 } the region covers 22050 of the 44100 frames.
        sample.playback.region = region;
        ASSERT_TRUE(session->assignAudioSampleToPad(id, sample));
        ASSERT_TRUE(session->selectPadTrack(id));
    }

    // Null when the pad holds no sample; the pad itself must exist.
    const domain::AudioSampleSource* sampleOf(const domain::PadTrackId& id) const
    {
        return session->findPadTrack(id)->audioSampleSource();
    }

    void finishJobs() { runtime::test::finishQueuedSessionJobs(*session); }

    // Holds the worker until release is signalled.
    void blockWorker()
    {
        auto blocker = std::make_unique<runtime::test::WorkerBlocker>(release);
        // Taken before the move; the job stays alive for the wait because it is held until
        // release.
        auto& ref = *blocker;
        session->addJob(std::move(blocker));
        ASSERT_TRUE(ref.entered.wait(20000));
    }

    // Goes through the pointer at the button's centre in window coordinates, so the button must be
    // showing and uncovered.
    void click(ui::PadDetailsComponent::SampleAction action)
    {
        auto* button = editor->sampleActionButton(action);
        ASSERT_NE(button, nullptr);
        input->click(window->getLocalArea(button, button->getLocalBounds()).getCentre().toFloat());
    }

    juce::String overlayText() { return editor->getWaveform().operationOverlayLabel(); }
    State overlayState() { return editor->getWaveform().getOperationState(); }

    // Empty when no menu is open; a disabled row gets " (off)" after its name.
    juce::StringArray menuRows()
    {
        juce::StringArray rows;
        if (auto* menu = overlay.activeMenuComponent())
            for (auto* row : menu->getChildren())
                rows.add(row->getName() + (row->isEnabled() ? "" : " (off)"));
        return rows;
    }

    // Counts from zero and needs an open menu.
    void chooseMenuRow(int index)
    {
        auto* row = overlay.activeMenuComponent()->getChildComponent(index);
        input->click(window->getLocalArea(row, row->getLocalBounds()).getCentre().toFloat());
    }

    ScopedConfigFolder config;
    TemporaryFolder folder;
    ManualUiClock clock;
    ui::ThemeSettings theme;
    std::unique_ptr<runtime::ProjectSession> session;
    // Engines live on the heap.
    std::unique_ptr<audio::PadAuditionEngine> ownedEngine = std::make_unique<audio::PadAuditionEngine>(audio::PadAuditionEngineOptions {});
    // Declared after ownedEngine because members initialise in declaration order.
    audio::PadAuditionEngine& engine = *ownedEngine;
    ui::DropdownMenuOverlay overlay { theme, clock.timers() };
    // Manual reset: once signalled it stays so, and a test that blocks the worker again must call
    // reset() first.
    juce::WaitableEvent release { true };
    const domain::PadTrackId pad1 { domain::GroupId { 1 }, 1 };
    const domain::PadTrackId pad2 { domain::GroupId { 1 }, 2 };
    const domain::PadTrackId pad7 { domain::GroupId { 1 }, 7 };
    std::unique_ptr<TestWindow> window;
    std::unique_ptr<PeerInput> input;
    std::unique_ptr<ui::PadDetailsComponent> editor;
    std::vector<std::pair<domain::PadTrackId, ui::StemSeparationTarget>> stemRequests;
};

} // namespace nolk::test
