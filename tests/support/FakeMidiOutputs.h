#pragma once

// MIDI output devices that record what they were sent, without allocating, so the rendering
// thread may send to them under the allocation counters.
#include "desktop/controller/DesktopMidiOutputPort.h"

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace nolk::test
{

// Everything one device received, in order.
class FakeMidiDevice
{
public:
    void receive(const juce::MidiMessage& message) noexcept
    {
        const auto index = count.load();
        if (index >= messages.size())
        {
            overflowed.store(true);
            return;
        }
        const auto* data = message.getRawData();
        for (int byte = 0; byte < std::min(message.getRawDataSize(), 3); ++byte)
            messages[index][static_cast<std::size_t>(byte)] = data[byte];
        count.store(index + 1);
    }

    std::vector<juce::MidiMessage> received() const
    {
        std::vector<juce::MidiMessage> result;
        for (std::size_t index = 0; index < count.load(); ++index)
            result.emplace_back(messages[index][0], messages[index][1], messages[index][2]);
        return result;
    }

    // The notes still sounding after everything received: note-ons less note-offs, and none
    // after All Notes Off.
    std::set<int> soundingNotes() const
    {
        std::set<int> sounding;
        for (const auto& message : received())
        {
            if (message.isNoteOn())
                sounding.insert(message.getNoteNumber());
            else if (message.isNoteOff())
                sounding.erase(message.getNoteNumber());
            else if (message.isAllNotesOff())
                sounding.clear();
        }
        return sounding;
    }

    // True once a message arrived with no room left: what was received is then incomplete.
    bool droppedMessages() const noexcept { return overflowed.load(); }

    void clear() noexcept
    {
        count.store(0);
        overflowed.store(false);
    }

private:
    std::array<std::array<juce::uint8, 3>, 4096> messages {};
    std::atomic<std::size_t> count { 0 };
    std::atomic<bool> overflowed { false };
};

// The devices of a test system: only connected identifiers open; each open counts.
class FakeMidiOutputs
{
public:
    std::set<std::string> connected;
    std::map<std::string, std::shared_ptr<FakeMidiDevice>> devices;
    std::map<std::string, int> opens;

    desktop::DesktopMidiOutputOpener opener()
    {
        return [this](const juce::String& identifier) -> std::unique_ptr<desktop::DesktopMidiOutputPort> {
            const auto id = identifier.toStdString();
            if (connected.count(id) == 0)
                return nullptr;
            ++opens[id];
            auto& device = devices[id];
            if (device == nullptr)
                device = std::make_shared<FakeMidiDevice>();
            return std::make_unique<Port>(device);
        };
    }

    FakeMidiDevice& device(const std::string& id)
    {
        auto& device = devices[id];
        if (device == nullptr)
            device = std::make_shared<FakeMidiDevice>();
        return *device;
    }

private:
    class Port final : public desktop::DesktopMidiOutputPort
    {
    public:
        explicit Port(std::shared_ptr<FakeMidiDevice> deviceToUse) : device(std::move(deviceToUse)) {}
        void sendMessageNow(const juce::MidiMessage& message) override { device->receive(message); }

    private:
        std::shared_ptr<FakeMidiDevice> device;
    };
};

} // namespace nolk::test
