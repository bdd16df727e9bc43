/*
 * Presents plugin hosting to the rest of the program as one class and passes nearly all work to a
 * private implementation object that it owns. Effect inserts are addressed by bank, position and
 * effect id, instruments by effect id alone, and both are prepared through the same implementation
 * call. Notes for an instrument are queued as MIDI messages, apart from the call that processes
 * its audio. Callbacks given by the owner are stored in the implementation, and scan settings are
 * read and changed through it. A second constructor builds a host for offline rendering on top of
 * a live one.
 */
#include "desktop/pluginhost/DesktopExternalPluginHost.h"

#include "desktop/pluginhost/DesktopExternalPluginHostImpl.h"
#include "desktop/pluginhost/ExternalPluginLog.h"

namespace nolk::desktop
{

DesktopExternalPluginHost::DesktopExternalPluginHost(juce::ApplicationProperties& properties, ui::ThemeSettings& theme)
    : impl(std::make_unique<Impl>(properties, theme))
{
}

// Defined here because destroying the unique_ptr needs the complete Impl type, which the Impl
// header included above provides.
DesktopExternalPluginHost::~DesktopExternalPluginHost() = default;

bool DesktopExternalPluginHost::prepareExternalPluginInsert(int bank, int position, const std::string& effectId,
                                                            const domain::ExternalPluginInsertState& state,
                                                            std::uint64_t identityKey, double sampleRate,
                                                            int blockSize, int outputChannels)
{
    // Impl takes sampleRate before identityKey, the reverse of this method's order. Both are
    // numbers that convert silently, so a mix-up would still compile. The last argument, false,
    // marks an effect insert, and the reason for a failed load is reduced to a plain false.
    return impl->prepareExternalPluginInsert(bank, position, effectId, state, sampleRate, identityKey, blockSize,
                                             outputChannels, false)
        .ok;
}

void DesktopExternalPluginHost::retainExternalPluginInserts(const std::vector<std::string>& effectIds)
{
    impl->retainExternalPluginInserts(effectIds);
}

ExternalPluginLoadResult DesktopExternalPluginHost::primeExternalPluginInsert(
    const std::string& effectId, const domain::ExternalPluginInsertState& state)
{
    return impl->primeExternalPluginInsert(effectId, state);
}

// ---- Editor windows ----
ExternalPluginLoadResult DesktopExternalPluginHost::showEditorForEffectId(
    const std::string& effectId, const domain::ExternalPluginInsertState& state, bool bypassed,
    std::function<bool(bool)> setBypassed, std::function<bool()> transportPlayOverride)
{
    // The two callbacks arrive by value and are moved on, which saves a second copy of whatever
    // they captured.
    return impl->showEditorForEffectId(effectId, state, bypassed, std::move(setBypassed),
                                       std::move(transportPlayOverride), false);
}

ExternalPluginLoadResult DesktopExternalPluginHost::showEditorForInstrument(
    const std::string& effectId, const domain::ExternalPluginInsertState& state,
    std::function<bool()> transportPlayOverride)
{
    // An instrument has no bypass, so neither a bypass state nor a callback for it is passed.
    return impl->showEditorForInstrument(effectId, state, std::move(transportPlayOverride));
}

void DesktopExternalPluginHost::setOpenEditorBypassed(const std::string& effectId, bool bypassed)
{
    impl->setOpenEditorBypassed(effectId, bypassed);
}

void DesktopExternalPluginHost::preserveUnpinnedEditorsForAudioDrag()
{
    impl->preserveUnpinnedEditorsForAudioDrag();
}
// ---- end of editor windows ----

ExternalPluginLoadResult DesktopExternalPluginHost::loadStatusForEffectId(const std::string& effectId) const
{
    return impl->loadStatusForEffectId(effectId);
}

bool DesktopExternalPluginHost::processExternalPluginInsert(int bank, int position, const std::string& effectId,
                                                            juce::AudioBuffer<float>& buffer)
{
    // Bank, position and effect id should be the ones given to prepareExternalPluginInsert, since
    // together they name the insert. The buffer is passed by reference, so the audio is changed in
    // place.
    return impl->processExternalPluginInsert(bank, position, effectId, buffer);
}

int DesktopExternalPluginHost::externalPluginLatencySamples(int bank, int position, const std::string& effectId)
{
    return impl->externalPluginLatencySamples(bank, position, effectId);
}

std::uint64_t DesktopExternalPluginHost::externalPluginLatencyRevision() const
{
    // The acquire load pairs with a release store: a thread that reads a new revision also sees
    // what the writer stored before publishing it.
    return impl->latencyRevision.load(std::memory_order_acquire);
}

audio::ExternalPluginProcessMetrics DesktopExternalPluginHost::externalPluginProcessMetrics() const
{
    return impl->externalPluginProcessMetrics();
}

void DesktopExternalPluginHost::resetExternalPluginProcessMetrics()
{
    impl->resetExternalPluginProcessMetrics();
}

std::optional<domain::ExternalPluginInsertState>
DesktopExternalPluginHost::captureStateForEffectId(const std::string& effectId)
{
    return impl->captureStateForEffectId(effectId);
}

std::optional<domain::ExternalPluginInsertState>
DesktopExternalPluginHost::captureStateForSave(const std::string& effectId, const domain::ExternalPluginInsertState& stored)
{
    // A release elsewhere leaves its instances to the message thread: their states are kept once
    // they are finished.
    impl->finishDetachedReleases();
    // A running instance goes first, because its current state may be newer than the stored one.
    // The finishing step above must come before both lookups, so that states from releases still
    // pending can be found.
    if (auto live = impl->captureStateForEffectId(effectId))
        return live;
    // Reached only when no live state could be captured. The stored state goes along with the id
    // for the lookup among released instances.
    return impl->releasedStates.keptFor(effectId, stored);
}

void DesktopExternalPluginHost::prepareExternalInstrument(const std::string& effectId,
                                                          const domain::ExternalPluginInsertState& state,
                                                          double sampleRate, int blockSize, int outputChannels)
{
    // An instrument sits in no insert slot, so bank and position are -1 and the identity key is 0;
    // the final true marks it as an instrument. The load result is dropped, so the caller does not
    // learn of a failure from this call.
    impl->prepareExternalPluginInsert(-1, -1, effectId, state, sampleRate, 0, blockSize, outputChannels, true);
}

void DesktopExternalPluginHost::noteOnExternalInstrument(const std::string& effectId, int note, int velocity, int)
{
    // Sends on MIDI channel 1 and ignores the last parameter. Velocity is held to at least 1
    // because MIDI reads a note-on with velocity 0 as a note-off: 0 becomes 1 and 200 becomes 127.
    impl->queueInstrumentMidi(effectId,
                              juce::MidiMessage::noteOn(1, juce::jlimit(0, 127, note),
                                                        static_cast<juce::uint8>(juce::jlimit(1, 127, velocity))));
}

void DesktopExternalPluginHost::noteOffExternalInstrument(const std::string& effectId, int note, int)
{
    // The note is clamped exactly as in the note-on, so the pair still matches: note 130 starts
    // and ends as 127.
    impl->queueInstrumentMidi(effectId, juce::MidiMessage::noteOff(1, juce::jlimit(0, 127, note),
                                                                   static_cast<juce::uint8>(0)));
}

bool DesktopExternalPluginHost::processExternalInstrument(const std::string& effectId,
                                                          juce::AudioBuffer<float>& buffer, int startSample,
                                                          int numSamples)
{
    // Takes a start and a sample count, so a block can be rendered in parts, for example between
    // two notes.
    return impl->processExternalInstrument(effectId, buffer, startSample, numSamples);
}

std::unique_ptr<audio::ExternalPluginInsertProcessor> DesktopExternalPluginHost::createOfflineRenderHost()
{
    // The caller owns the returned host, which has an Impl of its own, and sees it only through
    // the processor interface.
    return std::unique_ptr<DesktopExternalPluginHost>(new DesktopExternalPluginHost(*impl));
}

// The OfflineOver wrapper selects the Impl constructor for offline use, apart from the one that
// takes properties and theme.
DesktopExternalPluginHost::DesktopExternalPluginHost(Impl& live) : impl(std::make_unique<Impl>(Impl::OfflineOver { live })) {}

void DesktopExternalPluginHost::releaseExternalPluginInserts()
{
    impl->releaseExternalPluginInserts();
}

void DesktopExternalPluginHost::setShortcutPressedCallback(std::function<bool(const juce::KeyPress&)> callback)
{
    // Holds one callback at a time: a new one replaces the old, as with the other callback setters
    // below.
    impl->shortcutPressedCallback = std::move(callback);
}

void DesktopExternalPluginHost::setUndoableActionRecordedCallback(
    std::function<void(std::unique_ptr<juce::UndoableAction>, juce::String)> callback)
{
    impl->undoableActionRecordedCallback = std::move(callback);
}

void DesktopExternalPluginHost::setInsertLockSkippedCallback(std::function<void()> callback)
{
    impl->insertLockSkippedCallback = std::move(callback);
}

void DesktopExternalPluginHost::setAudioDragCallbacks(std::function<bool(const juce::var&)> canRender,
                                                      std::function<bool(const juce::var&, juce::Component&)> start)
{
    // The two belong together, one deciding whether a drag can be rendered and the other starting
    // it, so they are replaced in one call.
    impl->canRenderAudioDragCallback = std::move(canRender);
    impl->startAudioDragCallback = std::move(start);
}

void DesktopExternalPluginHost::setPluginProblemCallback(
    std::function<void(std::string effectId, ExternalPluginLoadResult result)> callback)
{
    impl->pluginProblemCallback = std::move(callback);
}

std::vector<ExternalPluginChoice> DesktopExternalPluginHost::availableEffectPlugins() const
{
    return impl->availableEffectPlugins();
}

std::vector<ExternalPluginChoice> DesktopExternalPluginHost::availableInstrumentPlugins() const
{
    return impl->availableInstrumentPlugins();
}

std::vector<ExternalPluginListItem> DesktopExternalPluginHost::scannedPlugins() const
{
    return impl->scannedPlugins();
}

bool DesktopExternalPluginHost::setScannedPluginEnabled(juce::String identifier, bool enabled)
{
    return impl->setScannedPluginEnabled(std::move(identifier), enabled);
}

juce::String DesktopExternalPluginHost::scanFormatModeId() const
{
    // The desktop:: prefix is needed: inside this class the bare name would find this method,
    // which takes no argument, and hide the free function. The label method below needs it for the
    // same reason.
    return desktop::scanFormatModeId(impl->loadScanFormatMode());
}

juce::String DesktopExternalPluginHost::scanFormatModeLabel() const
{
    return desktop::scanFormatModeLabel(impl->loadScanFormatMode());
}

bool DesktopExternalPluginHost::setScanFormatModeId(juce::String id)
{
    return impl->scanSettings.setScanFormatModeId(id);
}

std::vector<juce::File> DesktopExternalPluginHost::customScanPaths() const
{
    return impl->loadCustomScanPaths();
}

bool DesktopExternalPluginHost::addCustomScanPath(const juce::File& folder)
{
    return impl->scanSettings.addCustomScanPath(folder);
}

bool DesktopExternalPluginHost::removeCustomScanPath(const juce::File& folder)
{
    return impl->scanSettings.removeCustomScanPath(folder);
}

juce::File DesktopExternalPluginHost::scanLogFile() const
{
    // The log's location does not come from impl, so it is the same for each host.
    return pluginScanLogFile();
}

juce::StringArray DesktopExternalPluginHost::scanQuarantineKeys() const
{
    return impl->loadScanQuarantineKeys();
}

std::vector<PluginQuarantineEntry> DesktopExternalPluginHost::quarantinedPlugins() const
{
    // Gives the full quarantine entries from the scan settings, where scanQuarantineKeys gives
    // just their keys as strings.
    return impl->scanSettings.loadScanQuarantine();
}

void DesktopExternalPluginHost::refreshKnownPlugins()
{
    impl->refreshKnownPlugins();
}

void DesktopExternalPluginHost::scanKnownPluginsAsync(std::function<void(ExternalPluginScanStatus)> onStatus)
{
    // The status callback is handed over to Impl, so anything it captures must stay valid for as
    // long as the scan may still report.
    impl->scanKnownPluginsAsync(std::move(onStatus));
}

} // namespace nolk::desktop
