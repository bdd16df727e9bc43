#pragma once

#include "desktop/pluginhost/ExternalPluginLoadResult.h"
#include "domain/ExternalPluginInsertState.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>

namespace nolk::runtime
{
class ProjectSession;
}

namespace nolk::desktop
{

class DesktopPluginEditorWindows;
class DesktopProjectUndoGesture;

// An instrument track's instrument: chosen in the instrument chooser, taken from the
// instruments the project already plays, or opened in its own editor window. Each load is one
// undo step; a refused one records nothing. Message thread only.
class DesktopInstrumentTrackCommands
{
public:
    struct Ports
    {
        runtime::ProjectSession& session;
        DesktopProjectUndoGesture& projectGesture;
        // The host keeps only the plug-ins the project still uses.
        std::function<void()> retainUsedPluginInserts;
        // The routing handed to the engine at once, a pending publication dropped.
        std::function<void()> publishRoutingNow;
        // Null: no editor window can be opened.
        std::function<DesktopPluginEditorWindows*()> editorWindows;
        std::function<bool()> togglePlayback;
        // The instrument chooser for the track, with its title.
        std::function<void(std::uint64_t trackId, const juce::String& title)> openChooser;
        // The problem overlay's "Instrument plugin failed" with this text.
        std::function<void(const juce::String& message)> showInstrumentPluginError;
    };

    explicit DesktopInstrumentTrackCommands(Ports ports);

    // "MIDI TRACK " + the upper-cased name, or + the id without a track.
    juce::String instrumentTrackUndoTargetLabel(std::uint64_t trackId) const;

    bool assignInstrumentPluginToInstrumentTrackWithUndo(std::uint64_t trackId,
                                                         domain::ExternalPluginInsertState state);
    void assignInstrumentPluginToInstrumentTrackAndOpenEditor(std::uint64_t trackId,
                                                              const domain::ExternalPluginInsertState& state);
    // One of the project's instruments, by its shared instance id (else identifier, else file).
    bool assignSharedInstrumentToInstrumentTrackWithUndo(std::uint64_t trackId, const std::string& sharedId);
    void openInstrumentTrackPluginChooser(std::uint64_t trackId);
    // The chooser for a track without an instrument (true); else the load's ok flag.
    bool openInstrumentTrackEditor(std::uint64_t trackId);

    static constexpr const char* chooserTitle = "SELECT INSTRUMENT";
    static constexpr const char* couldNotAssign = "Instrument plugin could not be assigned.";

private:
    bool isInstrumentTrack(std::uint64_t trackId) const;

    Ports ports;
};

} // namespace nolk::desktop
