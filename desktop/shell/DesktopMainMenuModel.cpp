/*
 * Builds the menu bar's menus from a table of entries and registers the entries that have a
 * shortcut as commands. A click comes in through menuItemSelected(), a key press through the
 * command manager's key mappings and perform(), and both end in run(). isEnabled() decides for
 * both routes, and also for how an item is shown. Building the recent projects submenu also
 * records the list shown, which a later click is matched against.
 */
#include "desktop/shell/DesktopMainMenuModel.h"

#include "desktop/settings/DesktopShortcutText.h"
#include "desktop/shell/DesktopMenuShortcut.h"
#include "desktop/shell/DesktopUpdater.h"

namespace nolk::desktop
{
namespace
{
using Kind = DesktopMainMenuEntry::Kind;

// A negative shortcutAction means that the entry has no configurable shortcut.
bool hasShortcut(const DesktopMainMenuEntry& entry)
{
    return entry.shortcutAction >= 0 || entry.fixedShortcut != nullptr;
}

// Registration and getAllCommands() both walk the table through this, so the commands registered
// and the commands reported are the same set.
template <typename Visit>
void forEachEntryWithShortcut(Visit&& visit)
{
    for (int menu = 0; menu < mainMenuCount; ++menu)
        for (const auto& entry : mainMenuEntries(menu))
            if (hasShortcut(entry))
                visit(entry);
}
} // namespace

DesktopMainMenuModel::DesktopMainMenuModel(DesktopMainMenuTarget& controllerToUse, ApplicationHooks hooksToUse)
    : controller(controllerToUse), hooks(std::move(hooksToUse))
{
    // Makes this object the one the manager asks for command details and calls to perform them.
    commandManager.setFirstCommandTarget(this);
    registerAllShortcuts();
}

DesktopMainMenuModel::~DesktopMainMenuModel()
{
    // Leaves the manager without a pointer to an object that is going away.
    commandManager.setFirstCommandTarget(nullptr);
}

juce::StringArray DesktopMainMenuModel::getMenuBarNames()
{
    // getMenuForIndex() compares against these names, so a renamed menu must be changed there too,
    // or it would fall through to the File menu.
    return { "File", "Edit", "View", "Help" };
}

juce::PopupMenu DesktopMainMenuModel::getMenuForIndex(int, const juce::String& menuName)
{
    // Built afresh each time it opens, so enabled states and shortcuts are current.
    if (menuName == "Edit")
        return buildMenu(1);
    if (menuName == "View")
        return buildMenu(2);
    if (menuName == "Help")
        return buildMenu(3);
    return buildMenu(0);
}

void DesktopMainMenuModel::menuItemSelected(int menuItemID, int)
{
    // Recent projects take the ids from firstRecentProject upwards, so this test must come before
    // the table lookup. The id firstRecentProject + 2 is the third project shown. It is looked up
    // in the list as it was shown, so a click opens the project the user saw even if the owner's
    // list has changed since.
    if (menuItemID >= mainMenuIds::firstRecentProject)
    {
        const auto index = static_cast<size_t>(menuItemID - mainMenuIds::firstRecentProject);
        if (index < shownRecentProjects.size() && recentProjectsEnabled(true))
            controller.beginLoadRecentProjectFromMenu(shownRecentProjects[index]);
        return;
    }
    // What the menu showed may be stale by the time of the click (a render may
    // have started meanwhile): a shortcut and a click obey the same rule.
    if (const auto* entry = findMainMenuEntry(menuItemID); entry != nullptr && isEnabled(*entry))
        run(*entry);
}

void DesktopMainMenuModel::menuStateChanged()
{
    // Shortcut texts may have changed as well, and the keys must work without the menu having been
    // opened first.
    registerAllShortcuts();
    menuItemsChanged();
}

juce::KeyListener& DesktopMainMenuModel::shortcutKeys()
{
    return shortcutKeysByKey;
}

bool DesktopMainMenuModel::ShortcutKeysByKey::keyPressed(const juce::KeyPress& key, juce::Component* origin)
{
    // The key is converted before the lookup; the mappings themselves hold only presses made from
    // shortcut texts.
    return commands.getKeyMappings()->keyPressed(desktopKeyPressByKey(key), origin);
}

bool DesktopMainMenuModel::ShortcutKeysByKey::keyStateChanged(bool isKeyDown, juce::Component* origin)
{
    return commands.getKeyMappings()->keyStateChanged(isKeyDown, origin);
}

juce::File DesktopMainMenuModel::userGuideFile(int itemId)
{
    // The guides are installed in "guide" beside the executable.
    return juce::File::getSpecialLocation(juce::File::currentExecutableFile)
        .getParentDirectory()
        .getChildFile("guide")
        .getChildFile(itemId == mainMenuIds::userGuidePolish ? "user-guide-pl.html" : "user-guide-en.html");
}

juce::PopupMenu DesktopMainMenuModel::buildMenu(int topLevelMenuIndex)
{
    juce::PopupMenu menu;
    for (const auto& entry : mainMenuEntries(topLevelMenuIndex))
        addEntry(menu, entry);
    return menu;
}

void DesktopMainMenuModel::addEntry(juce::PopupMenu& menu, const DesktopMainMenuEntry& entry)
{
    switch (entry.kind)
    {
        case Kind::separator:
            menu.addSeparator();
            return;

        case Kind::recentProjects:
        {
            const auto recent = controller.recentProjectMenuItems();
            // The list is rebuilt in step with the submenu: its size before each push is the
            // offset of that item's id, so the first project gets firstRecentProject + 0.
            shownRecentProjects.clear();
            juce::PopupMenu submenu;
            const bool enabled = recentProjectsEnabled(!recent.empty());
            for (const auto& [label, project] : recent)
            {
                submenu.addItem(mainMenuIds::firstRecentProject + static_cast<int>(shownRecentProjects.size()), label,
                                enabled);
                shownRecentProjects.push_back(project);
            }
            // With no projects the submenu holds one disabled line in place of being empty.
            if (recent.empty())
                submenu.addItem(mainMenuIds::noRecentProjects, "No Recent Projects", false);
            menu.addSubMenu(entry.text, submenu, enabled);
            return;
        }

        default:
            if (hasShortcut(entry))
                addItemWithShortcut(menu, entry.id, entry.text, isEnabled(entry), shortcutTextFor(entry));
            else
                menu.addItem(entry.id, entry.text, isEnabled(entry));
            return;
    }
}

void DesktopMainMenuModel::addItemWithShortcut(juce::PopupMenu& menu, int itemId, const juce::String& text,
                                               bool enabled, const juce::String& shortcutText)
{
    // Registers again on each build, so the key shown and the key that works come from the same
    // text.
    registerShortcut(itemId, text, shortcutText);
    juce::PopupMenu::Item item(text);
    item.setID(itemId);
    item.setEnabled(enabled);
    // The item shows the key it answers to; a text that names no key shows nothing.
    if (const auto key = menuKeyPressForShortcutText(shortcutText))
        item.shortcutKeyDescription = key->getTextDescriptionWithIcons();
    menu.addItem(std::move(item));
}

void DesktopMainMenuModel::registerShortcut(int itemId, const juce::String& text, const juce::String& shortcutText)
{
    juce::ApplicationCommandInfo info(itemId);
    info.setInfo(text, {}, "Native Menu", 0);
    // Has to come before addKeyPress(), which accepts keys only for a command the manager knows.
    commandManager.registerCommand(info);

    auto& mappings = *commandManager.getKeyMappings();
    // Drops the previous key, which would otherwise go on working beside the new one. If the text
    // names no key, the command stays registered without one.
    mappings.clearAllKeyPresses(itemId);
    if (const auto key = menuKeyPressForShortcutText(shortcutText))
        mappings.addKeyPress(itemId, *key);
}

void DesktopMainMenuModel::registerAllShortcuts()
{
    forEachEntryWithShortcut(
        [this](const DesktopMainMenuEntry& entry) { registerShortcut(entry.id, entry.text, shortcutTextFor(entry)); });
}

juce::String DesktopMainMenuModel::shortcutTextFor(const DesktopMainMenuEntry& entry) const
{
    // A fixed shortcut wins; the controller is asked only for entries without one.
    if (entry.fixedShortcut != nullptr)
        return entry.fixedShortcut;
    return controller.shortcutTextForMenuAction(static_cast<SettingsShortcutAction>(entry.shortcutAction));
}

bool DesktopMainMenuModel::isEnabled(const DesktopMainMenuEntry& entry) const
{
    switch (entry.kind)
    {
        // An entry without an enabled function is always available.
        case Kind::controllerItem: return entry.enabled == nullptr || (controller.*entry.enabled)();
        case Kind::recentProjects: return recentProjectsEnabled(!controller.recentProjectMenuItems().empty());
        case Kind::checkForUpdates:
        {
            // Both a missing hook and a null updater leave the item disabled.
            const auto* updater = hooks.updater ? hooks.updater() : nullptr;
            return updater != nullptr && updater->canCheckForUpdates();
        }
        case Kind::separator: return false;
        case Kind::exit:
        case Kind::userGuideEnglish:
        case Kind::userGuidePolish: return true;
    }
    return false;
}

bool DesktopMainMenuModel::recentProjectsEnabled(bool anyRecentProject) const
{
    return anyRecentProject && controller.canPerformProjectMenuAction();
}

// Does not test isEnabled() itself. menuItemSelected() does so before calling, and the key
// mappings rely on the active flag set in getCommandInfo().
void DesktopMainMenuModel::run(const DesktopMainMenuEntry& entry)
{
    switch (entry.kind)
    {
        case Kind::controllerItem:
            if (entry.action != nullptr)
                (controller.*entry.action)();
            return;
        case Kind::checkForUpdates:
            if (auto* updater = hooks.updater ? hooks.updater() : nullptr)
                updater->checkForUpdates();
            return;
        case Kind::exit:
            // The hook replaces the framework's own quit and is not called in addition to it.
            if (hooks.quit)
                hooks.quit();
            else
                juce::JUCEApplicationBase::quit();
            return;
        case Kind::userGuideEnglish:
        case Kind::userGuidePolish:
            if (hooks.openUserGuide)
                hooks.openUserGuide(userGuideFile(entry.id));
            return;
        case Kind::separator:
        case Kind::recentProjects: return;
    }
}

juce::ApplicationCommandTarget* DesktopMainMenuModel::getNextCommandTarget()
{
    // Null ends the chain: there is no further target to try for a command.
    return nullptr;
}

void DesktopMainMenuModel::getAllCommands(juce::Array<juce::CommandID>& commands)
{
    forEachEntryWithShortcut([&commands](const DesktopMainMenuEntry& entry) { commands.add(entry.id); });
}

void DesktopMainMenuModel::getCommandInfo(juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    if (const auto* entry = findMainMenuEntry(commandID))
    {
        result.setInfo(entry->text, {}, "Native Menu", 0);
        // The key mappings run only what the menu would let the user choose now.
        result.setActive(isEnabled(*entry));
    }
}

bool DesktopMainMenuModel::perform(const InvocationInfo& info)
{
    const auto* entry = findMainMenuEntry(info.commandID);
    // False tells the manager that the command was not handled here.
    if (entry == nullptr)
        return false;
    run(*entry);
    return true;
}

} // namespace nolk::desktop
