#pragma once

#include "desktop/shell/DesktopMainMenuTable.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace nolk::desktop
{

class DesktopUpdater;

// The main window's File, Edit, View and Help menus. Items ask the controller
// whether they are enabled each time a menu is built and call it when chosen.
// Their shortcuts run through key mappings that the window listens to: the one
// path by which a shortcut reaches an item, and only an enabled one.
class DesktopMainMenuModel final : public juce::MenuBarModel, private juce::ApplicationCommandTarget
{
public:
    // What the application itself answers: quitting, its updater (which may be
    // missing) and opening a user guide that ships with it.
    struct ApplicationHooks
    {
        std::function<void()> quit;
        std::function<DesktopUpdater*()> updater;
        std::function<void(const juce::File& guide)> openUserGuide;
    };

    DesktopMainMenuModel(DesktopMainMenuTarget& controller, ApplicationHooks hooks);
    ~DesktopMainMenuModel() override;

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex(int topLevelMenuIndex, const juce::String& menuName) override;
    void menuItemSelected(int menuItemID, int topLevelMenuIndex) override;

    // What the menus show may have changed: the shortcuts are read again and the
    // menu bar rebuilds its menus.
    void menuStateChanged();

    // Runs the shortcut of an enabled item; the window adds it as a key listener.
    juce::KeyListener& shortcutKeys();

    // The guide of a Help item: an HTML page installed beside the executable.
    static juce::File userGuideFile(int itemId);

private:
    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    void getAllCommands(juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo(juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform(const InvocationInfo& info) override;

    juce::PopupMenu buildMenu(int topLevelMenuIndex);
    void addEntry(juce::PopupMenu& menu, const DesktopMainMenuEntry& entry);
    void addItemWithShortcut(juce::PopupMenu& menu, int itemId, const juce::String& text, bool enabled,
                             const juce::String& shortcutText);
    void registerShortcut(int itemId, const juce::String& text, const juce::String& shortcutText);
    void registerAllShortcuts();
    juce::String shortcutTextFor(const DesktopMainMenuEntry& entry) const;

    bool isEnabled(const DesktopMainMenuEntry& entry) const;
    bool recentProjectsEnabled(bool anyRecentProject) const;
    void run(const DesktopMainMenuEntry& entry);

    DesktopMainMenuTarget& controller;
    ApplicationHooks hooks;
    juce::ApplicationCommandManager commandManager;
    // The command manager's key mappings, reached with each key press taken by its key.
    struct ShortcutKeysByKey final : juce::KeyListener
    {
        explicit ShortcutKeysByKey(juce::ApplicationCommandManager& manager) : commands(manager) {}
        bool keyPressed(const juce::KeyPress& key, juce::Component* origin) override;
        bool keyStateChanged(bool isKeyDown, juce::Component* origin) override;
        juce::ApplicationCommandManager& commands;
    };
    ShortcutKeysByKey shortcutKeysByKey { commandManager };
    // The projects of "Load Recent" as last shown: a choice loads the file it
    // was shown with, even when the controller's list has changed since.
    std::vector<juce::File> shownRecentProjects;
};

} // namespace nolk::desktop
