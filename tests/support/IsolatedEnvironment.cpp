/*
 * Redirects four environment variables into a test's folder and puts them back on destruction.
 * Each change goes through set, which records the old value first; the environment belongs to the
 * whole process, so other threads see the change too.
 */
#include "tests/support/IsolatedEnvironment.h"

#include <cstdlib>
#include <sys/stat.h>

namespace nolk::test
{

IsolatedEnvironment::IsolatedEnvironment(const TemporaryFolder& root)
{
    set("HOME", root.file("home"));
    set("TMPDIR", root.file("tmp"));
    set("XDG_RUNTIME_DIR", root.file("run"));
    set("XDG_CONFIG_HOME", root.file("config"));
    root.file("home").createDirectory();
    root.file("tmp").createDirectory();
    // A runtime directory is expected to be open to its owner alone, hence the mode 0700 set next.
    root.file("run").createDirectory();
    ::chmod(root.file("run").getFullPathName().toRawUTF8(), 0700);
}

IsolatedEnvironment::~IsolatedEnvironment()
{
    // Undone in reverse, so a name set twice would end with its first saved value.
    for (auto it = saved.rbegin(); it != saved.rend(); ++it)
    {
        if (it->second)
            ::setenv(it->first, it->second->c_str(), 1);
        else
            ::unsetenv(it->first);
    }
}

void IsolatedEnvironment::set(const char* name, const juce::File& value)
{
    // An unset variable is saved as nullopt, distinct from an empty one, so it is unset again
    // later.
    const char* old = std::getenv(name);
    saved.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
    ::setenv(name, value.getFullPathName().toRawUTF8(), 1);
}

} // namespace nolk::test
