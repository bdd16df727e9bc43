/*
 * Wraps another ALSA device type, hides its PCMs that end in JACK and reports a device whose
 * blocks stopped. scanForDevices() fills the two filtered name lists, on which the index lookups
 * and createDevice() then rely, so a scan must come first. Devices made here join the shared
 * `made` family, which poll() walks from the timer. After a stall poll() moves from waiting and
 * probing to repeated notices, and a change in the family's count of opened devices ends either
 * state.
 */
#include "audio/devices/WatchedAlsaDeviceType.h"

#include <alsa/asoundlib.h>

#include <set>
#include <string>

namespace nolk::audio
{

namespace
{
// Bounds the walk from slave to slave, which would not end for definitions that name each other.
// The PCM asked about has depth 0, so depths 0 to 8 are examined and depth 9 answers false.
constexpr int deepestSlaveChain = 8;

// The PCM the `slave` of a definition names, inline or by name; empty when there is none.
std::string slaveOf(snd_config_t* definition, snd_config_t*& inlineSlave)
{
    // On return at most one of the two results is set: the name, copied into a string, or
    // `inlineSlave`, which points into `definition` and must not be used once that is deleted.
    inlineSlave = nullptr;
    snd_config_t* slave = nullptr;
    if (snd_config_search(definition, "slave", &slave) < 0)
        return {};
    const char* name = nullptr;
    // Reading a string fails when `slave` is a compound node, and the search then goes on to the
    // `pcm` entry inside it.
    if (snd_config_get_string(slave, &name) >= 0 && name != nullptr)
        return name;
    snd_config_t* pcm = nullptr;
    if (snd_config_search(slave, "pcm", &pcm) < 0)
        return {};
    if (snd_config_get_string(pcm, &name) >= 0 && name != nullptr)
        return name;
    inlineSlave = pcm;
    return {};
}

bool definitionPlaysIntoJack(snd_config_t* root, snd_config_t* definition, int depth);

// Whether the PCM of this name (its plug-in, or one it plays through) is JACK's.
bool pcmPlaysIntoJack(snd_config_t* root, const std::string& name, int depth)
{
    // An empty name comes from a definition without a slave, such as one that ends the chain at
    // hardware, so it answers false rather than being an error.
    if (depth > deepestSlaveChain || name.empty())
        return false;
    snd_config_t* definition = nullptr;
    if (snd_config_search_definition(root, "pcm", name.c_str(), &definition) < 0)
        return false;
    const bool jack = definitionPlaysIntoJack(root, definition, depth);
    // The search returned a definition that the caller owns. It may be deleted only now, since the
    // recursion above can still be reading an inline slave inside it.
    snd_config_delete(definition);
    return jack;
}

// Tests the definition's own type first and then follows its slave. An inline slave is examined
// directly because it has no name to look up; a named one goes back through pcmPlaysIntoJack().
// Both add one to the depth, so mixed chains are bounded too.
bool definitionPlaysIntoJack(snd_config_t* root, snd_config_t* definition, int depth)
{
    snd_config_t* typeNode = nullptr;
    const char* type = nullptr;
    if (snd_config_search(definition, "type", &typeNode) >= 0 && snd_config_get_string(typeNode, &type) >= 0
        && type != nullptr && std::string(type) == "jack")
        return true;
    snd_config_t* inlineSlave = nullptr;
    const auto slave = slaveOf(definition, inlineSlave);
    if (inlineSlave != nullptr)
        return depth < deepestSlaveChain && definitionPlaysIntoJack(root, inlineSlave, depth + 1);
    return pcmPlaysIntoJack(root, slave, depth + 1);
}

// The names the framework's ALSA type gives the PCMs that play into a JACK server: a hint's
// description with its line breaks as "; ", or its name when it has none.
std::set<juce::String> namesOfJackBridges()
{
    std::set<juce::String> bridges;
    snd_config_t* root = nullptr;
    // Takes a counted reference to the global configuration, so the tree stays valid during the
    // whole walk; snd_config_unref() below gives it back.
    if (snd_config_update_ref(&root) < 0 || root == nullptr)
        return bridges;
    void** hints = nullptr;
    if (snd_device_name_hint(-1, "pcm", &hints) == 0)
    {
        for (auto** hint = hints; *hint != nullptr; ++hint)
        {
            char* name = snd_device_name_get_hint(*hint, "NAME");
            char* description = snd_device_name_get_hint(*hint, "DESC");
            const juce::String id = juce::String::fromUTF8(name);
            // A two-line description "Card\nOutput" becomes "Card; Output". The result must equal
            // the wrapped type's name character for character, or withoutBridges() will not find
            // it.
            juce::String shown = juce::String::fromUTF8(description).replace("\n", "; ");
            if (shown.isEmpty())
                shown = id;
            // The lookup needs the PCM's id, while the set holds the shown name, because device
            // lists carry only the latter.
            if (id.isNotEmpty() && pcmPlaysIntoJack(root, id.toStdString(), 0))
                bridges.insert(shown);
            ::free(name);
            ::free(description);
        }
        snd_device_name_free_hint(hints);
    }
    snd_config_unref(root);
    return bridges;
}

// Keeps the order of the remaining names, but their indices move up past each dropped one. An
// index of the wrapped type is therefore translated by name before it is used on these lists.
juce::StringArray withoutBridges(const juce::StringArray& names, const std::set<juce::String>& bridges)
{
    juce::StringArray kept;
    for (const auto& name : names)
        if (bridges.count(name) == 0)
            kept.add(name);
    return kept;
}
} // namespace

// The base class is initialised before `inner`, so the type name is read while `alsa` still holds
// the type.
WatchedAlsaDeviceType::WatchedAlsaDeviceType(std::unique_ptr<juce::AudioIODeviceType> alsa)
    : juce::AudioIODeviceType(alsa->getTypeName()), inner(std::move(alsa))
{
    startTimer(pollIntervalMs);
}

WatchedAlsaDeviceType::~WatchedAlsaDeviceType()
{
    // Stopped before any member goes, since a late tick would run poll() on `inner` and `made`.
    stopTimer();
}

void WatchedAlsaDeviceType::scanForDevices()
{
    inner->scanForDevices();
    const auto bridges = namesOfJackBridges();
    inputNames = withoutBridges(inner->getDeviceNames(true), bridges);
    outputNames = withoutBridges(inner->getDeviceNames(false), bridges);
}

juce::StringArray WatchedAlsaDeviceType::getDeviceNames(bool wantInputNames) const
{
    return wantInputNames ? inputNames : outputNames;
}

int WatchedAlsaDeviceType::getDefaultDeviceIndex(bool forInput) const
{
    const auto& names = forInput ? inputNames : outputNames;
    // With wrapped names A, bridge, C and default 2, the name is C and the result 1. If the
    // default itself is a bridge, the lookup gives -1 and the first remaining device is taken; an
    // empty list keeps -1.
    const int index = names.indexOf(inner->getDeviceNames(forInput)[inner->getDefaultDeviceIndex(forInput)]);
    return index >= 0 || names.isEmpty() ? index : 0;
}

int WatchedAlsaDeviceType::getIndexOfDevice(juce::AudioIODevice* device, bool asInput) const
{
    // The wrapped type knows only the devices it made itself, so the watched device is unwrapped
    // before asking. One of another class, or one already closed apart, has no index.
    auto* watched = dynamic_cast<WatchedAudioDevice*>(device);
    if (watched == nullptr || watched->watchedDevice() == nullptr)
        return -1;
    const int innerIndex = inner->getIndexOfDevice(watched->watchedDevice(), asInput);
    return innerIndex < 0 ? -1 : getDeviceNames(asInput).indexOf(inner->getDeviceNames(asInput)[innerIndex]);
}

juce::AudioIODevice* WatchedAlsaDeviceType::createDevice(const juce::String& outputDeviceName,
                                                         const juce::String& inputDeviceName)
{
    // One direction may be left empty, but not both. A name missing from the filtered lists is
    // refused here, which also keeps a bridge from being opened by a remembered name.
    const bool outputKnown = outputDeviceName.isEmpty() || outputNames.contains(outputDeviceName);
    const bool inputKnown = inputDeviceName.isEmpty() || inputNames.contains(inputDeviceName);
    if (!outputKnown || !inputKnown || (outputDeviceName.isEmpty() && inputDeviceName.isEmpty()))
        return nullptr;
    std::unique_ptr<juce::AudioIODevice> device(inner->createDevice(outputDeviceName, inputDeviceName));
    if (device == nullptr)
        return nullptr;
    return new WatchedAudioDevice(std::move(device), made, outputDeviceName, inputDeviceName);
}

bool WatchedAlsaDeviceType::poll()
{
    const double now = juce::Time::getMillisecondCounterHiRes();
    // Devices already stalled are passed over, so each stall is reported once. All state is set
    // before the listeners are called, because they may open a replacement during the call, and
    // `openedWhenTold` must hold the count from before it. The return also leaves the loop before
    // it could step on through an array that a listener has changed.
    for (auto* device : made->devices)
        if (!device->hasStalled() && device->checkStalled(now))
        {
            lostOutputName = device->outputName();
            lostInputName = device->inputName();
            waitingForReturn = true;
            probedAtMs = now;
            openedWhenTold = made->opened;
            retriesLeft = 0;
            callDeviceChangeListeners();
            return true;
        }

    if (waitingForReturn)
    {
        if (made->opened != openedWhenTold)
            waitingForReturn = false; // replaced
        else if (now - probedAtMs >= probeIntervalMs)
        {
            // Set before the probe, so a failed one also waits the full interval. The first probe
            // comes at least 500 ms after the stall was reported.
            probedAtMs = now;
            if (devicesOpenAgain(lostOutputName, lostInputName))
            {
                waitingForReturn = false;
                tellListeners(backRetries);
                return true;
            }
        }
        return false;
    }

    // A listener busy with a recovery of its own when told, or taking the news for the echo of
    // one that failed, lets it pass: it is told again while no device of the type has opened.
    if (retriesLeft > 0)
    {
        // Any successful open() since the last notice ends the repeats. Otherwise `retriesLeft`
        // runs from 8 down to 0, which makes at most nine notices with the first.
        if (made->opened != openedWhenTold)
            retriesLeft = 0;
        else if (now - toldAtMs >= backRetryMs)
        {
            tellListeners(retriesLeft - 1);
            return true;
        }
    }
    return false;
}

bool WatchedAlsaDeviceType::devicesOpenAgain(const juce::String& outputName, const juce::String& inputName)
{
    // Made by the wrapped type directly, so the probe neither joins the family nor raises its open
    // count, which poll() would take for a replacement.
    std::unique_ptr<juce::AudioIODevice> probe(inner->createDevice(outputName, inputName));
    if (probe == nullptr || probe->getLastError().isNotEmpty())
        return false;
    // The framework's device reads its channels by opening the PCMs.
    return (outputName.isEmpty() || !probe->getOutputChannelNames().isEmpty())
           && (inputName.isEmpty() || !probe->getInputChannelNames().isEmpty());
}

void WatchedAlsaDeviceType::tellListeners(int retries)
{
    retriesLeft = retries;
    toldAtMs = juce::Time::getMillisecondCounterHiRes();
    // Read before the listeners run, so that a device they open during the call already counts as
    // a change at the next poll().
    openedWhenTold = made->opened;
    callDeviceChangeListeners();
}

} // namespace nolk::audio
