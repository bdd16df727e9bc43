#include "DesktopTestProcesses.h"

#include <fstream>
#include <sstream>

namespace nolk::test
{
namespace
{
// What follows the process name in /proc/<pid>/stat ("state parent ..."); the name may hold
// blanks and brackets. Empty when the process is gone. The file reports no size, so it is read
// as a stream.
juce::String statusAfterName(const juce::String& process)
{
    std::ifstream file("/proc/" + process.toStdString() + "/stat");
    std::stringstream text;
    text << file.rdbuf();
    return juce::String(text.str()).fromLastOccurrenceOf(")", false, false).trim();
}
} // namespace

std::vector<std::string> applicationEnvironment(const juce::File& home, const std::string& display)
{
    return { "HOME=" + home.getFullPathName().toStdString(), "XDG_CONFIG_HOME",
             "DISPLAY=" + (display.empty() ? std::string(":no-display") : display) };
}

std::vector<pid_t> childProcessesOf(pid_t parent)
{
    std::vector<pid_t> children;
    for (const auto& entry : juce::RangedDirectoryIterator(juce::File("/proc"), false, "*", juce::File::findDirectories))
    {
        const auto fields = juce::StringArray::fromTokens(statusAfterName(entry.getFile().getFileName()), " ", "");
        if (fields.size() > 2 && fields[1].getIntValue() == parent)
            children.push_back(entry.getFile().getFileName().getIntValue());
    }
    return children;
}

bool hasProcessEnded(pid_t process)
{
    const auto status = statusAfterName(juce::String(process));
    return status.isEmpty() || status.startsWith("Z");
}

} // namespace nolk::test
