// A small window that hands one file to the window system's drag and drop: the first drag
// that starts in it drags the file given on the command line, as a file manager would.
//   nolk_file_drag_source <file> <x> <y> <width> <height>
// It prints "ready" once its window shows and "started" when the drag began.
#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{

class DragSourceWindow : public juce::Component
{
public:
    explicit DragSourceWindow(juce::String pathToDrag) : path(std::move(pathToDrag)) {}

    void paint(juce::Graphics& g) override { g.fillAll(juce::Colour(0xff3060c0)); }

    void mouseDrag(const juce::MouseEvent&) override
    {
        if (started)
            return;
        started = juce::DragAndDropContainer::performExternalDragDropOfFiles({ path }, false, this);
        std::cout << (started ? "started" : "refused") << std::endl;
    }

private:
    juce::String path;
    bool started = false;
};

class FileDragSourceApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "nolk_file_drag_source"; }
    const juce::String getApplicationVersion() override { return "1"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise(const juce::String&) override
    {
        const auto args = getCommandLineParameterArray();
        if (args.size() != 5)
        {
            std::cerr << "usage: nolk_file_drag_source <file> <x> <y> <width> <height>" << std::endl;
            setApplicationReturnValue(2);
            quit();
            return;
        }
        window = std::make_unique<DragSourceWindow>(args[0]);
        window->setBounds(args[1].getIntValue(), args[2].getIntValue(), args[3].getIntValue(), args[4].getIntValue());
        window->addToDesktop(juce::ComponentPeer::windowIsTemporary);
        window->setVisible(true);
        window->setAlwaysOnTop(true);
        std::cout << "ready" << std::endl;
    }

    void shutdown() override { window.reset(); }
    void systemRequestedQuit() override { quit(); }

private:
    std::unique_ptr<DragSourceWindow> window;
};

} // namespace

START_JUCE_APPLICATION(FileDragSourceApplication)
