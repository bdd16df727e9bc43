// The real application's header on a private 1920 x 1080 display with the project's name: one
// named with an emoji and CJK characters loaded, saved and loaded again, its emoji drawn (and not
// as the UI face's box) although the desktop's colour emoji face, which the framework cannot draw,
// comes first in the fallback order; and a 200-character name ending in an ellipsis in the full
// window and at the smallest, 900 x 600.
#include "tests/desktop/ApplicationHeaderTitle.h"
#include "tests/desktop/ApplicationUnderTest.h"
#include "tests/support/ScreenshotBrightRuns.h"

#include "domain/ProjectModel.h"
#include "sequencer/BoundedJsonParser.h"

#include <gtest/gtest.h>

namespace
{
using namespace std::chrono_literals;
using namespace nolk::test;
using Box = juce::Rectangle<int>;
using Faces = ApplicationHeaderTitle::Faces;

// A desktop that prefers its colour emoji face for every character the UI face lacks.
void preferColourEmoji(const juce::File& home)
{
    const auto config = home.getChildFile(".config/fontconfig/fonts.conf");
    ASSERT_TRUE(config.getParentDirectory().createDirectory());
    ASSERT_TRUE(config.replaceWithText(R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <match target="pattern">
    <edit name="family" mode="append" binding="strong"><string>Noto Color Emoji</string></edit>
  </match>
</fontconfig>
)"));
}

// Read as the application reads it: the writer escapes a character beyond the first 65536 as a
// surrogate pair, which the framework's own parser leaves as two broken characters.
juce::String savedName(const juce::File& package)
{
    juce::var parsed;
    nolk::sequencer::parseBoundedJson(package.getChildFile("project.json").loadFileAsString().toStdString(), parsed);
    return parsed.getProperty("projectName", {}).toString();
}

// The title's last columns in the capture hold a low, flat mark, as an ellipsis's last dot is: not
// a letter cut off at the area's edge. Its place is used up to a few characters from its end.
void expectTheTitleEndsInAnEllipsis(const juce::Image& shot, const ApplicationHeaderTitle& title)
{
    const auto area = title.titleArea();
    const Box band { title.projectTitleStart(), area.getCentreY() - 8, area.getRight() - title.projectTitleStart(), 16 };
    const auto marks = brightRuns(shot, band, false, 1, 0);
    ASSERT_GE(marks.size(), 4u) << "no title shows";
    const auto& last = marks.back();
    const auto rows = brightRuns(shot, { last.last - 1, band.getY(), 2, band.getHeight() }, true, 1, 0);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_LE(rows[0].last - rows[0].first + 1, 3) << "the title's end is not an ellipsis";
    EXPECT_GE(rows[0].first, band.getCentreY()) << "the title's last mark is not low";
    EXPECT_GT(last.last, band.getRight() - 40) << "the cut title leaves its place unused";
}

TEST(ProjectNamesInTheHeaderEndToEndTest, AnEmojiNameIsDrawnSavedAndReloadedAndALongNameEndsInAnEllipsis)
{
    ApplicationUnderTest app({ .screen = "1920x1080x24" });
    ASSERT_EQ(app.problem(), "");
    ASSERT_NO_FATAL_FAILURE(preferColourEmoji(app.home()));
    const auto piano = juce::String::fromUTF8("🎹");
    const auto emojiName = piano + juce::String::fromUTF8(" 夜のドライブ");
    const auto longName = juce::String::repeatedString("NIGHT DRIVE ", 17).substring(0, 200);
    ASSERT_EQ(longName.length(), 200);
    // The most recently changed package comes first in Load Recent.
    // Its first pad has a long name too, for the screenshots of the pages that draw it.
    auto longModel = nolk::domain::createDefaultDesktopProject();
    longModel.groups()[0].padTracks()[0].setCustomName(longName.substring(0, 60).toStdString());
    const auto longPackage = app.seedPackage(std::move(longModel), longName, {});
    ASSERT_TRUE(longPackage.isDirectory());
    const auto emojiPackage = app.seedPackage(nolk::domain::createDefaultDesktopProject(), emojiName, {});
    ASSERT_TRUE(emojiPackage.isDirectory());
    ASSERT_TRUE(app.start()) << "the main window or its header never showed";
    std::optional<ApplicationHeaderTitle> title(app.content());

    // Shown: the title is the one the application's faces draw, and where the emoji goes it is
    // not the UI face's box.
    ASSERT_TRUE(app.loadRecent(0)) << "File > Load Recent did not open the emoji project";
    ASSERT_TRUE(waitUntil([&] { return title->shows(app.capture(), emojiName); }, 60s))
        << "the header never showed the name as the application's faces draw it";
    const auto shot = app.settledCapture(title->titleArea());
    saveTestArtifact(shot.getClippedImage(title->titleArea()), "header-emoji-cjk-name.png");
    const Box emojiCell { title->projectTitleStart(), title->titleArea().getCentreY() - 9, 14, 18 };
    EXPECT_GT(title->differenceFrom(shot, emojiName, Faces::uiFaceAlone, emojiCell), 20)
        << "the emoji is drawn as the UI face's box";
    EXPECT_GT(title->differenceFrom(shot, juce::String::charToString(0x0378) + emojiName.substring(1),
                                    Faces::application, emojiCell),
              20)
        << "the emoji is drawn as the replacement character";

    // Saved in place and loaded again: the name is kept whole and shown the same.
    ASSERT_TRUE(app.saveInPlace(emojiPackage)) << "Ctrl+S did not save the project";
    EXPECT_EQ(savedName(emojiPackage), emojiName);
    ASSERT_TRUE(app.loadRecent(1)) << "File > Load Recent did not open the long-named project";
    ASSERT_TRUE(waitUntil([&] { return title->shows(app.capture(), longName); }, 60s))
        << "the header never showed the long name as the title component fits it";
    // The list's row of the emoji project is kept to look at.
    ASSERT_TRUE(app.menuBar().loadRecentProject(0, "load-recent-emoji-cjk.png"))
        << "File > Load Recent did not open the emoji project again";
    EXPECT_TRUE(waitUntil([&] { return title->shows(app.capture(), emojiName); }, 60s))
        << "the reloaded project's name is not shown the same";

    // The long name ends in an ellipsis in the full window and at the smallest size.
    ASSERT_TRUE(app.loadRecent(1)) << "File > Load Recent did not open the long-named project again";
    for (const auto size : { juce::Point<int>(1920, 1080), juce::Point<int>(900, 600) })
    {
        SCOPED_TRACE(size.toString());
        if (size.x != 1920)
        {
            ASSERT_TRUE(app.resizeWindow(size.x, size.y));
            title.emplace(app.content());
        }
        ASSERT_TRUE(waitUntil([&] { return title->shows(app.capture(), longName); }, 60s));
        const auto longShot = app.settledCapture();
        app.screenshot("header-long-name-" + juce::String(size.x) + ".png");
        expectTheTitleEndsInAnEllipsis(longShot, *title);
    }

    EXPECT_EQ(app.stop(), 0);
}

} // namespace
