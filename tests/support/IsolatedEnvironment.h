#pragma once

#include "tests/support/TemporaryFolder.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nolk::test
{

// Points HOME, TMPDIR and XDG_RUNTIME_DIR into a private folder for the test's lifetime, so
// that the library and work folders of the application land there.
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
