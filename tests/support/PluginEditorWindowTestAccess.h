#pragma once

#include "desktop/pluginhost/PluginEditorWindowContent.h"

namespace nolk::desktop
{

// Tests' view of a plug-in window's content: its key listener on the plug-in's editor, its
// corner grip and its native-drag flag. Message thread only.
class PluginEditorWindowTestAccess
{
public:
    using Content = PluginEditorWindow::Content;

    // A key pressed in the plug-in's editor, as the editor's key listeners receive it.
    static bool editorKeyPressed(Content& content, const juce::KeyPress& key)
    {
        return static_cast<juce::KeyListener&>(content).keyPressed(key, content.getEditor());
    }
    static juce::Component& resizeHandle(Content& content) { return content.resizeHandle; }
    static bool nativeDragActive(const Content& content) { return content.nativeDragActive; }
};

} // namespace nolk::desktop
