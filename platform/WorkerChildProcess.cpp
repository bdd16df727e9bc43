#include "platform/WorkerChildProcess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace nolk::platform
{

namespace
{
// Written by the child when exec fails, so the parent can tell a program that never ran.
constexpr int execFailedCode = 127;
} // namespace

WorkerChildProcess::~WorkerChildProcess()
{
    kill();
}

bool WorkerChildProcess::start(const std::vector<std::string>& arguments)
{
    if (arguments.empty() || processId > 0)
        return false;

    // Everything the child uses is prepared first: between fork and exec only async-signal-safe
    // calls are allowed.
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    // A pipe closed on exec tells the parent whether exec succeeded: a byte arrives only when
    // it failed.
    int execReport[2] = { -1, -1 };
    if (::pipe2(execReport, O_CLOEXEC) != 0)
        return false;

    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child < 0)
    {
        ::close(execReport[0]);
        ::close(execReport[1]);
        return false;
    }
    if (child == 0)
    {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The parent may have died before the line above took effect.
        if (::getppid() != parent)
            ::_exit(execFailedCode);
        const int devNull = ::open("/dev/null", O_RDWR);
        if (devNull >= 0)
        {
            ::dup2(devNull, STDIN_FILENO);
            ::dup2(devNull, STDOUT_FILENO);
            ::dup2(devNull, STDERR_FILENO);
        }
        ::execv(argv[0], argv.data());
        const char failed = 1;
        [[maybe_unused]] const auto written = ::write(execReport[1], &failed, 1);
        ::_exit(execFailedCode);
    }

    ::close(execReport[1]);
    char failed = 0;
    ssize_t got = 0;
    do
        got = ::read(execReport[0], &failed, 1);
    while (got < 0 && errno == EINTR);
    ::close(execReport[0]);

    processId = child;
    if (got > 0)
    {
        reap(0);
        processId = -1;
        finalCode.reset();
        return false;
    }
    return true;
}

bool WorkerChildProcess::isRunning()
{
    if (processId <= 0 || finalCode)
        return false;
    reap(WNOHANG);
    return ! finalCode;
}

void WorkerChildProcess::kill()
{
    if (processId <= 0 || finalCode)
        return;
    ::kill(processId, SIGKILL);
    reap(0);
}

void WorkerChildProcess::reap(int options)
{
    int status = 0;
    pid_t result = 0;
    do
        result = ::waitpid(processId, &status, options);
    while (result < 0 && errno == EINTR);

    if (result == processId)
    {
        if (WIFEXITED(status))
            finalCode = WEXITSTATUS(status);
        else if (WIFSIGNALED(status))
            finalCode = 128 + WTERMSIG(status);
        else
            finalCode = 128;
    }
    else if (result < 0)
    {
        // Reaped elsewhere (or never ours): nothing more can be learnt about it.
        finalCode = 128;
    }
}

} // namespace nolk::platform
