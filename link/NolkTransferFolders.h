#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace nolk::link
{

// Where resumable transfers keep their files: "Nolk Studio Transfers" in the library's
// private operations folder, one folder per transfer with its package file and resume.json.
// Every name here is computed from the transfer's id and format, never taken from a file.

juce::File transferTempRoot(const juce::File& operationsFolder);

// The transfer id with everything but ASCII letters, digits, '-' and '_' removed, or a new
// UUID when nothing is left; at most 96 characters.
juce::String transferFolderName(const std::string& transferId);

// ".pallo" for a Pallo project, ".nolkstudioprojpkg" for anything else.
juce::String packageExtensionFor(const std::string& sourceFormat);

// "package" + the extension + ".partial".
juce::String resumablePackageFileName(const std::string& sourceFormat);

inline constexpr const char* resumeFileName = "resume.json";

} // namespace nolk::link
