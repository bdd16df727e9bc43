#include "DesktopTestProcesses.h"

#include <csignal>
#include <unistd.h>

namespace nolk::test
{

std::vector<std::string> applicationEnvironment(const juce::File& home, const std::string& display)
{
    return { "HOME=" + home.getFullPathName().toStdString(), "XDG_CONFIG_HOME",
             display.empty() ? std::string("DISPLAY") : "DISPLAY=" + display };
}

std::optional<int> runXdotool(const std::string& display, const std::vector<std::string>& arguments)
{
    std::vector<std::string> command { "/usr/bin/xdotool" };
    command.insert(command.end(), arguments.begin(), arguments.end());
    ChildProcess xdotool(command, { "DISPLAY=" + display });
    return xdotool.waitForExit(std::chrono::seconds(60));
}

VirtualDisplay::VirtualDisplay(const std::string& screen)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return;
    server = std::make_unique<ChildProcess>(std::vector<std::string> { "/usr/bin/Xvfb", "-displayfd",
                                                                       std::to_string(pipeEnds[1]), "-screen", "0",
                                                                       screen, "-nolisten", "tcp" },
                                            std::vector<std::string> {}, pipeEnds[1]);
    close(pipeEnds[1]);

    std::string number;
    char c = 0;
    while (read(pipeEnds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(pipeEnds[0]);
    if (!number.empty())
        name = ":" + number;
}

VirtualDisplay::~VirtualDisplay()
{
    if (server != nullptr)
    {
        server->signal(SIGTERM);
        server->waitForExit(std::chrono::milliseconds(5000));
    }
}

} // namespace nolk::test
