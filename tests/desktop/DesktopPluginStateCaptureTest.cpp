// The live plug-in states reach the model before a save: each state the host returns replaces
// the stored one, instruments keep which pad plays them and at which note, and a project
// without hosted plug-ins is not touched.
#include "desktop/controller/DesktopPluginStateCapture.h"

#include "tests/runtime/RecordingSessionListener.h"
#include "tests/runtime/SessionInTemporaryLibrary.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
using namespace nolk;
using runtime::test::padId;
using runtime::test::pluginState;

// The same number is written out as text in the host key "pad-instrument:instrument-track:17" of
// the last test, so the two have to change together.
constexpr std::uint64_t instrumentTrackId = 17;

// The default project gets one audio track of the instrument kind with a plug-in state of its own,
// so the capture finds an instrument outside the pads.
domain::ProjectModel projectWithInstrumentTrack()
{
    auto model = domain::createDefaultDesktopProject();
    model.addAudioTrack(domain::AudioTrackModel { instrumentTrackId, "Keys", {}, {}, {},
                                                  domain::AudioTrackChannelMode::stereo,
                                                  domain::AudioTrackKind::instrument, pluginState("keys"), {} });
    return model;
}

// The host: the live states it holds by key, and every key it was asked for.
struct ScriptedHost
{
    std::map<std::string, domain::ExternalPluginInsertState> live;
    std::vector<std::string> asked;

    // The returned function keeps a pointer to this host, so the host must outlive the capture
    // that holds it and must not be moved. The stored state passed as the second argument is
    // ignored: the answer depends on the key alone.
    desktop::DesktopPluginStateCapture::StateLookup lookup()
    {
        return [this](const std::string& key,
                      const domain::ExternalPluginInsertState&) -> std::optional<domain::ExternalPluginInsertState> {
            // The key is noted before the search, so a plug-in the host does not hold still counts
            // as asked for.
            asked.push_back(key);
            const auto found = live.find(key);
            // An empty optional stands for a plug-in that is not loaded.
            return found != live.end() ? std::optional(found->second) : std::nullopt;
        };
    }
};

// Member order matters here: the session comes from the library, the listener writes to the log
// and the capture asks the host, so each is declared after what it uses and destroyed before it.
class DesktopPluginStateCaptureTest : public ::testing::Test
{
protected:
    DesktopPluginStateCaptureTest() { session.addListener(listener); }
    ~DesktopPluginStateCaptureTest() override { session.removeListener(listener); }

    runtime::test::SessionInTemporaryLibrary library { projectWithInstrumentTrack() };
    runtime::ProjectSession& session = *library.session;
    std::vector<std::string> log;
    runtime::test::RecordingSessionListener listener { log };
    ScriptedHost host;
    desktop::DesktopPluginStateCapture capture { session, host.lookup() };
};

TEST_F(DesktopPluginStateCaptureTest, AProjectWithoutHostedPluginsIsNotEdited)
{
    // A second session is needed because the fixture's own project already holds an instrument
    // track.
    runtime::test::SessionInTemporaryLibrary plain;
    std::vector<std::string> plainLog;
    runtime::test::RecordingSessionListener plainListener { plainLog };
    plain.session->addListener(plainListener);
    desktop::DesktopPluginStateCapture(*plain.session, host.lookup()).captureExternalPluginStates();
    plain.session->removeListener(plainListener);
    // An empty list shows that the host was not even asked, so the missing edit does not merely
    // come from an unanswered lookup.
    EXPECT_TRUE(host.asked.empty());
    EXPECT_TRUE(plainLog.empty());
    EXPECT_FALSE(plain.session->isDirty());
}

TEST_F(DesktopPluginStateCaptureTest, PadsSharingOneInstanceAreBothRefreshedAndKeepTheirNotes)
{
    auto first = pluginState("synth", "shared-key");
    first.padNoteMidi = 48;
    // Both pads name the same shared instance and differ in their note alone, 48 against 72.
    auto second = first;
    second.padNoteMidi = 72;
    ASSERT_TRUE(session.assignInstrumentPluginToPad(padId(1, 1), first));
    ASSERT_TRUE(session.assignInstrumentPluginToPad(padId(2, 3), second));
    // The id is read back from the session because the host key below is built from what the
    // session stored, which need not be the "shared-key" passed in.
    const auto sharedId = session.findPadTrack(padId(1, 1))->instrumentPluginSource()->sharedInstanceId;
    ASSERT_FALSE(sharedId.empty());

    // The host's answer differs from the stored state in its shared id, its state text and its
    // note. The loop below lets the state text through and expects the id and the notes 48 and 72
    // to survive, not the 60 given here.
    auto live = pluginState("synth", "what the host calls it");
    live.stateBase64 = "edited in the editor";
    live.padNoteMidi = 60;
    host.live["pad-instrument:" + sharedId] = live;
    capture.captureExternalPluginStates();

    for (const auto& [pad, note] : { std::pair(padId(1, 1), 48), std::pair(padId(2, 3), 72) })
    {
        SCOPED_TRACE(pad.value());
        const auto* stored = session.findPadTrack(pad)->instrumentPluginSource();
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->stateBase64, "edited in the editor");
        EXPECT_EQ(stored->sharedInstanceId, sharedId);
        EXPECT_EQ(stored->padNoteMidi, note);
    }
}

TEST_F(DesktopPluginStateCaptureTest, InstrumentTrackInsertsAndUnloadedPluginsByTheirKeys)
{
    // An empty shared id is the condition for the track's key to be built from its track id, as in
    // the key used below.
    ASSERT_TRUE(session.findAudioTrack(instrumentTrackId)->instrumentPluginSource()->sharedInstanceId.empty());
    ASSERT_TRUE(session.assignInstrumentPluginToPad(padId(1, 2), pluginState("drums")));
    const auto storedPad = *session.findPadTrack(padId(1, 2))->instrumentPluginSource();
    // A pad's key uses the shared id if there is one and falls back to the pad id, so the test
    // holds whichever the session chose on assignment.
    const auto padKey = "pad-instrument:"
                        + (storedPad.sharedInstanceId.empty() ? padId(1, 2).value() : storedPad.sharedInstanceId);

    auto liveKeys = pluginState("keys");
    liveKeys.stateBase64 = "live keys";
    host.live["pad-instrument:instrument-track:17"] = liveKeys;
    capture.captureExternalPluginStates();

    EXPECT_EQ(session.findAudioTrack(instrumentTrackId)->instrumentPluginSource()->stateBase64, "live keys");
    // This proves the pad was looked up, so the unchanged state checked next comes from an empty
    // answer and not from a pad that was skipped.
    EXPECT_NE(std::find(host.asked.begin(), host.asked.end(), padKey), host.asked.end());
    EXPECT_EQ(*session.findPadTrack(padId(1, 2))->instrumentPluginSource(), storedPad)
        << "a plug-in that is not loaded keeps its stored state";
}
} // namespace
