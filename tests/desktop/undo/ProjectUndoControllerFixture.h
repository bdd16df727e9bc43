#pragma once

// The real controller with a fake output device, a plug-in host that counts preparations, and
// short ways to reach its session, undo history and project gestures.
#include "audio/engine/IdleExternalPluginHost.h"
#include "desktop/controller/DesktopPlayerComponent.h"
#include "tests/desktop/DesktopControllerFixture.h"
#include "tests/desktop/DesktopPlayerComponentTestAccess.h"

#include <atomic>
#include <functional>

namespace nolk::test
{

class CountingPluginHost final : public audio::IdleExternalPluginHost
{
public:
    explicit CountingPluginHost(std::shared_ptr<std::atomic<int>> preparations) : prepared(std::move(preparations)) {}

    // Counts the preparations a routing publication asks for on the message thread.
    bool prepareExternalPluginInsert(int, int, const std::string&, const domain::ExternalPluginInsertState&,
                                     std::uint64_t, double, int, int) override
    {
        if (juce::MessageManager::existsAndIsCurrentThread())
            ++*prepared;
        return false;
    }

private:
    std::shared_ptr<std::atomic<int>> prepared;
};

class ProjectUndoControllerFixture : public DesktopControllerFixture
{
protected:
    ProjectUndoControllerFixture() : ProjectUndoControllerFixture(nullptr) {}

    // With the devices `prepareDeviceManager` adds, or else one output-only fake device.
    explicit ProjectUndoControllerFixture(std::function<void(juce::AudioDeviceManager&)> prepareDeviceManager)
    {
        desktop::DesktopControllerServices services;
        services.makePluginHost = [count = pluginPreparations] { return std::make_unique<CountingPluginHost>(count); };
        if (prepareDeviceManager)
        {
            services.prepareDeviceManager = std::move(prepareDeviceManager);
            controller = makeControllerWithSystemDevices(std::move(services));
        }
        else
            controller = makeController({ { "Fake device", {} } }, std::move(services));
    }

    desktop::DesktopControllerCore& core() { return desktop::DesktopPlayerComponentTestAccess::core(*controller); }
    using Access = desktop::DesktopPlayerComponentTestAccess;
    decltype(auto) impl()
    {
        return desktop::DesktopPlayerComponentTestAccess::controllerImpl(*controller);
    }
    runtime::ProjectSession& session() { return core().session; }
    runtime::SessionSequencerEngine& sequencer() { return core().sessionSequencer; }
    desktop::DesktopUndoRedoService& undo() { return core().undoService; }
    const std::vector<juce::String>& undoNames() { return undo().visibleUndoNames(); }

    // The root note of the pad's external instrument; 0 for an empty pad.
    int noteOf(const domain::PadTrackId& pad)
    {
        const auto& source = session().findPadTrack(pad)->source();
        return source.midiInstrument ? source.midiInstrument->rootNoteMidi : 0;
    }
    // Makes the pad an external instrument with this root note (36..96), or empties it for 0.
    bool setNote(const domain::PadTrackId& pad, int note)
    {
        if (note == 0)
            return session().setPadSource(pad, domain::PadSource::empty());
        domain::MidiInstrumentSource instrument;
        instrument.rootNoteMidi = note;
        return session().setPadSource(pad, domain::PadSource::midiInstrumentSource(instrument));
    }
    // A pad step, recorded by the pad undo baseline.
    void recordPadStep(const domain::PadTrackId& pad, int note)
    {
        const auto steps = undoNames().size();
        ASSERT_TRUE(setNote(pad, note));
        ASSERT_EQ(undoNames().size(), steps + 1);
    }

    std::shared_ptr<std::atomic<int>> pluginPreparations = std::make_shared<std::atomic<int>>(0);
    std::unique_ptr<desktop::DesktopPlayerComponent> controller;
    const domain::PadTrackId firstPad { domain::GroupId { 1 }, 1 };
    const domain::PadTrackId secondPad { domain::GroupId { 1 }, 2 };
};

} // namespace nolk::test
