#include "tests/support/McpSdkClient.h"

#include "tests/support/TestProcesses.h"

#include <cstdlib>
#include <vector>
#include <unistd.h>

namespace nolk::test
{

std::string findProgramOnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    juce::StringArray folders;
    folders.addTokens(path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin", ":", "");

    for (const auto& folder : folders)
    {
        const auto candidate = juce::File::isAbsolutePath(folder) ? juce::File(folder).getChildFile(name) : juce::File();
        if (candidate != juce::File() && ::access(candidate.getFullPathName().toRawUTF8(), X_OK) == 0)
            return candidate.getFullPathName().toStdString();
    }

    return {};
}

std::string prepareMcpSdkClient(const juce::File& source, const juce::File& work)
{
    const auto node = findProgramOnPath("node");
    const auto npm = findProgramOnPath("npm");

    if (node.empty() || npm.empty())
        return "node and npm are needed (scripts/install-dependencies.sh installs them)";

    if (! work.createDirectory())
        return "cannot create " + work.getFullPathName().toStdString();

    for (const char* name : { "package.json", "package-lock.json", "client.mjs" })
        if (! source.getChildFile(name).copyFileTo(work.getChildFile(name)))
            return std::string("cannot copy ") + name;

    const auto log = work.getChildFile("npm-ci.log");
    ChildProcess install({ "/bin/sh", "-c", "'" + npm + "' ci --no-audit --no-fund > npm-ci.log 2>&1" }, {}, -1,
                         work.getFullPathName().toStdString());
    const auto exitCode = install.waitForExit(std::chrono::minutes(5));

    if (exitCode != 0)
        return "npm ci failed (" + (exitCode ? std::to_string(*exitCode) : std::string("hung")) + "):\n"
               + log.loadFileAsString().toStdString();

    return {};
}

namespace
{
McpSdkClientRun runClient(const juce::File& work, const juce::File& discoveryFile,
                          const std::vector<std::string>& modeArguments)
{
    const auto report = work.getChildFile("report.json");
    report.deleteFile();

    std::vector<std::string> arguments { findProgramOnPath("node"), "client.mjs",
                                         discoveryFile.getFullPathName().toStdString(),
                                         report.getFullPathName().toStdString() };
    arguments.insert(arguments.end(), modeArguments.begin(), modeArguments.end());

    ChildProcess client(arguments, {}, -1, work.getFullPathName().toStdString());
    McpSdkClientRun run;
    run.exitCode = client.waitForExit(std::chrono::minutes(2));
    run.report = juce::JSON::parse(report);
    return run;
}
} // namespace

McpSdkClientRun runMcpSdkClient(const juce::File& work, const juce::File& discoveryFile, bool bare)
{
    return runClient(work, discoveryFile, bare ? std::vector<std::string> { "bare" } : std::vector<std::string> {});
}

McpSdkClientRun runMcpSdkClientCalls(const juce::File& work, const juce::File& discoveryFile, const juce::var& calls)
{
    const auto callsFile = work.getChildFile("calls.json");
    if (! callsFile.replaceWithText(juce::JSON::toString(calls, true)))
        return {};

    return runClient(work, discoveryFile, { "calls", callsFile.getFullPathName().toStdString() });
}

} // namespace nolk::test
