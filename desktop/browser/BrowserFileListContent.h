#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace nolk::desktop
{

class BrowserRowButton;
class DesktopBrowserWorkspace;

// The scrolled content of the BROWSER page's list: one row button per entry, 42 px apart from
// 4 px below the top. Every refresh and every resize builds the rows anew, so a row never
// outlives its entry.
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
};

} // namespace nolk::desktop
