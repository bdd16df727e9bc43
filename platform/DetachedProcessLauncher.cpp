#include "platform/DetachedProcessLauncher.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace nolk::platform
{

namespace
{
// Reads the exec failure the program's process reports through the pipe: nothing arrives (end
// of file) when the exec succeeded, since the write end closes on exec.
bool programFailedToStart(int readEnd)
{
    int error = 0;
    for (;;)
    {
        const auto got = read(readEnd, &error, sizeof error);
        if (got < 0 && errno == EINTR)
            continue;
        return got != 0;
    }
}
} // namespace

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

    // The program's process writes its errno here when the exec fails; a successful exec closes it.
    int report[2] = { -1, -1 };
    if (pipe2(report, O_CLOEXEC) != 0)
        return false;

    const pid_t middle = fork();
    if (middle < 0)
    {
        close(report[0]);
        close(report[1]);
        return false;
    }
    if (middle == 0)
    {
        // The middle child starts the program and leaves at once, so the program
        // is adopted by the system and is never our zombie.
        setsid();
        const pid_t program = fork();
        if (program == 0)
        {
            close(report[0]);
            // Above the standard descriptors, which are replaced next.
            const int reportEnd = fcntl(report[1], F_DUPFD_CLOEXEC, 3);
            const int devNull = open("/dev/null", O_RDWR);
            if (devNull >= 0)
            {
                dup2(devNull, STDIN_FILENO);
                dup2(devNull, STDOUT_FILENO);
                dup2(devNull, STDERR_FILENO);
            }
            execvp(argv[0], argv.data());
            const int error = errno;
            if (reportEnd >= 0)
                (void) ! write(reportEnd, &error, sizeof error);
            _exit(127);
        }
        _exit(program > 0 ? 0 : 1);
    }

    close(report[1]);
    int status = 0;
    bool reaped = true;
    while (waitpid(middle, &status, 0) < 0)
    {
        if (errno != EINTR)
        {
            reaped = false;
            break;
        }
    }
    const bool started = reaped && WIFEXITED(status) && WEXITSTATUS(status) == 0 && ! programFailedToStart(report[0]);
    close(report[0]);
    return started;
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
