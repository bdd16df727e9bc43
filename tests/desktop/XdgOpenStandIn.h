#pragma once

// A stand-in xdg-open for tests of what the application opens or reveals: it records its
// arguments instead of starting a program.
#include "tests/desktop/ApplicationUnderTest.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cstdlib>

namespace nolk::test
{

// Writes `folder`/xdg-open, which writes each of its arguments on a line of its own into
// `record` (whole, through a rename, so a reader never sees half of it). Returns the stand-in.
inline juce::File writeXdgOpenStub(const juce::File& folder, const juce::File& record)
{
    const auto stub = folder.getChildFile("xdg-open");
    EXPECT_TRUE(folder.createDirectory());
    EXPECT_TRUE(stub.replaceWithText("#!/bin/sh\nfor argument in \"$@\"; do printf '%s\\n' \"$argument\"; done > '"
                                     + record.getFullPathName() + ".part'\nmv '" + record.getFullPathName()
                                     + ".part' '" + record.getFullPathName() + "'\n",
                                     false, false, "\n")); // a shebang ending in CR names no interpreter
    EXPECT_TRUE(stub.setExecutePermission(true));
    return stub;
}

// Application options whose PATH finds the programs in `standInFolder` first.
inline ApplicationUnderTest::Options optionsWithStandInsOnPath(const juce::File& standInFolder)
{
    ApplicationUnderTest::Options options;
    const char* path = std::getenv("PATH");
    options.environment.push_back("PATH=" + standInFolder.getFullPathName().toStdString() + ":"
                                  + (path != nullptr ? path : "/usr/bin:/bin"));
    return options;
}

} // namespace nolk::test
