#pragma once

// A headless host whose project undo hooks are the controller's own (every hook call written
// down), with an effect plug-in list the test fills, and the checks the mixer, insert and
// automation handler tests share: a call's answer or refusal, and a refusal that must leave
// the project, its generation and the undo history as they were.
#include "McpControllerUndoHooks.h"
#include "ToolErrorMessage.h"
#include "domain/ExternalPluginInsertState.h"
#include "host/HeadlessMcpHost.h"
#include "mcp/DesktopMcpService.h"
#include "mcp/McpJson.h"
#include "mcp/McpResultFragments.h"
#include "mcp/ToolDefinition.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nolk::mcp::test
{

class McpMixerHandlerFixture : public ::testing::Test
{
protected:
    using Names = std::vector<juce::String>;

    // A refused call and the refusal it must give.
    struct Refusal
    {
        std::function<void()> call;
        std::string message;
    };

    static juce::var target(const char* kind) { return json::object({ { "kind", kind } }); }
    static juce::var groupTarget(int groupIndex)
    {
        return json::object({ { "kind", "group" }, { "groupIndex", groupIndex } });
    }
    static juce::var padTarget(int groupIndex, int padIndex)
    {
        return json::object({ { "kind", "pad" }, { "groupIndex", groupIndex }, { "padIndex", padIndex } });
    }
    static juce::var trackTarget(juce::int64 audioTrackId)
    {
        return json::object({ { "kind", "audio_track" }, { "audioTrackId", audioTrackId } });
    }

    int generation() { return static_cast<int>(host.session().getModelGeneration()); }
    Names undoNames() { return hooks->undoService.visibleUndoNames(); }

    std::uint64_t addAudioTrack()
    {
        std::uint64_t id = 0;
        EXPECT_TRUE(host.session().createAudioTrackForSongTimeline(host.sequencer(), id,
                                                                   domain::AudioTrackChannelMode::stereo));
        return id;
    }

    // What a refusal must leave as it was: the project, its chains and send returns.
    std::string projectSnapshot()
    {
        auto text = json::toOneLineText(host.service().projectStateResult());
        for (const auto& chainTarget : { target("master"), target("send_a"), groupTarget(1), groupTarget(2) })
            text += json::toOneLineText(host.service().insertChainResult(
                host.service().requireMixerTarget(json::object({ { "target", chainTarget } }))));
        for (const int send : { 0, 1 })
            text += json::toOneLineText(desktop::mixVar(host.session().sendMixState(send)));
        return text.toStdString();
    }

    // Each refusal gives its message, and none of them changes the project, the generation or
    // the undo history. `hookCalls` are the gesture hook calls they may make between them
    // (none when every one is refused before its gesture).
    void expectRefusalsChangeNothing(const std::vector<Refusal>& refusals,
                                     const std::vector<std::string>& hookCalls = {})
    {
        const auto stateBefore = projectSnapshot();
        const auto generationBefore = generation();
        const auto undoBefore = undoNames();
        hooks->calls.clear();

        for (const auto& refusal : refusals)
            EXPECT_EQ(messageOf(refusal.call), refusal.message);

        EXPECT_EQ(generation(), generationBefore);
        EXPECT_EQ(undoNames(), undoBefore);
        EXPECT_EQ(projectSnapshot(), stateBefore);
        EXPECT_EQ(hooks->calls, hookCalls);
    }

    // The undo history records only on the message thread, so this thread becomes it first.
    juce::MessageManager* messageManager = juce::MessageManager::getInstance();
    std::unique_ptr<McpControllerUndoHooks> hooks;
    std::optional<std::vector<domain::ExternalPluginInsertState>> effectPlugins;
    HeadlessMcpHost host { {}, [this](auto& callbacks) {
                              McpControllerUndoHooks::install(callbacks, hooks);
                              callbacks.effectPlugins = [this] {
                                  return effectPlugins.value_or(std::vector<domain::ExternalPluginInsertState> {});
                              };
                          } };

    void SetUp() override { hooks = std::make_unique<McpControllerUndoHooks>(host.session(), host.sequencer()); }
};

} // namespace nolk::mcp::test
