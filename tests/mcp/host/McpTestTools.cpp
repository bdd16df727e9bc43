#include "McpTestTools.h"

#include "mcp/McpJson.h"
#include "mcp/ToolError.h"
#include "runtime/ProjectSession.h"
#include "runtime/SessionSequencerEngine.h"
#include "sequencer/SequencerPatternEngine.h"

namespace nolk::mcp::test
{
namespace
{
juce::var objectSchema(juce::var properties = json::object({}))
{
    return json::object({ { "type", "object" }, { "properties", properties } });
}

juce::var describeProject(const runtime::ProjectSession& session, runtime::SessionSequencerEngine& sequencer)
{
    juce::Array<juce::var> pads;

    for (const auto& group : session.getProject().groups())
        for (const auto& pad : group.padTracks())
            pads.add(json::object({ { "padTrackId", juce::String(pad.id().value()) },
                                    { "name", juce::String(pad.name()) } }));

    juce::Array<juce::var> patterns;
    const auto& patternEngine = sequencer.sequencerPatternEngine();

    for (int index = 0; index < patternEngine.getPatternCount(); ++index)
        if (const auto* pattern = patternEngine.findPattern(patternEngine.getPatternIdAt(index)))
            patterns.add(json::object({ { "patternId", static_cast<juce::int64>(pattern->patternId) },
                                        { "name", pattern->name } }));

    return json::object({ { "ok", true },
                          { "modelGeneration", static_cast<int>(session.getModelGeneration()) },
                          { "pads", juce::var(std::move(pads)) },
                          { "patterns", juce::var(std::move(patterns)) } });
}
} // namespace

void registerMcpTestTools(ToolRegistry& registry, runtime::ProjectSession& session,
                          runtime::SessionSequencerEngine& sequencer)
{
    registry.push_back({ "test_describe_project", "Describe project", "Lists every pad and pattern.", objectSchema(),
                         true, [&session, &sequencer](const juce::var&) { return describeProject(session, sequencer); } });

    registry.push_back({ "test_echo", "Echo", "Returns its arguments.", objectSchema(), true,
                         [&session](const juce::var& arguments) {
                             return json::object({ { "ok", true },
                                                   { "modelGeneration", static_cast<int>(session.getModelGeneration()) },
                                                   { "arguments", arguments } });
                         } });

    registry.push_back({ "test_missing_job", "Missing job", "Asks for a job that does not exist.", objectSchema(), true,
                         [](const juce::var&) -> juce::var { throw ToolError("Unknown jobId"); } });

    registry.push_back(
        { "test_set_tempo", "Set tempo", "Sets the tempo in beats per minute.",
          objectSchema(json::object({ { "bpm", json::object({ { "type", "number" } }) } })), false,
          [&session, &sequencer](const juce::var& arguments) {
              const auto bpm = arguments.getProperty("bpm", {});

              if (! bpm.isDouble() && ! bpm.isInt() && ! bpm.isInt64())
                  throw ToolError("bpm must be a number");

              session.setSequencerTempoBpm(sequencer, static_cast<double>(bpm));
              return json::object({ { "ok", true },
                                    { "modelGeneration", static_cast<int>(session.getModelGeneration()) },
                                    { "tempoBpm", sequencer.getSequencerTempoBpm() } });
          } });
}

} // namespace nolk::mcp::test
