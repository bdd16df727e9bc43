/*
 * Inspects windows on an X display through an Xlib connection of its own and turns their pixels
 * into JUCE images. A window is found by title among the root's children, and its id then goes
 * into the measuring, capturing and closing calls. Since X errors are swallowed, a vanished window
 * shows up as a zero, an empty rectangle or an invalid image, which callers must expect. The calls
 * use the display pointer unchecked, so the connection must be tested with its bool operator
 * first.
 */
#include "tests/support/XDisplayInspection.h"

#include "tests/support/BuildPaths.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <thread>

namespace nolk::test
{
namespace
{
// Xlib ignores the returned value. The request that failed still reports it through its own status
// or null result, which the callers test.
int ignoreXErrors(::Display*, XErrorEvent*)
{
    return 0;
}

std::string windowName(::Display* display, Window window)
{
    XTextProperty property {};
    std::string result;
    if (XGetWMName(display, window, &property) != 0 && property.value != nullptr)
    {
        // The length comes from nitems, and the copy is made before XFree releases Xlib's buffer.
        result.assign(reinterpret_cast<const char*>(property.value), property.nitems);
        XFree(property.value);
    }
    return result;
}

// Written through one bitmap access: the image's own per-pixel setter opens an access and
// notifies its listeners for every pixel, which made a window's capture cost a quarter of a
// second of processor time, and the tests capture again and again while they wait.
juce::Image toImage(XImage* shot, int width, int height)
{
    juce::Image image(juce::Image::RGB, width, height, false);
    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // Takes eight bits each for red, green and blue from the top down: 0x336699 becomes
            // 0x33, 0x66 and 0x99.
            const auto pixel = XGetPixel(shot, x, y);
            reinterpret_cast<juce::PixelRGB*>(pixels.getPixelPointer(x, y))
                ->setARGB(0xff, (juce::uint8) ((pixel >> 16) & 0xff), (juce::uint8) ((pixel >> 8) & 0xff),
                          (juce::uint8) (pixel & 0xff));
        }
    return image;
}
} // namespace

XConnection::XConnection(const std::string& displayName)
{
    // The handler belongs to the whole process, not to this connection, and is set before opening
    // so that it covers the first requests too. The destructor does not put the earlier one back.
    XSetErrorHandler(ignoreXErrors);
    display = XOpenDisplay(displayName.c_str());
    if (display != nullptr)
    {
        // A window manager would have created the close-protocol atoms; the
        // toolkit only speaks the protocol when they already exist.
        XInternAtom(display, "WM_PROTOCOLS", False);
        XInternAtom(display, "WM_DELETE_WINDOW", False);
        XSync(display, False);
    }
}

XConnection::~XConnection()
{
    if (display != nullptr)
        XCloseDisplay(display);
}

// Looks only at direct children of the root window, so a window nested inside another is not
// found. XQueryTree lists them from the bottom of the stack up; with equal titles the lowest
// viewable one wins.
Window XConnection::findViewableWindow(const std::string& title) const
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) != 0)
    {
        for (unsigned int i = 0; i < count && found == 0; ++i)
        {
            XWindowAttributes attributes {};
            if (XGetWindowAttributes(display, children[i], &attributes) != 0 && attributes.map_state == IsViewable
                && windowName(display, children[i]) == title)
                found = children[i];
        }
        // The child list is allocated by Xlib and must be freed whether or not a title matched.
        if (children != nullptr)
            XFree(children);
    }
    return found;
}

Window XConnection::waitForViewableWindow(const std::string& title, std::chrono::milliseconds limit) const
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;)
    {
        // The search comes before the deadline check, so a window that is already there is found
        // even with a zero limit.
        if (const auto window = findViewableWindow(title))
            return window;
        if (std::chrono::steady_clock::now() >= deadline)
            return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

juce::Rectangle<int> XConnection::windowBounds(Window window) const
{
    XWindowAttributes attributes {};
    if (XGetWindowAttributes(display, window, &attributes) == 0)
        return {};
    int x = 0, y = 0;
    Window child = 0;
    // The x and y in the attributes are relative to the parent window; translating the window's
    // own point 0, 0 to the root gives its place on the screen.
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    return { x, y, attributes.width, attributes.height };
}

int XConnection::windowDepth(Window window) const
{
    XWindowAttributes attributes {};
    return XGetWindowAttributes(display, window, &attributes) != 0 ? attributes.depth : 0;
}

juce::Image XConnection::capture(Window window) const
{
    XWindowAttributes attributes {};
    if (XGetWindowAttributes(display, window, &attributes) == 0)
        return {};
    // The server refuses this for a window that is unmapped or reaches beyond the screen; the
    // ignored error then arrives as a null image.
    XImage* shot = XGetImage(display, window, 0, 0, (unsigned) attributes.width, (unsigned) attributes.height,
                             AllPlanes, ZPixmap);
    if (shot == nullptr)
        return {};
    auto image = toImage(shot, attributes.width, attributes.height);
    // Frees the X image with its pixel data, which is possible because toImage has copied every
    // pixel.
    XDestroyImage(shot);
    return image;
}

juce::Image XConnection::captureScreen(juce::Rectangle<int> area) const
{
    XImage* shot = XGetImage(display, DefaultRootWindow(display), area.getX(), area.getY(), (unsigned) area.getWidth(),
                             (unsigned) area.getHeight(), AllPlanes, ZPixmap);
    if (shot == nullptr)
        return {};
    auto image = toImage(shot, area.getWidth(), area.getHeight());
    XDestroyImage(shot);
    return image;
}

void XConnection::sendDeleteWindow(Window window) const
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    // Format 32 selects the data.l array, whose items are longs even where a long has 64 bits.
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) XInternAtom(display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window.
    XSendEvent(display, window, False, NoEventMask, &event);
    // No reply is awaited, so without the flush the event could stay in Xlib's output buffer.
    XFlush(display);
}

juce::Image XConnection::settledCapture(Window window, juce::Rectangle<int> area, std::chrono::milliseconds apart,
                                        std::chrono::milliseconds limit) const
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    auto shot = capture(window);
    for (;;)
    {
        // Two looks some real time apart: nothing tells when the window has finished painting.
        std::this_thread::sleep_for(apart);
        auto next = capture(window);
        const auto compared = area.isEmpty() ? next.getBounds() : area.getIntersection(next.getBounds());
        // A failed capture or a changed size counts as movement, so a window that has gone runs on
        // to the limit. An area wholly outside the picture leaves no pixels to compare, and equal
        // sizes then suffice.
        bool same = next.isValid() && shot.isValid() && next.getBounds() == shot.getBounds();
        for (int y = compared.getY(); same && y < compared.getBottom(); ++y)
            for (int x = compared.getX(); same && x < compared.getRight(); ++x)
                same = next.getPixelAt(x, y) == shot.getPixelAt(x, y);
        // Each capture is compared with the one just before it, not with the first: captures A, B,
        // B settle on the third.
        shot = next;
        if (same || std::chrono::steady_clock::now() >= deadline)
            return shot;
    }
}

juce::File saveTestArtifact(const juce::Image& image, const juce::String& fileName)
{
    const juce::File directory(NOLK_TEST_ARTIFACT_DIR);
    directory.createDirectory();
    const auto file = directory.getChildFile(fileName);
    // FileOutputStream appends to an existing file, so an old picture has to go first. This also
    // keeps a stale one from remaining when there is no image to write.
    file.deleteFile();
    // A window that is gone captures as no image, and the PNG writer aborts the whole process on
    // a zero-sized one: the test's own checks report the window, so nothing is written.
    if (image.isNull() || image.getWidth() <= 0 || image.getHeight() <= 0)
        return file;
    juce::FileOutputStream stream(file);
    if (stream.openedOk())
        juce::PNGImageFormat().writeImageToStream(image, stream);
    return file;
}

} // namespace nolk::test
