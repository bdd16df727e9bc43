/*
 * Changes the song's tempo or time signature, each inside one undo gesture. Both handlers refuse a
 * stale generation first, then check their arguments, and open the gesture only when these are
 * good, so a bad call leaves no undo step. The change goes through the project session over a
 * short-lived sequencer view, and the answer is read back from the engine.
 */
#include "mcp/tools/McpTempoSignatureHandlers.h"

#include "audio/engine/PadAuditionEngine.h"
#include "mcp/DesktopMcpService.h"
#include "mcp/McpJson.h"
#include "mcp/McpResultFragments.h"
#include "mcp/McpToolArguments.h"
#include "mcp/ToolError.h"
#include "mcp/tools/McpHandlerReaders.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"
#include "sequencer/realtime/TimeSignature.h"

namespace nolk::mcp::handlers
{
using desktop::DesktopMcpService;

ToolHandler setTempo(DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) {
        service.requireFreshGeneration(arguments);
        const auto bpm = requireDouble(arguments, "bpm", 30.0, 320.0);

        return desktop::runInUndoGesture(service.beginProjectEdit("Change TEMPO"), [&] {
            auto& engine = service.audioEngine();
            runtime::EngineSessionSequencer sequencer(engine);
            // The session reports a refusal as false; throwing inside the gesture turns it into an
            // error that the gesture's own handling sees.
            if (! service.projectSession().setSequencerTempoBpm(sequencer, bpm))
                throw ToolError("Tempo change was rejected");

            // The tempo comes from the engine and not from the argument, so the caller learns the
            // value actually held.
            return json::object(
                { { "ok", true },
                  { "modelGeneration", static_cast<int>(service.projectSession().getModelGeneration()) },
                  { "tempoBpm", engine.getSequencerTempoBpm() } });
        });
    };
}

ToolHandler setSignature(DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) {
        service.requireFreshGeneration(arguments);
        const auto numerator = static_cast<int>(requireInt(arguments, "numerator", 1, 16));
        const auto denominator = static_cast<int>(requireInt(arguments, "denominator", 1, 16));
        // The two ranges are only a first sieve: 2/4 passes both, yet is not among the five
        // accepted signatures.
        if (! sequencer::isValidSignature(numerator, denominator))
            throw ToolError("signature must be 4/4, 3/4, 7/8, 5/4, or 6/8");

        auto& engine = service.audioEngine();
        // The old signature must be read before the edit; afterwards the engine would give the new
        // one, and the step name would show it twice.
        const auto stepName = "Change SIGNATURE "
                              + desktop::signatureText(engine.getSequencerSignatureNumerator(),
                                              engine.getSequencerSignatureDenominator())
                              + " to " + desktop::signatureText(numerator, denominator);

        return desktop::runInUndoGesture(service.beginProjectEdit(stepName), [&] {
            runtime::EngineSessionSequencer sequencer(engine);
            if (! service.projectSession().setSequencerSignature(sequencer, numerator, denominator))
                throw ToolError("Signature change was rejected");

            // Read after the change and used for both the separate numbers and the text, so the
            // fields of one answer agree.
            const auto newNumerator = engine.getSequencerSignatureNumerator();
            const auto newDenominator = engine.getSequencerSignatureDenominator();
            return json::object(
                { { "ok", true },
                  { "modelGeneration", static_cast<int>(service.projectSession().getModelGeneration()) },
                  { "signatureNumerator", newNumerator },
                  { "signatureDenominator", newDenominator },
                  { "signature", desktop::signatureText(newNumerator, newDenominator) } });
        });
    };
}

} // namespace nolk::mcp::handlers
