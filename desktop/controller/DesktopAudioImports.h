#pragma once

// The pages' audio imports run on the controller's import worker: the file is decoded,
// converted, hashed and copied into the project's folder there, behind a progress card with
// CANCEL, while the window keeps answering; the project changes only in the commit, back on the
// message thread. One import at a time.
#include "desktop/controller/DesktopBackgroundWorkers.h"
#include "desktop/shell/ProgressCardOverlay.h"
#include "runtime/BackgroundAudioImport.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace nolk::runtime
{
class ProjectSession;
}

namespace nolk::desktop
{

class DesktopAudioImports
{
public:
    struct Ports
    {
        runtime::ProjectSession& session;
        DesktopBackgroundWorkers& workers;
        ui::ThemeSettings& theme;
        // Sizes the card over the window before it shows.
        std::function<void(ProgressCardOverlay&)> placeCard;
        // A failure the user caused or must know of.
        std::function<void(const juce::String& message)> showImportError;
    };

    static constexpr const char* cardTitle = "IMPORT AUDIO";

    explicit DesktopAudioImports(Ports ports);
    // Cancels a running import; its late completion finds this object gone.
    ~DesktopAudioImports();

    DesktopAudioImports(const DesktopAudioImports&) = delete;
    DesktopAudioImports& operator=(const DesktopAudioImports&) = delete;

    // Starts the import. False, telling the user, while another runs; the import is then
    // dropped untouched.
    bool start(runtime::BackgroundAudioImport import);
    bool isImporting() const noexcept { return running != nullptr; }
    // As the card's CANCEL: the worker stops at its next block and nothing is imported.
    void cancel();

    ProgressCardOverlay& card() noexcept { return progressCard; }

private:
    struct Running;
    struct Outcome;

    // Hands the job to the import worker, as soon as the worker is free.
    void launch(std::shared_ptr<Running> job);
    DesktopBackgroundWorkers::Job work(std::shared_ptr<Running> job);
    void showProgress(std::uint64_t number, double fraction, const juce::String& message);
    void finish(std::shared_ptr<Running> job, Outcome outcome);

    Ports ports;
    ProgressCardOverlay progressCard;
    std::shared_ptr<Running> running;
    std::uint64_t importNumber = 0;
    // Completions posted by the worker hold it weakly: once it is gone they do nothing.
    std::shared_ptr<const bool> alive = std::make_shared<const bool>(true);
};

} // namespace nolk::desktop
