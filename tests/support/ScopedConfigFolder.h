#pragma once

#include "tests/support/TemporaryFolder.h"

#include <cstdlib>
#include <optional>
#include <string>

namespace nolk::test
{

// Points XDG_CONFIG_HOME at a folder of its own for its lifetime, so the MCP discovery file
// (and any other per-user file) of a test lands there.
class ScopedConfigFolder
{
public:
    ScopedConfigFolder() : folder(temporary.file("config"))
    {
        if (const char* value = std::getenv("XDG_CONFIG_HOME"))
            saved = value;
        ::setenv("XDG_CONFIG_HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedConfigFolder()
    {
        if (saved)
            ::setenv("XDG_CONFIG_HOME", saved->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
    }

    juce::File discoveryFile() const { return folder.getChildFile("Nolk Studio").getChildFile("mcp-server.json"); }

private:
    nolk::test::TemporaryFolder temporary;
    juce::File folder;
    std::optional<std::string> saved;
};

} // namespace nolk::test
