#pragma once

#include <juce_core/juce_core.h>

namespace nolk::mcp
{

// Owns a rendered temporary file and deletes it when the scope ends, whether the analysis
// over it succeeded or threw.
class TempFileCleanup
{
public:
    explicit TempFileCleanup(juce::File fileToDelete) : file(std::move(fileToDelete)) {}
    ~TempFileCleanup()
    {
        if (file != juce::File())
            file.deleteFile();
    }

    TempFileCleanup(const TempFileCleanup&) = delete;
    TempFileCleanup& operator=(const TempFileCleanup&) = delete;

    const juce::File& getFile() const noexcept { return file; }

private:
    juce::File file;
};

} // namespace nolk::mcp
