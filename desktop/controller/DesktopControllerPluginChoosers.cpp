// The controller's side of the plug-in choosers and the VST page: the choosers' lists come from
// the plug-in host, their choices go to the add, replace and assign hooks (the handlers of
// DesktopControllerTrackCommands.cpp unless a test replaces them), and the VST page's lists are
// refilled from the host.
#include "desktop/controller/DesktopPlayerComponentImpl.h"

#include "desktop/controller/SettingsVstPluginItems.h"
#include "desktop/pluginhost/DesktopExternalPluginHost.h"
#include "desktop/settings/SettingsModal.h"

namespace nolk::desktop
{

namespace
{
// Only a test that empties a hook reaches this.
void logUnhandled(const juce::String& what)
{
    // The text is built around the caller's words: "add insert" gives "Nolk Studio chooser: add
    // insert has no handler; nothing changed". JUCE sends it to the debug output when no logger is
    // installed.
    juce::Logger::writeToLog("Nolk Studio chooser: " + what + " has no handler; nothing changed");
}
} // namespace

// The cast gives null both when core has no host and when its host is of another type, so callers
// need a single null test for the two cases. The pointer is borrowed; core keeps the host.
DesktopExternalPluginHost* DesktopPlayerComponent::Impl::externalPluginHost() const
{
    return dynamic_cast<DesktopExternalPluginHost*>(core->pluginHost.get());
}

// Connects both choosers to the controller. Needs a built UI, as ui is used unchecked, and the
// callbacks capture this, so they may not fire after the controller is gone.
void DesktopPlayerComponent::Impl::wirePluginChoosers()
{
    // The callbacks below never hold a hook themselves. They call controller methods that read
    // pluginChooserHooks at that moment, so replacing a hook later takes effect without wiring the
    // choosers again. Running this method again, though, would overwrite such a replacement.
    pluginChooserHooks = makePluginChooserHooks();
    auto& inserts = ui->insertEffectChooser;
    inserts.onInsertEffectChosen = [this](runtime::MixerInsertTarget target, domain::InsertEffectType type) {
        addInsertEffectAndOpenEditor(target, type);
    };
    inserts.onInsertEffectReplacementChosen = [this](runtime::MixerInsertTarget target, std::string id,
                                                     domain::InsertEffectType type) {
        replaceInsertEffectAndOpenEditor(target, id, type);
    };
    // The host is asked each time the chooser wants its list, so plug-ins found by a later scan
    // appear without rewiring. A missing host yields an empty list, not an error.
    inserts.pluginChoicesProvider = [this] {
        auto* host = externalPluginHost();
        return host != nullptr ? host->availableEffectPlugins() : std::vector<ExternalPluginChoice> {};
    };
    auto& instruments = ui->instrumentPluginChooser;
    instruments.pluginChoicesProvider = [this] {
        auto* host = externalPluginHost();
        return host != nullptr ? host->availableInstrumentPlugins() : std::vector<ExternalPluginChoice> {};
    };
    // Pads and instrument tracks share this chooser but are identified differently, by a pad id or
    // by a track number, so each has its own callback and its own hook.
    instruments.onPadInstrumentChosen = [this](domain::PadTrackId pad, domain::ExternalPluginInsertState state) {
        assignInstrumentPluginToPadAndOpenEditor(pad, state);
    };
    instruments.onInstrumentTrackInstrumentChosen = [this](std::uint64_t track,
                                                           domain::ExternalPluginInsertState state) {
        assignInstrumentPluginToInstrumentTrackAndOpenEditor(track, state);
    };
    inserts.onExternalPluginChosen = [this](runtime::MixerInsertTarget target, domain::ExternalPluginInsertState state) {
        addExternalPluginAndOpenEditor(target, state);
    };
    // A replacement carries the id of the insert it replaces; the add callback above has only the
    // target.
    inserts.onExternalPluginReplacementChosen = [this](runtime::MixerInsertTarget target, std::string id,
                                                       domain::ExternalPluginInsertState state) {
        replaceExternalPluginAndOpenEditor(target, id, state);
    };
}

// Passes the choice to the hook and nothing more: changing the project and opening the editor are
// both left to the hook. With an emptied hook the choice ends as a log line and the project stays
// as it was. The five methods that follow keep to the same rule.
void DesktopPlayerComponent::Impl::addInsertEffectAndOpenEditor(runtime::MixerInsertTarget target,
                                                                 domain::InsertEffectType type)
{
    if (pluginChooserHooks.addInsertEffect)
        pluginChooserHooks.addInsertEffect(target, type);
    else
        logUnhandled("add insert");
}

void DesktopPlayerComponent::Impl::replaceInsertEffectAndOpenEditor(runtime::MixerInsertTarget target,
                                                                     std::string effectId,
                                                                     domain::InsertEffectType type)
{
    if (pluginChooserHooks.replaceInsertEffect)
        pluginChooserHooks.replaceInsertEffect(target, effectId, type);
    else
        logUnhandled("replace insert");
}

// An external plug-in is described by a whole insert state, where a built-in effect needs only its
// type, so the two have separate hooks.
void DesktopPlayerComponent::Impl::addExternalPluginAndOpenEditor(runtime::MixerInsertTarget target,
                                                                  domain::ExternalPluginInsertState state)
{
    if (pluginChooserHooks.addExternalPlugin)
        pluginChooserHooks.addExternalPlugin(target, state);
    else
        logUnhandled("add plugin insert");
}

void DesktopPlayerComponent::Impl::replaceExternalPluginAndOpenEditor(runtime::MixerInsertTarget target,
                                                                      std::string effectId,
                                                                      domain::ExternalPluginInsertState state)
{
    if (pluginChooserHooks.replaceExternalPlugin)
        pluginChooserHooks.replaceExternalPlugin(target, effectId, state);
    else
        logUnhandled("replace plugin insert");
}

void DesktopPlayerComponent::Impl::assignInstrumentPluginToPadAndOpenEditor(domain::PadTrackId pad,
                                                                            domain::ExternalPluginInsertState state)
{
    if (pluginChooserHooks.assignPadInstrument)
        pluginChooserHooks.assignPadInstrument(pad, state);
    else
        logUnhandled("pad instrument");
}

// Identifies the target by the track's number, whereas the pad version takes a PadTrackId; the
// plug-in state is the same type in both.
void DesktopPlayerComponent::Impl::assignInstrumentPluginToInstrumentTrackAndOpenEditor(
    std::uint64_t trackId, domain::ExternalPluginInsertState state)
{
    if (pluginChooserHooks.assignInstrumentTrackInstrument)
        pluginChooserHooks.assignInstrumentTrackInstrument(trackId, state);
    else
        logUnhandled("instrument track instrument");
}

void DesktopPlayerComponent::Impl::openInstrumentTrackPluginChooser(std::uint64_t trackId)
{
    instrumentTrackCommands.openInstrumentTrackPluginChooser(trackId);
}

juce::String DesktopPlayerComponent::Impl::settingsVstPluginDetailText(const domain::ExternalPluginInsertState& state)
{
    return settingsVstPluginDetailLine(state);
}

// Rebuilds the list from scanned and quarantined plug-ins together, so a quarantined one stays
// visible to the user. If the UI, the dialog or the host is missing, nothing is touched.
void DesktopPlayerComponent::Impl::refreshSettingsVstPlugins()
{
    auto* host = externalPluginHost();
    if (ui == nullptr || ui->settingsModal == nullptr || host == nullptr)
        return;
    ui->settingsModal->setVstScannedPlugins(settingsVstPluginItems(host->scannedPlugins(), host->quarantinedPlugins()));
}

void DesktopPlayerComponent::Impl::refreshSettingsVstScanPaths()
{
    auto* host = externalPluginHost();
    if (ui == nullptr || ui->settingsModal == nullptr || host == nullptr)
        return;
    auto& dialog = *ui->settingsModal;
    // The loop appends, so the old paths must go first. Without the clear, two folders would be
    // listed as four after a second refresh.
    dialog.vstScanPaths.clear();
    for (const auto& folder : host->customScanPaths())
        dialog.vstScanPaths.push_back(folder.getFullPathName());
    // The rows are made from the paths just filled in, then laid out by resized, then painted.
    // Laying out first would leave the new rows without positions.
    dialog.rebuildVstScanPathRows();
    dialog.resized();
    dialog.repaint();
}

// Brings the whole VST page in line with the host: format mode, scan folders, then plug-ins. The
// two refreshers repeat the same null tests because they can also be called on their own.
void DesktopPlayerComponent::Impl::showStoredVstSettings()
{
    auto* host = externalPluginHost();
    if (ui == nullptr || ui->settingsModal == nullptr || host == nullptr)
        return;
    ui->settingsModal->setVstScanFormatMode(host->scanFormatModeId());
    refreshSettingsVstScanPaths();
    refreshSettingsVstPlugins();
}

} // namespace nolk::desktop
