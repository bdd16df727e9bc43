#pragma once

// The render thread's part of a render dialog's render: each file job rendered offline in
// order, written as WAV or MP3 into the output folder, with a progress report before and after
// each. Touches nothing of the live project: every job was made ready on the message thread.
#include "runtime/TimelineExportRenderResult.h"
#include "ui/render/SettingsRenderRequest.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace nolk::desktop
{

struct SettingsRenderExportResult
{
    bool ok = false;
    juce::File folder; // the folder to reveal after a success
    juce::String message;
    std::vector<juce::File> written; // the files a success wrote, in order
    // After a success: what the user should know of the files, such as a limited master.
    juce::String notice;
};

// The notice of a file whose master the output safety stage had to limit; empty for one it
// left alone.
juce::String renderLimitNotice(const runtime::TimelineExportRenderResult& rendered);

// One file ready to render: its offline render (prepared beforehand, run once) and its names.
struct PreparedSettingsRenderFile
{
    std::function<runtime::TimelineExportRenderResult()> render;
    juce::String fileStem;
    juce::String label;
};

using SettingsRenderProgress = std::function<void(int done, int total, const juce::String& text)>;
using SettingsRenderedFileWrite =
    std::function<bool(const juce::File& rendered, const juce::File& target, juce::String& message)>;

// The files in order, stopping at the first failure (files already written stay) or when the
// stop request says so between files. Each target is a new file of the output folder, which
// must lie in the reveal folder: "<stem>.<ext>", else "<stem>(2).<ext>" and so on, created
// exclusively so that no file is ever overwritten. The temporary renders are deleted.
SettingsRenderExportResult renderSettingsProjectFiles(const ui::SettingsRenderRequest& request,
                                                      const juce::File& revealFolder, const juce::File& outputFolder,
                                                      std::vector<PreparedSettingsRenderFile> files,
                                                      const SettingsRenderProgress& progress,
                                                      const std::function<bool()>& stopRequested,
                                                      const SettingsRenderedFileWrite& write);

// One file: render, pick the target, write, delete the temporary render.
SettingsRenderExportResult renderExportToDestination(PreparedSettingsRenderFile& file,
                                                     const ui::SettingsRenderRequest& request,
                                                     const juce::File& outputFolder,
                                                     const SettingsRenderedFileWrite& write);

} // namespace nolk::desktop
