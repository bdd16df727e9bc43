/*
 * Installs a Node client into a work folder and runs it as a child process, passing results back
 * through JSON files. prepareMcpSdkClient has to succeed first; it checks, copies and installs
 * under a file lock. The three run functions differ only in the mode arguments they hand to
 * runClient, which starts the client in the work folder, waits for it and reads its report. Runs
 * take no lock, so their files carry names of their own.
 */
#include "tests/support/McpSdkClient.h"

#include "tests/support/TestProcesses.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <vector>
#include <unistd.h>

namespace nolk::test
{

// Takes the first executable match in PATH order, with a usual set of folders when PATH is not
// set.
std::string findProgramOnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    juce::StringArray folders;
    folders.addTokens(path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin", ":", "");

    for (const auto& folder : folders)
    {
        // Relative and empty PATH entries become an empty File and are skipped, since juce::File
        // expects an absolute path.
        const auto candidate = juce::File::isAbsolutePath(folder) ? juce::File(folder).getChildFile(name) : juce::File();
        if (candidate != juce::File() && ::access(candidate.getFullPathName().toRawUTF8(), X_OK) == 0)
            return candidate.getFullPathName().toStdString();
    }

    return {};
}

namespace
{
// Test processes that run side by side share the work folder: one installs at a time, and the
// others find it installed and leave it alone, since `npm ci` first deletes what a running client
// reads.
class WorkFolderLock
{
public:
    // The folder must exist already, as the lock file is created in it. O_CLOEXEC keeps the
    // descriptor out of programs started meanwhile, which could otherwise hold the lock after this
    // object is gone. A signal may interrupt the wait, so EINTR tries again.
    explicit WorkFolderLock(const juce::File& work)
        : fd(::open(work.getChildFile("prepare.lock").getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0644))
    {
        if (fd >= 0)
            while (::flock(fd, LOCK_EX) != 0 && errno == EINTR)
            {
            }
    }
    ~WorkFolderLock()
    {
        // Closing the descriptor releases the lock; the file itself stays for the next process.
        if (fd >= 0)
            ::close(fd);
    }
    WorkFolderLock(const WorkFolderLock&) = delete;
    WorkFolderLock& operator=(const WorkFolderLock&) = delete;

    bool isHeld() const noexcept { return fd >= 0; }

private:
    int fd;
};

const char* const clientFiles[] = { "package.json", "package-lock.json", "client.mjs" };

// The marker alone is not enough: a changed script or lock file in the source must lead to a new
// install, so the contents are compared too.
bool isInstalledFrom(const juce::File& source, const juce::File& work)
{
    if (! work.getChildFile("npm-ci.done").existsAsFile())
        return false;
    for (const char* name : clientFiles)
        if (! work.getChildFile(name).hasIdenticalContentTo(source.getChildFile(name)))
            return false;
    return true;
}

// A name of this run's own for a file in the shared work folder.
juce::String runFileName(const char* stem)
{
    // The process id separates test processes and the counter separates runs within one, giving
    // names such as "report-4711-1.json".
    static std::atomic<int> counter { 0 };
    return juce::String(stem) + "-" + juce::String(::getpid()) + "-" + juce::String(++counter) + ".json";
}
} // namespace

std::string prepareMcpSdkClient(const juce::File& source, const juce::File& work)
{
    const auto node = findProgramOnPath("node");
    const auto npm = findProgramOnPath("npm");

    if (node.empty() || npm.empty())
        return "node and npm are needed (scripts/install-dependencies.sh installs them)";

    if (! work.createDirectory())
        return "cannot create " + work.getFullPathName().toStdString();

    // Held until the function returns, so the check, the copying and the install are one step to
    // other processes.
    const WorkFolderLock lock(work);
    if (! lock.isHeld())
        return "cannot lock " + work.getFullPathName().toStdString();
    if (isInstalledFrom(source, work))
        return {};
    // The marker goes before the first copy. If it stayed and the install then failed, the next
    // call would find it beside matching files and take the broken install for a finished one.
    work.getChildFile("npm-ci.done").deleteFile();

    for (const char* name : clientFiles)
        if (! source.getChildFile(name).copyFileTo(work.getChildFile(name)))
            return std::string("cannot copy ") + name;

    const auto log = work.getChildFile("npm-ci.log");
    // The shell is there for the redirection, and the quotes keep an npm path with spaces in one
    // piece. The log's relative name resolves in the work folder.
    ChildProcess install({ "/bin/sh", "-c", "'" + npm + "' ci --no-audit --no-fund > npm-ci.log 2>&1" }, {}, -1,
                         work.getFullPathName().toStdString());
    const auto exitCode = install.waitForExit(std::chrono::minutes(5));

    // An empty optional also differs from 0, so a wait that ended without an exit code lands here
    // and is reported as "hung".
    if (exitCode != 0)
        return "npm ci failed (" + (exitCode ? std::to_string(*exitCode) : std::string("hung")) + "):\n"
               + log.loadFileAsString().toStdString();

    // Written last, so the marker exists only after npm ci has returned 0.
    work.getChildFile("npm-ci.done").create();
    return {};
}

namespace
{
McpSdkClientRun runClient(const juce::File& work, const juce::File& discoveryFile,
                          const std::vector<std::string>& modeArguments)
{
    const auto report = work.getChildFile(runFileName("report"));
    // Process ids come round again, and a leftover report of the same name would pass for this
    // run's if the client wrote none.
    report.deleteFile();

    std::vector<std::string> arguments { findProgramOnPath("node"), "client.mjs",
                                         discoveryFile.getFullPathName().toStdString(),
                                         report.getFullPathName().toStdString() };
    // Mode arguments come after the script, discovery file and report path, whose positions are
    // the same in every mode.
    arguments.insert(arguments.end(), modeArguments.begin(), modeArguments.end());

    ChildProcess client(arguments, {}, -1, work.getFullPathName().toStdString());
    McpSdkClientRun run;
    run.exitCode = client.waitForExit(std::chrono::minutes(2));
    run.report = juce::JSON::parse(report);
    report.deleteFile();
    return run;
}
} // namespace

McpSdkClientRun runMcpSdkClient(const juce::File& work, const juce::File& discoveryFile, bool bare)
{
    return runClient(work, discoveryFile, bare ? std::vector<std::string> { "bare" } : std::vector<std::string> {});
}

McpSdkClientRun runMcpSdkClientCalls(const juce::File& work, const juce::File& discoveryFile, const juce::var& calls)
{
    const auto callsFile = work.getChildFile(runFileName("calls"));
    // If the calls cannot be written, no client starts and the result has neither an exit code nor
    // a report.
    if (! callsFile.replaceWithText(juce::JSON::toString(calls, true)))
        return {};

    auto run = runClient(work, discoveryFile, { "calls", callsFile.getFullPathName().toStdString() });
    callsFile.deleteFile();
    return run;
}

McpSdkClientRun runMcpSdkClientAgainstGolden(const juce::File& work, const juce::File& discoveryFile,
                                             const juce::File& goldenFile)
{
    // The full path is needed because the client runs in the work folder, not in the test's own.
    return runClient(work, discoveryFile, { "golden", goldenFile.getFullPathName().toStdString() });
}

} // namespace nolk::test
