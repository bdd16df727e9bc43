// A small window that hands files to the window system's drag and drop: the first drag that
// starts in it drags the files given on the command line together, as a file manager would.
//   nolk_file_drag_source <file>... <x> <y> <width> <height>
// Its colour tells a test where the drag stands: blue once it shows, green while its drag runs,
// amber once the drag has ended (dropped or not), red if the window system refused to start it.
// A press in it after a drag has ended starts another.
#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{

class DragSourceWindow : public juce::Component
{
public:
    explicit DragSourceWindow(juce::StringArray pathsToDrag) : paths(std::move(pathsToDrag)) {}

    void paint(juce::Graphics& g) override { g.fillAll(juce::Colour(colour)); }

    void mouseDrag(const juce::MouseEvent&) override
    {
        if (colour == dragging)
            return;
        const bool started = juce::DragAndDropContainer::performExternalDragDropOfFiles(
            paths, false, this, [safe = juce::Component::SafePointer<DragSourceWindow>(this)] {
                if (safe != nullptr)
                    safe->show(ended);
            });
        show(started ? dragging : refused);
        std::cout << (started ? "started" : "refused") << std::endl;
    }

private:
    static constexpr juce::uint32 ready = 0xff3060c0, dragging = 0xff30c060, ended = 0xffc0a030, refused = 0xffc03030;

    void show(juce::uint32 newColour)
    {
        colour = newColour;
        repaint();
    }

    juce::StringArray paths;
    juce::uint32 colour = ready;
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
        if (args.size() < 5)
        {
            std::cerr << "usage: nolk_file_drag_source <file>... <x> <y> <width> <height>" << std::endl;
            setApplicationReturnValue(2);
            quit();
            return;
        }
        const int geometry = args.size() - 4;
        juce::StringArray files;
        for (int index = 0; index < geometry; ++index)
            files.add(args[index]);
        window = std::make_unique<DragSourceWindow>(files);
        window->setBounds(args[geometry].getIntValue(), args[geometry + 1].getIntValue(),
                          args[geometry + 2].getIntValue(), args[geometry + 3].getIntValue());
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
