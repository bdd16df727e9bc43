#pragma once

#include "domain/ExternalPluginInsertState.h"

#include <juce_core/juce_core.h>

namespace nolk::desktop
{

// One row of the BROWSER page's list: the ".." row, a folder, an audio file or an instrument
// plug-in. Rows other than instruments keep a default plug-in state.
struct BrowserEntry
{
    juce::File file;
    domain::ExternalPluginInsertState plugin;
    bool isParent = false;
    bool isInstrument = false;

    bool isFolderRow() const { return isParent || (!isInstrument && file.isDirectory()); }
    bool isAudioRow() const { return !isParent && !isInstrument && !file.isDirectory(); }
};

} // namespace nolk::desktop
