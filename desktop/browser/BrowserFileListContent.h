#pragma once

#include "ui/controls/DeferredComponentRelease.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace nolk::desktop
{

class BrowserRowButton;
class DesktopBrowserWorkspace;

// The scrolled content of the BROWSER page's list: one row button per entry, 42 px apart from
// 4 px below the top. Every refresh and every resize builds the rows anew; the old ones leave at
// once and are freed after the message that replaced them.
class BrowserFileListContent final : public juce::Component
{
public:
    explicit BrowserFileListContent(DesktopBrowserWorkspace& page);
    ~BrowserFileListContent() override;

    void rebuildRows();
    const std::vector<std::unique_ptr<BrowserRowButton>>& rows() const noexcept { return rows_; }

    void mouseDown(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void resized() override;

private:
    DesktopBrowserWorkspace& page;
    std::vector<std::unique_ptr<BrowserRowButton>> rows_;
    // A row's click may open a folder, which rebuilds the rows under it.
    ui::DeferredComponentRelease replacedRows;
};

} // namespace nolk::desktop
