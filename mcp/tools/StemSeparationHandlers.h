#pragma once

// The handlers of the stem separation tools that the catalogue binds by type: one type under the
// tool and its compatibility alias, so that both names always run the same body, and one of its
// own for the argument-less cancel.
#include <juce_core/juce_core.h>

namespace nolk::desktop
{
class DesktopMcpService;
}

namespace nolk::mcp
{

// Bound under "nolk_separate_timeline_stem" and "nolk_request_stem_separation"; it never learns
// which name the call used.
struct SeparateTimelineStemHandler
{
    desktop::DesktopMcpService* service;

    juce::var operator()(const juce::var& arguments) const;
};

// "nolk_cancel_stem_separation": ignores its arguments and cancels the current job.
struct CancelStemSeparationHandler
{
    desktop::DesktopMcpService* service;

    juce::var operator()(const juce::var& arguments) const;
};

} // namespace nolk::mcp
