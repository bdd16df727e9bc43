// Reads of the project state reuse the parts whose sources did not change since the last read:
// each read's text is the result as the writer writes it whole, a part is built again after
// every change to what it shows, and a part nothing changed keeps its value and its text.
#include "host/HeadlessMcpHost.h"
#include "host/McpProjectScenario.h"
#include "mcp/DesktopMcpServiceCallbacks.h"
#include "mcp/McpJson.h"
#include "mcp/McpProjectStateParts.h"
#include "mcp/McpProjectStateResult.h"
#include "mcp/McpWrittenJson.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "tests/support/ScopedConfigFolder.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <string>

namespace nolk::mcp::test
{
namespace
{
class McpProjectStateReuseTest : public ::testing::Test
{
public:
    // The builder returns an empty string on success and otherwise a text that the failed
    // assertion prints. A fatal failure here keeps the test body from running.
    void SetUp() override { ASSERT_EQ(buildMcpFixtureProject(host), ""); }

    runtime::ProjectSession& session() { return host.session(); }

    // A read with `parts`, whose pieces must be the text of the result written whole.
    juce::var read(desktop::McpProjectStateParts& parts)
    {
        const auto state = desktop::projectStateResult(session(), host.audioEngine(), callbacks, {}, parts);
        // This function returns a value, so the fatal ASSERT macros can't be used in it. The null
        // check is therefore made twice, once to report and once to guard the dereference.
        const auto* written = writtenObjectOf(state);
        EXPECT_NE(written, nullptr);
        if (written != nullptr)
        {
            // The pieces are checked in two forms: joined as plain JSON, and joined as they stand
            // inside a JSON string, with the escaping that needs.
            const auto whole = json::oneLineJson(state);
            EXPECT_EQ(joinedText(written->textPieces()), whole);
            EXPECT_EQ(joinedText(written->textInStringPieces()), textInJsonString(whole));
        }
        return state;
    }

    // Members are built in this order and destroyed in reverse, so the message manager and the
    // config folder are in place before the host is built, and the folder outlives the host.
    juce::MessageManager* messageManager = juce::MessageManager::getInstance();
    nolk::test::ScopedConfigFolder config;
    HeadlessMcpHost host;
    desktop::DesktopMcpServiceCallbacks callbacks;
};

TEST_F(McpProjectStateReuseTest, EachChangeBuildsAgainThePartsThatShowItAndKeepsThoseItDoesNotReach)
{
    struct Case
    {
        // An edit returns whether it took effect. A part in neither list is simply not checked for
        // that case.
        const char* name;
        std::function<bool(McpProjectStateReuseTest&)> edit;
        std::vector<const char*> builtAgain;
        std::vector<const char*> kept;
    };
    const Case cases[] = {
        { "tempo",
          [](auto& t) { return t.session().setSequencerTempoBpm(t.host.sequencer(), 133.0); },
          {},
          { "groups", "patterns", "sequences", "audioTracks" } },
        { "pad name",
          [](auto& t) { return t.session().renamePadTrack(domain::PadTrackId(domain::GroupId { 1 }, 1), "Kick 2"); },
          { "groups" },
          { "patterns", "sequences", "timelineItems", "audioTracks", "audioClips" } },
        { "pad mute group in place",
          [](auto& t) {
              // This edit goes through the mutable pad itself and not through a session call such
              // as renamePadTrack, so the change must be noticed without the session's setter. The
              // setter's result isn't used, hence the fixed true.
              t.session().findMutablePadTrack(domain::PadTrackId(domain::GroupId { 1 }, 1))->setMuteGroup(7);
              return true;
          },
          { "groups" },
          { "patterns", "audioTracks" } },
        { "track name",
          [](auto& t) {
              t.session().findMutableAudioTrack(t.session().getProject().audioTracks()[0].id())->setName("BASS");
              return true;
          },
          { "audioTracks" },
          { "groups", "patterns", "timelineItems" } },
        { "pattern",
          [](auto& t) {
              std::uint64_t pattern = 0;
              return t.session().createSequencerPattern(t.host.sequencer(), "Bridge", pattern);
          },
          { "patterns" },
          { "groups", "audioTracks", "timelineItems" } },
        { "audio clip moved",
          [](auto& t) {
              // Moving one clip shows in two parts, the timeline items and the audio clips, so
              // both must be built again.
              auto& arrangement = t.host.sequencer().sequencerArrangement();
              return arrangement.moveAudioClip(arrangement.getAudioClipAt(0)->audioClipId, 1536);
          },
          { "timelineItems", "audioClips" },
          { "groups", "patterns", "sequences", "audioTracks" } },
    };

    for (const auto& edit : cases)
    {
        SCOPED_TRACE(edit.name);
        // Each case starts with empty parts, while the project is shared and keeps the edits of
        // earlier cases. The first read fills the parts and the second may reuse them.
        desktop::McpProjectStateParts parts;
        const auto before = read(parts);
        ASSERT_TRUE(edit.edit(*this));
        const auto after = read(parts);

        // Empty parts have nothing to reuse, so this read builds everything from the current
        // project and serves as the reference for the reused one.
        desktop::McpProjectStateParts fresh;
        EXPECT_EQ(json::oneLineJson(after), json::oneLineJson(read(fresh))) << "no part is stale";
        // The pointers tell whether the array is the same object, not whether its contents match.
        // Because before is still alive, its arrays can't be freed and their addresses taken by
        // new ones.
        for (const auto* part : edit.builtAgain)
            EXPECT_NE(after[part].getArray(), before[part].getArray()) << part;
        for (const auto* part : edit.kept)
            EXPECT_EQ(after[part].getArray(), before[part].getArray()) << part;
    }
}

TEST_F(McpProjectStateReuseTest, AMemberSetOtherwiseIsWrittenWholeFromTheMembers)
{
    desktop::McpProjectStateParts parts;
    auto state = read(parts);
    // The property is set behind the back of the written text, which would now lack it. The object
    // must stop counting as written, and the text then comes from the members, with the new one
    // last.
    state.getDynamicObject()->setProperty("extra", 1);
    EXPECT_EQ(writtenObjectOf(state), nullptr);
    EXPECT_TRUE(json::toOneLineText(state).endsWith(", \"extra\": 1}"));
}

} // namespace
} // namespace nolk::mcp::test
