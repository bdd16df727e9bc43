/*
 * Gives controller tests a complete desktop component whose windows and dialogs are replaced by
 * records and saved callbacks. The constructor fills the services first and then builds the
 * controller from them, so a test that changes a service afterwards calls remakeController. A test
 * triggers an action, reads what was recorded, and calls the saved callback itself to play the
 * user's answer.
 */
#pragma once

// The real controller with plug-in editor windows the test answers for, a file dialog it
// steps by hand, and the stem-service key in a file of the test's own folder.
#include "audio/engine/IdleExternalPluginHost.h"
#include "desktop/controller/DesktopPluginEditorWindows.h"
#include "tests/desktop/DesktopControllerFixture.h"
#include "tests/desktop/DesktopPlayerComponentTestAccess.h"

#include <optional>

namespace nolk::test
{

// Opens nothing: a call records its arguments, keeps the callbacks and returns the prepared answer
// at once. Callbacks are kept even when the answer is a failure, and the next call replaces them.
class FakePluginEditorWindows final : public desktop::DesktopPluginEditorWindows
{
public:
    desktop::ExternalPluginLoadResult showEditorForInstrument(const std::string& slotKey,
                                                              const domain::ExternalPluginInsertState&,
                                                              std::function<bool()> onSpaceKey) override
    {
        shownSlots.push_back(slotKey);
        spaceKey = std::move(onSpaceKey);
        return answer;
    }
    desktop::ExternalPluginLoadResult showEditorForEffectId(const std::string& effectId,
                                                            const domain::ExternalPluginInsertState&, bool bypassed,
                                                            std::function<bool(bool)> onBypass,
                                                            std::function<bool()> onSpaceKey) override
    {
        shownSlots.push_back(effectId);
        shownBypassed = bypassed;
        bypass = std::move(onBypass);
        spaceKey = std::move(onSpaceKey);
        return answer;
    }

    desktop::ExternalPluginLoadResult answer { true, {} };
    // Instrument slot keys and effect ids share this list, in the order of the calls.
    std::vector<std::string> shownSlots;
    // Stays empty until an effect editor is asked for, which tells "never asked" apart from "shown
    // as not bypassed".
    std::optional<bool> shownBypassed;
    std::function<bool(bool)> bypass;
    std::function<bool()> spaceKey;
};

class PadContentControllerFixture : public DesktopControllerFixture
{
protected:
    explicit PadContentControllerFixture(juce::String stemServiceAddress = {})
    {
        services.makePluginHost = [] { return std::make_unique<audio::IdleExternalPluginHost>(); };
        services.stemServiceKeyFile = keyFile;
        if (stemServiceAddress.isNotEmpty())
            services.stemServiceApiBaseUrl = stemServiceAddress;
        services.pluginEditorWindows = &windows;
        // Returns with the dialog still open, as it were: nothing goes on until the test calls
        // dialogCompletion, with an empty File for a cancel.
        services.chooseFile = [this](const desktop::DesktopFileChooserRequest& request,
                                     std::function<void(juce::File)> completion) {
            dialogTitles.push_back(request.title);
            dialogPatterns = request.patterns;
            dialogStartFolders.push_back(request.initialLocation);
            dialogCompletion = std::move(completion);
        };
        remakeController();
    }

    // A new controller in place of the old one, with the same services.
    void remakeController()
    {
        // The old controller goes first, so that two of them never share the windows and the key
        // file.
        controller.reset();
        controller = makeController({ { "Fake device", {} } }, services);
    }

    using Access = desktop::DesktopPlayerComponentTestAccess;
    decltype(auto) impl()
    {
        return desktop::DesktopPlayerComponentTestAccess::controllerImpl(*controller);
    }
    runtime::ProjectSession& session() { return Access::core(impl()).session; }
    // This is a reference, so a test that compares before and after an edit has to copy the list
    // or its size first.
    const std::vector<juce::String>& undoNames() { return Access::core(impl()).undoService.visibleUndoNames(); }

    // Leaves the shared instance id unset, so a test that needs a known id sets it on the returned
    // state.
    static domain::ExternalPluginInsertState instrument(const char* descriptiveName)
    {
        domain::ExternalPluginInsertState state;
        state.name = "Synth";
        state.descriptiveName = descriptiveName;
        state.formatName = "VST3";
        state.identifier = "VST3-Synth";
        state.fileOrIdentifier = "/plugins/Synth.vst3";
        return state;
    }

    juce::File keyFile = folder.file("application/stem-service.key");
    FakePluginEditorWindows windows;
    std::vector<juce::String> dialogTitles;
    juce::String dialogPatterns;
    std::vector<juce::File> dialogStartFolders;
    std::function<void(juce::File)> dialogCompletion;
    desktop::DesktopControllerServices services;
    // Declared last and so destroyed first, while the windows and the dialog records that its
    // services point to still exist.
    std::unique_ptr<desktop::DesktopPlayerComponent> controller;
};

} // namespace nolk::test
