/*
 * Fills a tool registry with small tools that read or change a project through its session,
 * sequencer and service. Each entry holds a name, title, description, argument schema, read-only
 * flag and handler. Handlers refer to the session and sequencer by reference, so both must outlive
 * the registry, while the service is fetched anew on each call. A refusal leaves a handler as a
 * ToolError, and a success is a JSON object that starts with "ok" and the model generation.
 */
#include "McpTestTools.h"

#include "domain/PadTrackModel.h"
#include "mcp/DesktopMcpService.h"
#include "mcp/McpJson.h"
#include "mcp/McpToolArguments.h"
#include "mcp/ToolError.h"
#include "runtime/ProjectSession.h"
#include "runtime/SessionSequencerEngine.h"
#include "sequencer/SequencerPatternEngine.h"

namespace nolk::mcp::test
{
namespace
{
// Only types are described and no property is marked as required, so the handlers check for
// missing arguments themselves.
juce::var objectSchema(juce::var properties = json::object({}))
{
    return json::object({ { "type", "object" }, { "properties", properties } });
}

juce::var describeProject(const runtime::ProjectSession& session, runtime::SessionSequencerEngine& sequencer)
{
    juce::Array<juce::var> pads;

    // Pads are listed group by group, in the order the project holds them. Their ids go out as
    // strings, unlike the pattern ids, which are 64-bit integers.
    for (const auto& group : session.getProject().groups())
        for (const auto& pad : group.padTracks())
            pads.add(json::object({ { "padTrackId", juce::String(pad.id().value()) },
                                    { "name", juce::String(pad.name()) } }));

    juce::Array<juce::var> patterns;
    const auto& patternEngine = sequencer.sequencerPatternEngine();

    // The engine gives ids by position and patterns by id, hence the two steps. An id without a
    // pattern is left out of the list, so the null pointer is not followed.
    for (int index = 0; index < patternEngine.getPatternCount(); ++index)
        if (const auto* pattern = patternEngine.findPattern(patternEngine.getPatternIdAt(index)))
            patterns.add(json::object({ { "patternId", static_cast<juce::int64>(pattern->patternId) },
                                        { "name", pattern->name } }));

    return json::object({ { "ok", true },
                          { "modelGeneration", static_cast<int>(session.getModelGeneration()) },
                          { "pads", juce::var(std::move(pads)) },
                          { "patterns", juce::var(std::move(patterns)) } });
}

juce::var padIndicesSchema(std::initializer_list<std::pair<juce::Identifier, juce::var>> more = {})
{
    auto properties = json::object({ { "groupIndex", json::object({ { "type", "integer" } }) },
                                     { "padIndex", json::object({ { "type", "integer" } }) } });
    // A juce::var shares its object by reference count, so setting a property through the pointer
    // changes `properties` itself. An entry in `more` named like one of the two indices would
    // replace it.
    for (const auto& [name, schema] : more)
        properties.getDynamicObject()->setProperty(name, schema);
    return objectSchema(properties);
}

void registerServiceCoreTools(ToolRegistry& registry, runtime::ProjectSession& session,
                              runtime::SessionSequencerEngine& sequencer,
                              std::function<desktop::DesktopMcpService&()> service)
{
    // The lambda keeps its own copy of `service`, since the parameter is gone by the time the tool
    // is called. Calling it only inside the handler lets the tools register before the service
    // exists.
    registry.push_back({ "test_get_job_status", "Job status", "The state of an async job.",
                         objectSchema(json::object({ { "jobId", json::object({ { "type", "string" } }) } })), true,
                         [service](const juce::var& arguments) {
                             return service().asyncJobResult(requireString(arguments, "jobId"));
                         } });

    registry.push_back({ "test_get_pad", "Get pad", "One pad with its label.", padIndicesSchema(), true,
                         [service, &session](const juce::var& arguments) {
                             // Both indices start at 1, not 0: groups are bounded by 1 and 8, pads
                             // by 1 and 16.
                             const auto group = requireInt(arguments, "groupIndex", 1, 8);
                             const auto padIndex = requireInt(arguments, "padIndex", 1, 16);
                             const auto& pad = service().requirePad(group, padIndex);
                             return json::object(
                                 { { "ok", true },
                                   { "modelGeneration", static_cast<int>(session.getModelGeneration()) },
                                   { "padTrackId", juce::String(pad.id().value()) },
                                   { "label", padLabel(group, padIndex) },
                                   { "name", juce::String(pad.name()) } });
                         } });

    registry.push_back(
        { "test_rename_pad", "Rename pad", "Names a pad, as one undo step.",
          padIndicesSchema({ { "name", json::object({ { "type", "string" } }) },
                             { "expectedGeneration", json::object({ { "type", "integer" } }) },
                             { "failAfterChange", json::object({ { "type", "boolean" } }) } }),
          false, [service, &session, &sequencer](const juce::var& arguments) {
              // The generation is checked before anything else, so a call based on an outdated
              // project is refused before any change begins.
              service().requireFreshGeneration(arguments);
              const auto group = requireInt(arguments, "groupIndex", 1, 8);
              const auto padIndex = requireInt(arguments, "padIndex", 1, 16);
              const auto name = requireString(arguments, "name");
              // The id is copied and the pad reference dropped, so nothing below depends on that
              // reference staying valid through the rename.
              const auto id = service().requirePad(group, padIndex).id();
              // A missing "failAfterChange" reads as false, which gives the plain rename.
              const bool failAfterChange = arguments.getProperty("failAfterChange", false).equals(true);

              // All changes happen inside the lambda, so the gesture covers them as one step. Its
              // captures are references to locals, which is enough because the reply below needs
              // the work finished already.
              desktop::runInProjectUndoGesture(service().getCallbacks(), "RENAME " + padLabel(group, padIndex), [&] {
                  session.renamePadTrack(id, name);

                  if (failAfterChange)
                  {
                      // The tempo is a second piece of state beside the pad's name: from 120 it
                      // goes to 127, so a rollback that restored only the name would show. The
                      // throw has to come from inside the lambda for the gesture to see the
                      // failure.
                      session.setSequencerTempoBpm(sequencer, sequencer.getSequencerTempoBpm() + 7.0);
                      throw ToolError("Rename failed after the change");
                  }
              });

              // The name is read back from the session by id, so the reply shows what the project
              // now holds and not merely the argument.
              return json::object({ { "ok", true },
                                    { "modelGeneration", static_cast<int>(session.getModelGeneration()) },
                                    { "name", juce::String(session.findPadTrack(id)->name()) } });
          } });
}
} // namespace

void registerMcpTestTools(ToolRegistry& registry, runtime::ProjectSession& session,
                          runtime::SessionSequencerEngine& sequencer,
                          std::function<desktop::DesktopMcpService&()> service)
{
    // This handler ignores its arguments and builds the lists on each call, so it reflects the
    // project as it is at that moment.
    registry.push_back({ "test_describe_project", "Describe project", "Lists every pad and pattern.", objectSchema(),
                         true, [&session, &sequencer](const juce::var&) { return describeProject(session, sequencer); } });

    // The arguments are nested under their own key, so an argument named "ok" cannot overwrite the
    // reply's own field.
    registry.push_back({ "test_echo", "Echo", "Returns its arguments.", objectSchema(), true,
                         [&session](const juce::var& arguments) {
                             return json::object({ { "ok", true },
                                                   { "modelGeneration", static_cast<int>(session.getModelGeneration()) },
                                                   { "arguments", arguments } });
                         } });

    // The return type is spelled out because a body that only throws would deduce void, which does
    // not fit a handler returning juce::var.
    registry.push_back({ "test_missing_job", "Missing job", "Asks for a job that does not exist.", objectSchema(), true,
                         [](const juce::var&) -> juce::var { throw ToolError("Unknown jobId"); } });

    registry.push_back(
        { "test_set_tempo", "Set tempo", "Sets the tempo in beats per minute.",
          objectSchema(json::object({ { "bpm", json::object({ { "type", "number" } }) } })), false,
          [&session, &sequencer](const juce::var& arguments) {
              // A juce::var converts to double from nearly anything: a missing value would become
              // 0 and the string "120" would become 120. Checking the type first refuses both, and
              // booleans too.
              const auto bpm = arguments.getProperty("bpm", {});

              if (! bpm.isDouble() && ! bpm.isInt() && ! bpm.isInt64())
                  throw ToolError("bpm must be a number");

              // The reply asks the sequencer for its tempo afterwards, so it reports the value in
              // effect, not the one requested.
              session.setSequencerTempoBpm(sequencer, static_cast<double>(bpm));
              return json::object({ { "ok", true },
                                    { "modelGeneration", static_cast<int>(session.getModelGeneration()) },
                                    { "tempoBpm", sequencer.getSequencerTempoBpm() } });
          } });

    // Coming last keeps the documented order of the tools, and as the final use of `service` it
    // can be moved.
    registerServiceCoreTools(registry, session, sequencer, std::move(service));
}

} // namespace nolk::mcp::test
