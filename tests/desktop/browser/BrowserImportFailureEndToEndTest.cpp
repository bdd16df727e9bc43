// The real application with a fresh home holding ~/Samples with three files named like audio that
// are not: "Cut.mp3" and "Cut.wav" (their audio cut short of what their headers say) and
// "Notes.wav" (text). Each is dragged from the BROWSER onto the song timeline, as a new user
// might; each drop shows the problem card ("Audio import failed" with the importer's reason) over
// the window, and OK takes it away.
#include "tests/desktop/ApplicationUnderTest.h"
#include "tests/desktop/ScreenshotColourProbes.h"
#include "tests/desktop/browser/BrowserPageOnScreen.h"
#include "tests/desktop/browser/BrowserPointerGestures.h"
#include "tests/support/DamagedAudioFiles.h"
#include "tests/support/GeneratedAudioFiles.h"
#include "tests/support/ImageComparison.h"

#include "desktop/settings/DesktopExternalPluginProblemOverlay.h"

#include <gtest/gtest.h>

namespace
{
using namespace std::chrono_literals;
using namespace nolk::test;
using Box = juce::Rectangle<int>;
using Card = nolk::desktop::DesktopExternalPluginProblemOverlay;

// The files are written before the application starts, so they are there when the page first lists
// them. Each file then goes through the same round of drag, drop, card and OK, in one running
// application.
TEST(BrowserImportFailureEndToEndTest, FilesThatAreNoAudioShowTheProblemCardWhenDroppedOnTheSong)
{
    ApplicationUnderTest app({});
    ASSERT_EQ(app.problem(), "");
    // The object is built before the files because it provides the home they go into; start()
    // comes only after them.
    const auto samples = app.home().getChildFile("Samples");
    ASSERT_TRUE(samples.createDirectory());
    ASSERT_TRUE(app.library().createDirectory());
    ASSERT_TRUE(DamagedAudioFiles::writeTruncatedMp3(samples.getChildFile("Cut.mp3"), {}));
    ASSERT_TRUE(GeneratedAudioFiles::writeTruncatedWav(samples.getChildFile("Cut.wav"), {}));
    // The listing goes by extension, so this text still gets a row and can be dragged; it is the
    // import that has to refuse it.
    ASSERT_TRUE(samples.getChildFile("Notes.wav").replaceWithText("Shopping list: milk, eggs."));
    ASSERT_TRUE(app.start()) << "the main window or its header never showed";

    const auto content = app.content();
    const BrowserPageOnScreen page(content);
    const auto& layout = page.layout;
    const auto row = [&](int index) { return browserListRow(layout, index); };
    // Reads one pixel near the right end of each row, 3 below its top. The first `count` rows must
    // have the row background and the next must not, so the check is for an exact number and not a
    // minimum. All pixels come from one capture, so they show the same moment.
    const auto listShows = [&](int count) {
        const auto shot = app.capture();
        for (int i = 0; i < count; ++i)
            if (!near(shot.getPixelAt(row(i).getRight() - 20, row(i).getY() + 3), browserRowBackground, 3))
                return false;
        return !near(shot.getPixelAt(row(count).getRight() - 20, row(count).getY() + 3), browserRowBackground, 3);
    };
    // The centre of the tags label is where the pointer rests between clicks, away from the button
    // and rows that are clicked.
    const auto clickUntil = [&](juce::Point<int> at, const std::function<bool()>& done) {
        return clickUntilShown(app, at, layout.tagsLabel.getCentre(), done);
    };
    // BROWSER (home: "..", Documents, Samples), then Samples: "..", Cut.mp3, Cut.wav, Notes.wav.
    ASSERT_TRUE(clickUntil(page.browserButton.getCentre(), [&] { return listShows(3); }))
        << "the BROWSER page never showed";
    // Samples is open once it lists four rows and the second no longer reads Documents.
    const auto documentsRow = app.capture().getClippedImage(row(1)).createCopy();
    // The threshold of 20 changed pixels tells a new row text from an unchanged one.
    ASSERT_TRUE(clickUntil(row(2).getCentre(), [&] {
        return listShows(4)
               && changedPixels(documentsRow, app.capture().getClippedImage(row(1)), documentsRow.getBounds()) > 20;
    })) << "Samples did not open";
    app.screenshot("browser-failing-files.png");

    // The layout is calculated from a zero origin and then moved by the content's position,
    // because captures and pointer moves use the display's coordinates. The card and its OK button
    // below are placed the same way.
    const auto metrics = nolk::ui::calculateDesktopWorkspaceLayoutMetrics(content.withZeroOrigin(), 0.5f, false);
    const auto timelineBody = metrics.timelineBody + content.getPosition();
    const juce::Point<int> onTheSong { timelineBody.getX() + metrics.trackList.getWidth() + 100, timelineBody.getY() + 102 };
    const auto card = Card::cardBounds(content.withZeroOrigin()) + content.getPosition();
    const auto ok = Card::okBounds(content.withZeroOrigin()) + content.getPosition();

    // Indexed by list row. Row 0 is "..", so the first name is an empty filler, as in `shots`
    // below.
    const char* const names[] = { "", "Cut.mp3", "Cut.wav", "Notes.wav" };
    const auto log = app.home().getChildFile(".config/Nolk Studio/nolkstudio-current.log");
    for (const int index : { 1, 2, 3 })
    {
        SCOPED_TRACE(names[index]);
        // Taken anew in each round, just before the drag, so whatever an earlier round left on the
        // timeline is not counted as a change. The copy keeps the pixels apart from the capture
        // they were cut from.
        const auto withoutCard = app.capture().getClippedImage(card).createCopy();
        // More than a third of the card's area must differ, so a small change such as a moved
        // pointer does not pass for the card.
        const auto cardShows = [&] {
            return changedPixels(withoutCard, app.capture().getClippedImage(card), withoutCard.getBounds())
                   > card.getWidth() * card.getHeight() / 3;
        };
        // The button is let go only once the preview shows. The two pixels lie in the same column,
        // 62 and 242 below the timeline's top, with the drop point at 102 between them; a colour
        // difference beyond 4 is taken as the preview.
        ASSERT_TRUE(dragAndDropWhenHovering(app, row(index).getCentre(), onTheSong, { 3, 0 }, [&] {
            const auto now = app.capture();
            return !near(now.getPixelAt(onTheSong.x + 200, timelineBody.getY() + 62),
                         now.getPixelAt(onTheSong.x + 200, timelineBody.getY() + 242), 4);
        })) << "no drop preview over the song timeline";
        ASSERT_TRUE(waitUntil(cardShows, 30s)) << "the failed import showed nothing";
        const char* const shots[] = { "", "browser-cut-mp3-card.png", "browser-cut-wav-card.png",
                                      "browser-text-wav-card.png" };
        const auto shot = app.screenshot(shots[index]);
        // A changed area alone could be an empty card. More than 60 pixels near the text colour
        // show that something is written on it.
        EXPECT_GT(countNear(shot, card, role(nolk::ui::ThemeColourRole::primaryText), 40), 60) << "the card's texts";
        // Only the two cut files are refused as truncated, so Notes.wav in row 3 has no such log
        // line to look for.
        if (index < 3)
        {
            EXPECT_TRUE(log.loadFileAsString().contains(juce::String("truncated file refused name=") + names[index]))
                << "the import did not refuse the file as cut short";
        }

        // The card has to go before the next round, which would otherwise take its comparison
        // picture with the card still in it.
        ASSERT_TRUE(app.clickUntil(ok.getCentre(), [&] { return !cardShows(); })) << "OK left the card";
    }
}

} // namespace
