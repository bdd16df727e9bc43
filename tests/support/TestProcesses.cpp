/*
 * Starts programs by fork and execve, follows them to an exit code, and builds xdotool runs and a
 * private X server on top of that. ChildProcess remembers a process id and, once the child is
 * reaped, its exit code; those two decide whether a later signal, wait or destructor still acts on
 * the process. VirtualDisplay starts Xvfb through it, learns the display number from a pipe, and
 * only then creates the settings manager for that display. Its destructor takes the two down in
 * reverse order.
 */
#include "tests/support/TestProcesses.h"

#include "tests/support/XSettingsManager.h"

#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace nolk::test
{
namespace
{
// For a bare "NAME" find gives npos, so substr returns the whole entry; "NAME=value" and "NAME"
// thus compare equal.
std::string variableName(const std::string& entry)
{
    return entry.substr(0, entry.find('='));
}
} // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& arguments,
                           const std::vector<std::string>& environmentChanges, int keepOpenFd,
                           const std::string& workingDirectory)
{
    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        const std::string text = *entry;
        bool changed = false;
        // An inherited variable named by a change is dropped here; changes with a value are
        // appended below. "DISPLAY=:5" therefore replaces the inherited entry, while a bare
        // "DISPLAY" only removes it.
        for (const auto& change : environmentChanges)
            changed = changed || variableName(change) == variableName(text);
        if (!changed)
            environment.push_back(text);
    }
    for (const auto& change : environmentChanges)
        if (change.find('=') != std::string::npos)
            environment.push_back(change);
    // The pointers reach into the strings of environment, so they are taken only after that vector
    // has stopped growing.
    std::vector<char*> envp;
    for (auto& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    // Read before the fork, so that the child can tell whether its parent died before prctl took
    // effect; no death signal would come for that.
    const pid_t parent = getpid();
    processId = fork();
    // The parent returns here, and so does a failed fork, which leaves -1 and isStarted() false.
    if (processId != 0)
        return;

    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        _exit(127);
    if (!workingDirectory.empty() && chdir(workingDirectory.c_str()) != 0)
        _exit(127);
    const int devNull = open("/dev/null", O_RDWR);
    dup2(devNull, STDIN_FILENO);
    dup2(devNull, STDOUT_FILENO);
    dup2(devNull, STDERR_FILENO);
    for (int fd = 3; fd < 1024; ++fd)
        if (fd != keepOpenFd)
            close(fd);
    execve(argv[0], argv.data(), envp.data());
    // Reached only when execve failed. _exit skips the exit handlers and stream buffers copied
    // from the test process; the parent sees 127.
    _exit(127);
}

ChildProcess::~ChildProcess()
{
    // The check also keeps a failed fork's -1 away from kill, which would take it as every process
    // it may signal.
    if (isStarted() && !exitCode)
    {
        ::kill(processId, SIGKILL);
        waitForExit(std::chrono::seconds(10));
    }
}

std::optional<int> ChildProcess::waitForExit(std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (isStarted() && !exitCode)
    {
        int status = 0;
        // WNOHANG keeps the limit in force. A child ended by SIGKILL (9) gives 128 + 9 = 137.
        if (waitpid(processId, &status, WNOHANG) == processId)
            exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        else if (std::chrono::steady_clock::now() >= deadline)
            break;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return exitCode;
}

void ChildProcess::signal(int signalNumber)
{
    if (isStarted() && !exitCode)
        ::kill(processId, signalNumber);
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;)
    {
        // Asked before the deadline is looked at, so even a zero limit checks once.
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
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
    // With the parent's copy closed, the read below meets end of file if the server exits without
    // writing a number; otherwise it would block forever.
    close(pipeEnds[1]);

    std::string number;
    char c = 0;
    while (read(pipeEnds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(pipeEnds[0]);
    if (!number.empty())
    {
        name = ":" + number;
        settings = std::make_unique<XSettingsManager>(name);
    }
}

VirtualDisplay::~VirtualDisplay()
{
    settings.reset();
    if (server != nullptr)
    {
        server->signal(SIGTERM);
        server->waitForExit(std::chrono::milliseconds(5000));
    }
}

} // namespace nolk::test
