/*
 * Publishes two desktop settings on an X display and holds them there until the object goes. The
 * settings are packed into one byte buffer, stored as a property on a small window that is never
 * mapped, and that window then takes the screen's XSETTINGS selection. The property is set before
 * the selection so that a client finding the owner can already read it. The open connection keeps
 * both alive, and a null `display` marks failure to connect or to become owner.
 */
#include "tests/support/XSettingsManager.h"

#include <X11/Xlib.h>

#include <cstdint>
#include <vector>

namespace nolk::test
{
namespace
{
// The XSETTINGS property in the byte order named in its first byte (here least significant first).
class XSettingsProperty
{
public:
    // The head takes 12 bytes: byte order and three zeros, serial, count. Nothing checks the count
    // against the add calls that follow, so the two must be kept in step.
    explicit XSettingsProperty(std::uint32_t settingCount)
    {
        bytes = { LSBFirst, 0, 0, 0 };
        appendCard32(0); // serial
        appendCard32(settingCount);
    }

    void addInteger(const std::string& name, std::uint32_t value)
    {
        appendHeader(0, name);
        appendCard32(value);
    }

    void addString(const std::string& name, const std::string& value)
    {
        appendHeader(1, name);
        appendCard32(static_cast<std::uint32_t>(value.size()));
        appendPadded(value);
    }

    const std::vector<unsigned char>& data() const noexcept { return bytes; }

private:
    void appendHeader(unsigned char type, const std::string& name)
    {
        bytes.push_back(type);
        bytes.push_back(0);
        // The length goes out as 16 bits, low byte first, and excludes the padding:
        // "Net/ThemeName" gives 13, 0 and then takes 16 bytes.
        bytes.push_back(static_cast<unsigned char>(name.size() & 0xff));
        bytes.push_back(static_cast<unsigned char>(name.size() >> 8));
        appendPadded(name);
        appendCard32(0); // the serial of the setting's last change
    }

    void appendCard32(std::uint32_t value)
    {
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<unsigned char>((value >> shift) & 0xff));
    }

    void appendPadded(const std::string& text)
    {
        bytes.insert(bytes.end(), text.begin(), text.end());
        // Padding by the size of the whole buffer works because each part before the text is a
        // multiple of four bytes long.
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
    }

    std::vector<unsigned char> bytes;
};
} // namespace

XSettingsManager::XSettingsManager(const std::string& displayName)
{
    display = XOpenDisplay(displayName.c_str());
    if (display == nullptr)
        return;

    XSettingsProperty settings(2);
    settings.addInteger("Gdk/WindowScalingFactor", 1);
    settings.addString("Net/ThemeName", "Adwaita");

    const auto screen = DefaultScreen(display);
    const auto owner = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, 1, 1, 0, 0, 0);
    const auto settingsAtom = XInternAtom(display, "_XSETTINGS_SETTINGS", False);
    XChangeProperty(display, owner, settingsAtom, settingsAtom, 8, PropModeReplace, settings.data().data(),
                    static_cast<int>(settings.data().size()));
    const auto selection = XInternAtom(display, ("_XSETTINGS_S" + std::to_string(screen)).c_str(), False);
    XSetSelectionOwner(display, selection, owner, CurrentTime);
    XSync(display, False);
    // Taking the selection returns no result, so the owner is read back; on a mismatch the
    // connection closes and the object tests false.
    if (XGetSelectionOwner(display, selection) != owner)
    {
        XCloseDisplay(display);
        display = nullptr;
    }
}

XSettingsManager::~XSettingsManager()
{
    // Closing the connection makes the server destroy the window and release the selection.
    if (display != nullptr)
        XCloseDisplay(display);
}

} // namespace nolk::test
