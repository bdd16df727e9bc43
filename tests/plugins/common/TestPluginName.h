// Included ahead of every source of a test plug-in, the framework's own included. The plug-in
// takes its name from its bundle's name when it loads, so that a renamed copy of the bundle is a
// plug-in of its own; this makes the framework's VST3 factory report that name too.
#pragma once

#ifdef __cplusplus
const char* nolkTestPluginName() noexcept;

#undef JucePlugin_Name
#define JucePlugin_Name ::nolkTestPluginName()
#endif
