#pragma once

#include "domain/ExternalPluginInsertState.h"
#include "domain/PadTrackId.h"
#include "runtime/BackgroundAudioImport.h"
#include "runtime/PadSampleReplacementResult.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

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

class DesktopFileChooserSlot;
class DesktopPluginEditorWindows;
class DesktopProjectUndoGesture;

// Puts content on pads: an audio file from the file dialog, an undoable sample replacement and
// an instrument plug-in as one undo step; and opens a pad's instrument editor, or the
// instrument chooser for a pad without an instrument. Message thread only.
class DesktopPadContentLoading
{
public:
    struct Ports
    {
        runtime::ProjectSession& session;
        DesktopProjectUndoGesture& projectGesture;
        // May be null: the sample is then not prepared for playing at once.
        std::function<audio::PadAuditionEngine*()> engine;
        // The file types the importer reads ("*.wav;*.aif;...").
        std::function<juce::String()> audioFilePatterns;
        // The controller's chooser; the audio file dialog starts where it was last used.
        DesktopFileChooserSlot& chooser;
        std::function<void(const domain::PadTrackId&)> publishPad;
        std::function<void(const juce::String&)> showImportError;
        std::function<void(const juce::String& caption, const juce::String& heading, const juce::String& text)>
            showProblemOverlay;
        // Opens the instrument chooser titled `title` for the pad.
        std::function<void(const domain::PadTrackId&, const juce::String& title)> openInstrumentChooser;
        // Null: no editor window can be opened.
        std::function<DesktopPluginEditorWindows*()> editorWindows;
        // The transport's play toggle, for the space bar in an editor window.
        std::function<bool()> togglePlayback;
        // Runs a chosen file's import on the import worker; empty: the import runs at once.
        std::function<bool(runtime::BackgroundAudioImport)> startAudioImport;
    };

    explicit DesktopPadContentLoading(Ports ports);
    ~DesktopPadContentLoading();

    void beginBrowseForPad(const domain::PadTrackId& padTrackId);
    void launchFileChooser(const domain::PadTrackId& padTrackId);
    void importFileForPad(const domain::PadTrackId& padTrackId, const juce::File& file);
    runtime::PadSampleReplacementResult replacePadSampleWithUndo(const domain::PadTrackId& padTrackId,
                                                                 const juce::File& file,
                                                                 const juce::String& displayName);
    // The same with a file an import made ready.
    runtime::PadSampleReplacementResult replacePadSampleFromPreparedWithUndo(const domain::PadTrackId& padTrackId,
                                                                             const audio::PreparedAudioAsset& prepared,
                                                                             const juce::String& displayName);
    bool assignInstrumentPluginToPadWithUndo(const domain::PadTrackId& padTrackId,
                                             domain::ExternalPluginInsertState state);
    bool openPadInstrumentEditor(const domain::PadTrackId& padTrackId);
    void openInstrumentPluginChooser(const domain::PadTrackId& padTrackId);
    void showInstrumentPluginError(const juce::String& message);

    // "pad-instrument:" + the instrument's shared instance id, or the pad id without one.
    static std::string instrumentSlotKey(const domain::PadTrackId& padTrackId,
                                         const domain::ExternalPluginInsertState& state);

private:
    Ports ports;
};

} // namespace nolk::desktop
