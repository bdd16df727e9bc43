#include "platform/DetachedProcessLauncher.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace nolk::platform
{

bool launchDetachedProcess(const std::vector<std::string>& arguments)
{
    if (arguments.empty())
        return false;

    // Everything the children use is prepared first: between fork and exec only
    // async-signal-safe calls are allowed.
    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    const pid_t middle = fork();
    if (middle < 0)
        return false;
    if (middle == 0)
    {
        // The middle child starts the program and leaves at once, so the program
        // is adopted by the system and is never our zombie.
        setsid();
        const pid_t program = fork();
        if (program == 0)
        {
            const int devNull = open("/dev/null", O_RDWR);
            if (devNull >= 0)
            {
                dup2(devNull, STDIN_FILENO);
                dup2(devNull, STDOUT_FILENO);
                dup2(devNull, STDERR_FILENO);
            }
            execvp(argv[0], argv.data());
            _exit(127);
        }
        _exit(program > 0 ? 0 : 1);
    }

    int status = 0;
    while (waitpid(middle, &status, 0) < 0)
    {
        if (errno != EINTR)
            return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool revealFolderInFileManager(const std::string& folder)
{
    return ! folder.empty() && launchDetachedProcess({ "xdg-open", folder });
}

bool openWithDefaultApplication(const std::string& path)
{
    return ! path.empty() && launchDetachedProcess({ "xdg-open", path });
}

} // namespace nolk::platform
