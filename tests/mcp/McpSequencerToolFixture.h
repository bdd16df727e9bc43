#pragma once

// A headless host whose undo hooks are the controller's own sequencer recorder and project
// gesture, with the handlers of the pattern, sequence, event, step and timeline item tools, and
// what their tests compare before and after a call.
#include "McpControllerSequencerUndoHooks.h"
#include "ToolErrorMessage.h"
#include "audio/engine/PadAuditionEngine.h"
#include "host/HeadlessMcpHost.h"
#include "mcp/ToolDefinition.h"
#include "mcp/ToolRegistry.h"
#include "mcp/tools/McpSequencerEditSources.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"
#include "sequencer/SequencerPatternEngine.h"
#include "tests/support/ScopedConfigFolder.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace nolk::mcp::test
{

struct McpSequencerToolFixture
{
    McpSequencerToolFixture()
    {
        hooks = std::make_unique<McpControllerSequencerUndoHooks>(host.session(), host.audioEngine(),
                                                                  host.sequencer());
    }

    runtime::ProjectSession& session() { return host.session(); }
    audio::PadAuditionEngine& engine() { return host.audioEngine(); }
    sequencer::SequencerPatternEngine& patterns() { return engine().sequencerPatternEngine(); }
    McpSequencerEditSources sources() { return sequencerEditSources(host.service()); }

    // The service's own tool as an agent reaches it by name.
    const ToolHandler& tool(const juce::String& name) const
    {
        for (const auto& definition : *registry)
            if (definition.name == name)
                return definition.handler;
        throw std::runtime_error("no tool " + name.toStdString());
    }

    // A pattern of `groupIndex` (0-based) made as the session makes one, with `bars` bars.
    std::uint64_t makePattern(int groupIndex = 0, int bars = 2, const juce::String& name = "BEAT")
    {
        const auto id = patterns().createPattern(groupIndex, name);
        patterns().setPatternBars(id, bars);
        runtime::EngineSessionSequencer sequencer(engine());
        session().markSequencerStateDirty(sequencer, false);
        return id;
    }

    // A tool call by name with its arguments.
    struct Call
    {
        const char* tool;
        juce::var arguments;
    };

    // The sequencer state as the engine writes it; the project must keep the same text.
    void expectSequencerState(const std::string& state)
    {
        EXPECT_EQ(engine().saveSequencerStateJson(), state);
        EXPECT_EQ(session().getProject().sequencerStateJson(), state);
    }

    // Makes each call, each an edit of its own, and appends the state after it to `states`.
    void callEachAsAnEdit(const std::vector<Call>& calls, std::vector<std::string>& states)
    {
        for (const auto& call : calls)
        {
            SCOPED_TRACE(call.tool);
            ASSERT_EQ(messageOf([&] { tool(call.tool)(call.arguments); }), "no error");
            states.push_back(engine().saveSequencerStateJson());
            ASSERT_NE(states.back(), states[states.size() - 2]) << "each call is an edit";
            EXPECT_EQ(session().getProject().sequencerStateJson(), states.back());
        }
    }

    // Undoes the last `states.size() - 1` steps one by one, each giving back the state before
    // it, then redoes them, each giving back the state after it.
    void expectEachUndoAndRedoGivesBack(const std::vector<std::string>& states)
    {
        for (auto step = states.size() - 1; step > 0; --step)
        {
            SCOPED_TRACE("undo of call " + std::to_string(step));
            ASSERT_TRUE(hooks->undoService.undo());
            expectSequencerState(states[step - 1]);
        }
        for (std::size_t step = 1; step < states.size(); ++step)
        {
            SCOPED_TRACE("redo of call " + std::to_string(step));
            ASSERT_TRUE(hooks->undoService.redo());
            expectSequencerState(states[step]);
        }
    }

    // What a refused call must leave as it was.
    struct Unchanged
    {
        std::uint32_t generation;
        std::string sequencerState;
        std::vector<juce::String> undoNames;
    };

    Unchanged snapshot() { return { session().getModelGeneration(), engine().saveSequencerStateJson(), hooks->undoNames() }; }

    bool unchangedSince(const Unchanged& before)
    {
        return session().getModelGeneration() == before.generation
               && engine().saveSequencerStateJson() == before.sequencerState && hooks->undoNames() == before.undoNames
               && ! hooks->sequencerRecorder.isSequencerUndoGestureOpen()
               && ! hooks->projectGesture.isProjectGestureOpen();
    }

    juce::MessageManager* messageManager = juce::MessageManager::getInstance();
    nolk::test::ScopedConfigFolder config;
    std::unique_ptr<McpControllerSequencerUndoHooks> hooks;
    ToolRegistry* registry = nullptr;
    HeadlessMcpHost host { [this](ToolRegistry& tools) { registry = &tools; }, [this](auto& callbacks) { McpControllerSequencerUndoHooks::install(callbacks, hooks); } };
};

} // namespace nolk::mcp::test
