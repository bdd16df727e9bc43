#pragma once

namespace nolk::ui
{

// Told after every effective change of the live theme; themed components
// repaint, and re-apply colours they copied into framework widgets.
class ThemeListener
{
public:
    virtual ~ThemeListener() = default;
    virtual void themeChanged() = 0;
};

} // namespace nolk::ui
