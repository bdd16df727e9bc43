#pragma once

#include "audio/samples/PreparedAudioAsset.h"
#include "runtime/TimelineAudioClipRenderResult.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace nolk::runtime
{

// An import whose long work leaves the message thread: the files (or the render that makes the
// one file) are decoded, converted and copied on a worker, with progress and a way to cancel;
// only the commit, which changes the project as one undo step, runs on the message thread.
// Built by the page that took the drop and run by the application's import worker.
struct BackgroundAudioImport
{
    // What the progress card names while the work runs: a file's name, "BOUNCE", ...
    juce::String label;
    // The files imported as they are.
    std::vector<juce::File> files;
    // Set instead of files: makes the one file to import (a clip's range, a bounce) on the
    // worker; its file is deleted once the import is over.
    std::function<TimelineAudioClipRenderResult()> render;
    // Message thread, once, and only when every file was made ready for the project that is
    // still open: puts them into the project. Gets the render's display name (empty without a
    // render) and returns what to tell the user, empty when the project took them.
    std::function<juce::String(std::vector<audio::PreparedAudioAsset> prepared, const juce::String& renderedName)>
        commit;
};

} // namespace nolk::runtime
