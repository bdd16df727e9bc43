// A groove recorded by hand, end to end: the controller plays through JACK's dummy device at
// real time, three presses of a sample pad go through the audition path while pattern mode
// records, and the saved project on disk holds the three hits in its pattern.
#include "../DesktopControllerFixture.h"
#include "../DesktopPlayerComponentTestAccess.h"
#include "../DesktopTestProcesses.h"
#include "../JackTestServer.h"

#include "tests/support/GeneratedSampleFiles.h"
#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>

namespace
{
using namespace std::chrono_literals;
using Access = nolk::desktop::DesktopPlayerComponentTestAccess;

// The events of the first pattern named `name` anywhere in the document.
int patternEventCount(const juce::var& node, const juce::String& name)
{
    if (auto* object = node.getDynamicObject())
    {
        if (node["name"].toString() == name && node.hasProperty("padPhrases"))
        {
            int events = 0;
            if (auto* phrases = node["padPhrases"].getArray())
                for (const auto& phrase : *phrases)
                    events += phrase["events"].size();
            return events;
        }
        for (const auto& property : object->getProperties())
            if (const int found = patternEventCount(property.value, name); found >= 0)
                return found;
    }
    if (auto* array = node.getArray())
        for (const auto& element : *array)
            if (const int found = patternEventCount(element, name); found >= 0)
                return found;
    return -1;
}

class PadRecordingEndToEndTest : public nolk::test::DesktopControllerFixture
{
protected:
    float masterPeak() const
    {
        const auto master = Access::engine(*controller).currentMixerMeters().master;
        return std::max(master.left, master.right);
    }

    nolk::test::JackTestServer jack;
    std::unique_ptr<nolk::desktop::DesktopPlayerComponent> controller;
};

TEST_F(PadRecordingEndToEndTest, ThreePressesRecordedInPatternModeAreHeardAndSaved)
{
    ASSERT_TRUE(jack.isRunning()) << jack.problem();
    const nolk::test::ScopedEnvironmentVariable server("JACK_DEFAULT_SERVER", jack.name());
    // The project library and the staging folders live in the test's own home.
    const nolk::test::ScopedEnvironmentVariable home("HOME", folder.file("home").getFullPathName().toStdString());
    ASSERT_TRUE(folder.file("home").createDirectory());
    controller = makeControllerWithSystemDevices();

    auto& core = Access::core(*controller);
    auto& impl = Access::controllerImpl(*controller);
    auto& engine = Access::engine(*controller);
    ASSERT_NE(openedSystemDevice(*controller), nullptr) << core.audioDeviceCoordinator.status().error;

    const auto padTrackId = core.session.getProject().groups().front().padTracks().front().id();
    const auto tone = folder.file("tone.wav");
    ASSERT_TRUE(nolk::test::GeneratedSampleFiles::writeSineWav(tone, 48000.0, 2, 9600));
    ASSERT_TRUE(core.session.replacePadSampleFromDroppedFile(padTrackId, tone, &engine, "Tone", true).ok);
    ASSERT_TRUE(nolk::test::dispatchPendingMessages());

    core.session.setActivePlaybackTarget(nolk::domain::PlaybackTarget::pattern());
    Access::metronomeSettings(impl).countIn = 0;
    Access::metronomeSettings(impl).type =
        nolk::desktop::DesktopMetronomeSettings::noMetronomeType; // only the pad sounds
    impl.handleTransportRecordOverride();
    impl.handleTransportPlayOverride();
    ASSERT_EQ(core.session.getTransportSnapshot(), 3);
    ASSERT_TRUE(nolk::test::dispatchMessagesUntil([&] { return engine.isSequencerTransportPlaying(); }, 120s));
    EXPECT_EQ(masterPeak(), 0.0f) << "nothing sounds before the first press";

    float loudest = 0.0f;
    for (int press = 0; press < 3; ++press)
    {
        nolk::ui::PadAuditionRequest hit;
        hit.padTrackId = padTrackId;
        impl.handlePadAuditionRequest(hit);
        // A quarter of a second apart in the device's own time: 48 ticks at 120 BPM.
        const auto from = engine.getSequencerPlayheadTick();
        ASSERT_TRUE(nolk::test::dispatchMessagesUntil(
            [&] {
                loudest = std::max(loudest, masterPeak());
                return engine.getSequencerPlayheadTick() >= from + 48;
            },
            120s));
        hit.gesture = nolk::ui::PadAuditionGesture::release;
        impl.handlePadAuditionRequest(hit);
    }
    impl.handleTransportStopOverride();
    EXPECT_GT(loudest, 0.0f) << "the presses were never heard";
    EXPECT_EQ(core.session.getTransportSnapshot(), 0);

    const auto saved = core.session.saveCurrentProjectAs("Hand Groove", &core.sessionSequencer);
    ASSERT_TRUE(saved.ok) << saved.message;
    const auto projectJson = core.session.getCurrentProjectLocation().getChildFile("project.json");
    ASSERT_TRUE(projectJson.existsAsFile());
    EXPECT_EQ(patternEventCount(juce::JSON::parse(projectJson), "PATTERN 1"), 3);

    controller.reset();
    EXPECT_TRUE(nolk::test::dispatchPendingMessages());
}

} // namespace
