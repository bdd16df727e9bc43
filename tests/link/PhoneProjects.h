#pragma once

#include "domain/ProjectModel.h"
#include "tests/support/TemporaryFolder.h"

#include <juce_core/juce_core.h>

#include <map>
#include <string>

namespace nolk::link::test
{

// Every file below a folder by its relative path, with its bytes.
std::map<std::string, std::string> filesBelow(const juce::File& folder);

// A pattern as the sequencer stores it in a project.
inline constexpr const char* phonePatternJson = R"({"patterns": [{"name": "Pattern 1", "steps": [1, 0, 0, 1, 0, 1, 0, 0]}], "swing": 0.25})";

// The JSON a text holds, written one way, so that two layouts of one value compare equal.
std::string normalisedJson(const std::string& text);

struct PhoneProject
{
    juce::File package;
    domain::ProjectModel model;
};

// A project saved on the phone, "Phone Song", whose first two pads play their own sample of
// `framesPerSample` stereo frames of noise (which does not compress) and which holds a
// pattern, as the library writes it.
PhoneProject savedPhoneProject(const nolk::test::TemporaryFolder& temporary, int framesPerSample = 300'000);

} // namespace nolk::link::test
