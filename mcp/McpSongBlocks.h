#pragma once

// Places a pattern (as pattern clips) or a sequence (as sequence blocks) on the song timeline
// from an agent's arguments, optionally repeated end to end, as one project undo step. Checks
// that need nothing of the timeline come before the gesture opens and change nothing; a
// failure after it restores the project through the gesture.
#include <juce_core/juce_core.h>

namespace nolk::audio
{
class PadAuditionEngine;
}

namespace nolk::runtime
{
class ProjectSession;
}

namespace nolk::desktop
{
struct DesktopMcpServiceCallbacks;

struct McpSongBlockSources
{
    runtime::ProjectSession& session;
    audio::PadAuditionEngine& engine;
    const DesktopMcpServiceCallbacks& callbacks;
};

// Both answer the song arrangement result naming what they created first; both throw ToolError.
juce::var addSongPatternBlockFromArgs(const McpSongBlockSources& sources, const juce::var& arguments);
juce::var addSongSequenceBlockFromArgs(const McpSongBlockSources& sources, const juce::var& arguments);

// Plays the song from now on and hands the audio thread the edited arrangement.
void refreshSongPlaybackAfterMcpTimelineEdit(runtime::ProjectSession& session, audio::PadAuditionEngine& engine);

} // namespace nolk::desktop
