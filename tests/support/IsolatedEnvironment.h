#pragma once

#include "tests/support/TemporaryFolder.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nolk::test
{

// Points HOME, TMPDIR, XDG_RUNTIME_DIR and XDG_CONFIG_HOME into folders "home", "tmp", "run" and
// "config" of the given
// folder for its lifetime, so that what a test leaves in them can be seen, then restores them.
class IsolatedEnvironment
{
public:
    explicit IsolatedEnvironment(const TemporaryFolder& root);
    ~IsolatedEnvironment();

    IsolatedEnvironment(const IsolatedEnvironment&) = delete;
    IsolatedEnvironment& operator=(const IsolatedEnvironment&) = delete;

private:
    void set(const char* name, const juce::File& value);

    std::vector<std::pair<const char*, std::optional<std::string>>> saved;
};

} // namespace nolk::test
