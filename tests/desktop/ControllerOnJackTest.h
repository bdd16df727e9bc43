#pragma once

// The real controller in a window of the private display, for in-process tests driven with real
// X events: a fresh home, a JACK dummy server of the test's own in blocks of 256 that the
// controller opens from the system's devices, and the song timeline's track "AUDIO 1" holding
// one clip of the test's file from the song's start.
#include "tests/desktop/DesktopControllerFixture.h"
#include "tests/desktop/DesktopPlayerComponentTestAccess.h"
#include "tests/desktop/JackTestServer.h"
#include "tests/support/GeneratedAudioFiles.h"
#include "tests/support/InProcessGuiTest.h"

#include "desktop/controller/DesktopControllerServices.h"
#include "runtime/ProjectSession.h"
#include "sequencer/SequencerArrangementEngine.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace nolk::test
{

class ControllerOnJackTest : public InProcessGuiTest
{
protected:
    using Access = desktop::DesktopPlayerComponentTestAccess;
    decltype(auto) impl() { return Access::controllerImpl(*controller); }
    desktop::DesktopControllerUi& ui() { return Access::ui(impl()); }
    runtime::ProjectSession& session() { return Access::core(impl()).session; }
    desktop::TimelineTrackArea& area() { return ui().timelineWorkspace.trackArea(); }

    // Starts the server and the controller with these services (`prepare` runs just after the
    // controller is made, before it shows), then imports `clip` as the track "AUDIO 1".
    void startController(desktop::DesktopControllerServices services, const std::function<void()>& prepare,
                         const juce::String& clipFileName, const GeneratedAudio& clip)
    {
        jack = std::make_unique<JackTestServer>(256);
        ASSERT_TRUE(jack->isRunning()) << jack->problem();
        jackServer = std::make_unique<ScopedEnvironmentVariable>("JACK_DEFAULT_SERVER", jack->name());
        const auto home = parts->folder.file("home");
        ASSERT_TRUE(home.createDirectory());
        freshHome = std::make_unique<ScopedEnvironmentVariable>("HOME", home.getFullPathName().toStdString());
        controller = parts->makeControllerWithSystemDevices(std::move(services));
        if (prepare)
            ASSERT_NO_FATAL_FAILURE(prepare());
        window.addAndMakeVisible(*controller);
        controller->setBounds(window.getLocalBounds());
        ASSERT_TRUE(pumpUntil([this] { return window.isShowing() && controller->isShowing(); }));
        ASSERT_TRUE(focusWindow(window));
        ASSERT_NE(parts->openedSystemDevice(*controller), nullptr) << "JACK's dummy device did not open";

        const auto file = parts->folder.file(clipFileName);
        ASSERT_TRUE(GeneratedAudioFiles::writeWav(file, clip));
        const auto imported = session().importAudioFileToSongTimeline(file, 0, Access::core(impl()).sessionSequencer, 0, 0, "");
        ASSERT_TRUE(imported.ok) << imported.message;
        clipId = imported.audioClipId;
        const auto& arrangement = Access::core(impl()).engine->getSequencerArrangement();
        const auto* placed = arrangement.findAudioClip(clipId);
        ASSERT_NE(placed, nullptr);
        const auto* lane = arrangement.findAudioLane(placed->audioLaneId);
        ASSERT_NE(lane, nullptr);
        audioTrackId = lane->outputRouteId;
        ASSERT_TRUE(session().renameAudioTrack(audioTrackId, "AUDIO 1"));
        ui().timelineWorkspace.repaint();
    }

    void TearDown() override
    {
        // Nothing the test held stays down for the next one.
        screenInput().keyUp("shift");
        screenInput().release();
        controller.reset();
        freshHome.reset();
        jackServer.reset();
        jack.reset();
    }

    // The track list row of a track, in the track area's coordinates.
    std::optional<juce::Rectangle<int>> rowOf(std::uint64_t trackId)
    {
        for (int y = 0; y < area().getHeight(); y += 2)
            if (const auto hit = area().trackListRowAt({ 4, y }))
                if (area().getRows()[hit->first].audioTrackId == trackId)
                    return hit->second;
        return std::nullopt;
    }

    std::unique_ptr<DesktopControllerParts> parts = std::make_unique<DesktopControllerParts>();
    std::unique_ptr<JackTestServer> jack;
    std::unique_ptr<ScopedEnvironmentVariable> jackServer;
    std::unique_ptr<ScopedEnvironmentVariable> freshHome;
    TestWindow window { { 0, 0, 1280, 720 } };
    std::unique_ptr<desktop::DesktopPlayerComponent> controller;
    std::uint64_t clipId = 0;
    std::uint64_t audioTrackId = 0;
};

} // namespace nolk::test
