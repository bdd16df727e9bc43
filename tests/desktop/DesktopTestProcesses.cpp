#include "DesktopTestProcesses.h"

namespace nolk::test
{

std::vector<std::string> applicationEnvironment(const juce::File& home, const std::string& display)
{
    return { "HOME=" + home.getFullPathName().toStdString(), "XDG_CONFIG_HOME",
             display.empty() ? std::string("DISPLAY") : "DISPLAY=" + display };
}

} // namespace nolk::test
