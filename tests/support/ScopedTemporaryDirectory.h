#pragma once

#include "tests/support/TemporaryFolder.h"

#include <cstdlib>
#include <optional>
#include <string>

namespace nolk::test
{

// Points TMPDIR at a folder of its own for its lifetime, so the temporary files this process
// makes land apart from those of the test processes running beside it.
class ScopedTemporaryDirectory
{
public:
    ScopedTemporaryDirectory()
    {
        if (const char* value = std::getenv("TMPDIR"))
            saved = value;
        ::setenv("TMPDIR", temporary.folder().getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedTemporaryDirectory()
    {
        if (saved)
            ::setenv("TMPDIR", saved->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }

    ScopedTemporaryDirectory(const ScopedTemporaryDirectory&) = delete;
    ScopedTemporaryDirectory& operator=(const ScopedTemporaryDirectory&) = delete;

private:
    TemporaryFolder temporary;
    std::optional<std::string> saved;
};

} // namespace nolk::test
