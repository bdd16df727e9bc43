#pragma once

// What a desktop session's settings manager publishes on its X display (the XSETTINGS
// selection): the window scale and the theme name. The framework reads them from there; on a
// display without them it asks the desktop's settings tool instead, in a child process forked
// each time it looks at the screens or the theme, which in a large test process (under the
// address sanitizer above all) cost more than the tests themselves.
#include <string>

// Xlib's own header defines macros that clash with the test framework's, so it stays in the
// implementation.
struct _XDisplay;

namespace nolk::test
{

class XSettingsManager
{
public:
    // Publishes the settings on the display for as long as this object lives.
    explicit XSettingsManager(const std::string& displayName);
    ~XSettingsManager();

    XSettingsManager(const XSettingsManager&) = delete;
    XSettingsManager& operator=(const XSettingsManager&) = delete;

    explicit operator bool() const noexcept { return display != nullptr; }

private:
    _XDisplay* display = nullptr;
};

} // namespace nolk::test
