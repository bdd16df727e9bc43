#pragma once

#include <functional>

namespace nolk::desktop
{

// What the controller keeps of the import-from-phone panel: whether the current session's
// transfer was already handed on (one transfer is delivered once), which view shows (0 the
// automatic pairing view, else the manual one) and the selected page. Opening always starts a
// fresh session in the automatic view on the first page; closing stops the session.
class DesktopPhoneImportPanel
{
public:
    struct Ports
    {
        std::function<void()> refreshSettingsProjectList;
        // The number of pages of the panel's selector (0: none).
        std::function<int()> pageCount;
        std::function<void()> refreshPageButtons;
        std::function<void()> show;
        std::function<void()> hide;
        // The transfer server stops any running session before it starts a new one.
        std::function<void()> startImportSession;
        std::function<void()> stopImportSession;
        std::function<void()> repaint;
    };

    explicit DesktopPhoneImportPanel(Ports ports);

    void open();
    void close();

    bool deliveredLatch() const noexcept { return delivered; }
    int manualView() const noexcept { return manualViewFlag; }
    int selectedPage() const noexcept { return page; }
    // The panel's own controls.
    void markDelivered() noexcept { delivered = true; }
    void showManualView(int view) noexcept { manualViewFlag = view; }
    void selectPage(int index) noexcept { page = index; }

private:
    Ports ports;
    bool delivered = false;
    int manualViewFlag = 0;
    int page = 0;
};

} // namespace nolk::desktop
