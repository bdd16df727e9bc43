#pragma once

// View > History opened on the real application to count the undo steps an agent's calls made.
#include "tests/desktop/ApplicationHistoryModal.h"
#include "tests/desktop/ApplicationUnderTest.h"
#include "tests/support/XDisplayInspection.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace nolk::test
{

// Opens View > History, waits until its list shows `rows` rows (the shot is saved as `artifact`)
// and closes it again.
inline ::testing::AssertionResult historyShowsRows(ApplicationUnderTest& app, int rows, const juce::String& artifact)
{
    ApplicationHistoryModal history(app.connection(), app.displayName(), app.mainWindow(), app.content(),
                                    applicationHeaderBackground);
    const bool counted = history.open(
        [rows](const ApplicationHistoryModal::Lines& lines) { return lines.size() == static_cast<std::size_t>(rows); });
    saveTestArtifact(history.shot, artifact);
    if (! counted)
        return ::testing::AssertionFailure() << "HISTORY lists " << history.textLines(history.shot).size()
                                             << " rows, not " << rows << " (" << artifact << ")";
    if (! history.close())
        return ::testing::AssertionFailure() << "HISTORY stayed open";
    return ::testing::AssertionSuccess();
}

} // namespace nolk::test
