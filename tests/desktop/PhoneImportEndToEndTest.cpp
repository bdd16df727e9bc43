// The real application with a fresh home on a private 1280 x 720 virtual X display, without
// any discovery daemon: a first save through the "Save Project" card, File > Import From App
// with the link's own transfer client as the phone over loopback (IMPORT loads the project),
// the settings dialog's own panel refusing a second transfer with REJECT, and the PROJECT
// page's A-Z order and confirmed REMOVE.
//
// The pairing code and the port are read off the screen: each is matched against the texts
// it could be, drawn by the same text functions in the same fonts on the card's background.
#include "ApplicationUnderTest.h"
#include "ScreenshotColourProbes.h"
#include "tests/support/ImageComparison.h"
#include "tests/support/InProcessGuiTest.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestProcesses.h"
#include "tests/support/XDisplayInspection.h"

#include "desktop/settings/DesktopOverlayCardLayout.h"
#include "desktop/settings/SettingsFittedSpacedFont.h"
#include "link/NolkProjectTransferClient.h"
#include "project/ProjectLibraryService.h"
#include "ui/drawing/MonoFont.h"
#include "ui/drawing/SpacedText.h"
#include "ui/layout/DesktopAppLayoutMetrics.h"
#include "ui/layout/DesktopWorkspaceLayoutMetrics.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using namespace std::chrono_literals;
using namespace nolk::test;
using Box = juce::Rectangle<int>;
using Role = nolk::ui::ThemeColourRole;

constexpr juce::uint32 accentColour = 0xFF22D3C5u;

// How far a screen area is from a text drawn into it: the text in `height` pt bold (narrowed
// to the width as the panel narrows it), on the area's own background.
std::int64_t distance(const juce::Image& shot, Box area, const juce::String& text, float height, bool centred,
                      juce::Colour ink)
{
    const auto crop = shot.getClippedImage(area);
    const auto background = crop.getPixelAt(0, 0);
    juce::Image drawn(juce::Image::RGB, area.getWidth(), area.getHeight(), true);
    {
        juce::Graphics g(drawn);
        g.fillAll(background);
        g.setColour(ink);
        const auto font = nolk::desktop::fittedSettingsSpacedFont(nolk::desktop::monoFont(height, juce::Font::bold),
                                                                  text, area.getWidth(), 0.82f);
        if (centred)
            nolk::desktop::drawCentredSpacedText(g, text, { 0, 0, area.getWidth(), area.getHeight() }, font, 1.0f);
        else
            nolk::desktop::drawLeftSpacedText(g, text, { 0, 0, area.getWidth(), area.getHeight() }, font, 1.0f);
    }
    std::int64_t sum = 0;
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
        {
            const auto a = crop.getPixelAt(x, y);
            const auto b = drawn.getPixelAt(x, y);
            sum += std::abs(a.getRed() - b.getRed()) + std::abs(a.getGreen() - b.getGreen())
                   + std::abs(a.getBlue() - b.getBlue());
        }
    return sum;
}

juce::String closest(const juce::Image& shot, Box area, const std::vector<juce::String>& candidates, float height,
                     bool centred, juce::Colour ink)
{
    juce::String best;
    std::int64_t bestDistance = std::numeric_limits<std::int64_t>::max();
    for (const auto& candidate : candidates)
        if (const auto d = distance(shot, area, candidate, height, centred, ink); d < bestDistance)
        {
            bestDistance = d;
            best = candidate;
        }
    return best;
}

// Where the import panel draws, for the panel's bounds in the window.
struct PanelGeometry
{
    explicit PanelGeometry(Box panel)
    {
        const int w = std::min(panel.getWidth(), 636) - 36;
        const int h = std::min(panel.getHeight(), 676) - 36;
        const Box card(panel.getX() + (panel.getWidth() - w) / 2, panel.getY() + (panel.getHeight() - h) / 2, w, h);
        content = { card.getX() + 18, card.getY() + 16, card.getWidth() - 36, card.getHeight() - 32 };
        leftCardWidth = std::min(content.getWidth(), (content.getWidth() - 10) / 2);
    }

    Box autoCode() const { return { content.getX() + 16, content.getY() + 82 + 28, content.getWidth() - 32, 58 }; }
    Box autoDiscovery() const { return { content.getX() + 12, content.getY() + 222 + 27, leftCardWidth - 24, 52 }; }
    Box manualPort() const
    {
        const int x = content.getX() + leftCardWidth + 10;
        return { x + 12, content.getY() + 256 + 27, content.getRight() - x - 24, 56 };
    }
    // The value of the AUTO view's line `index` (SERVER 0 ... PROGRESS 5).
    Box autoLineValue(int index) const
    {
        return { content.getX() + 104, content.getY() + 322 + 27 * index, content.getWidth() - 104, 27 };
    }
    Box manualLineValue(int index) const
    {
        return { content.getX() + 104, content.getY() + 360 + 27 * index, content.getWidth() - 104, 27 };
    }
    juce::Point<int> manualTab() const { return { content.getX() + 278 + 8 + 139, content.getY() + 34 + 16 }; }
    Box importButton() const { return { content.getRight() - 96 - 10 - 104, content.getBottom() - 38, 104, 38 }; }
    Box rejectButton() const { return { content.getRight() - 96, content.getBottom() - 38, 96, 38 }; }
    juce::Point<int> closeButton() const { return { content.getRight() - 20, content.getY() + 14 }; }

    Box content;
    int leftCardWidth = 0;
};

// The texts compared with the screen are drawn in this process, so it runs the toolkit's GUI
// side for the suite like the in-process tests (its fonts live and go with it).
class PhoneImportEndToEndTest : public InProcessGuiTest
{
protected:
    void SetUp() override
    {
        InProcessGuiTest::SetUp();
        ASSERT_EQ(app.problem(), "");
        ASSERT_TRUE(app.start());
        const auto content = app.content();
        local = Box(0, 0, content.getWidth(), content.getHeight());
        const auto header = nolk::ui::calculateDesktopWorkspaceLayoutMetrics(local, 0.5f, false).header;
        gear = content.getPosition() + juce::Point<int>(header.getRight() - 20 - 20, header.getCentreY());
        headerArea = header + content.getPosition();
        dialogPanel = nolk::ui::calculateDesktopAppLayoutMetrics(local).modalBounds + content.getPosition();
    }

    int accentPixels(Box area) const { return countNear(app.capture(), area, juce::Colour(accentColour), 10); }

    // The six digits the panel shows, one position at a time: the others held, each digit
    // tried there (the font is monospaced, so a digit's place never depends on its neighbours).
    juce::String readCode(const PanelGeometry& panel) const
    {
        const auto shot = app.capture();
        juce::String code("000000");
        for (int position = 0; position < 6; ++position)
        {
            std::vector<juce::String> candidates;
            for (char digit = '0'; digit <= '9'; ++digit)
                candidates.push_back(code.substring(0, position) + juce::String::charToString(digit)
                                     + code.substring(position + 1));
            code = closest(shot, panel.autoCode(), candidates, 42.0f, true, juce::Colour(accentColour));
        }
        return code;
    }

    int readManualPort(const PanelGeometry& panel) const
    {
        std::vector<juce::String> candidates;
        for (int port = 49320; port <= 49380; ++port)
            candidates.push_back(juce::String(port));
        return closest(app.capture(), panel.manualPort(), candidates, 13.0f, false, role(Role::primaryText))
            .getIntValue();
    }

    // Opens MANUAL and reads the port there.
    int portFromManualView(const PanelGeometry& panel) const
    {
        if (!app.click(panel.manualTab()))
            return 0;
        // MANUAL moves the code card down: the AUTO code row loses its accent digits.
        waitUntil([&] { return accentPixels(panel.autoCode()) < 30; }, 60s);
        app.settledCapture(panel.manualPort());
        return readManualPort(panel);
    }

    struct Phone
    {
        explicit Phone(const TemporaryFolder& folder)
        {
            nolk::link::NolkTransferClientOptions options;
            options.libraryOptions.libraryDirectory = folder.file("phone-library");
            options.libraryOptions.operationsDirectory = folder.file("phone-work");
            client = std::make_unique<nolk::link::NolkProjectTransferClient>(std::move(options));
        }

        void send(int port, const juce::String& code)
        {
            nolk::link::NolkProjectTransferClientConfig config;
            config.host = "127.0.0.1";
            config.port = port;
            config.pairingCode = code.toStdString();
            config.deviceName = "Test Phone";
            config.appVersion = "1.0";
            config.package.useTestProject = true;
            client->startTransfer(config);
        }

        nolk::link::NolkProjectTransferClientState finished()
        {
            EXPECT_TRUE(client->waitForTransferThreadToEnd(120000));
            return client->state();
        }

        std::unique_ptr<nolk::link::NolkProjectTransferClient> client;
    };

    // The MANUAL view's CONNECTION line reads that the server waits for IMPORT or REJECT (the
    // two buttons take clicks exactly then).
    bool awaitingDecision(const PanelGeometry& panel) const
    {
        return closest(app.capture(), panel.manualLineValue(3),
                       { "Waiting for import confirmation", "Waiting for app", "App connected",
                         "Secure handshake started", "Secure connection established", "Receiving project" },
                       12.0f, false, role(Role::primaryText))
               == "Waiting for import confirmation";
    }

    std::vector<juce::String> libraryEntries() const
    {
        std::vector<juce::String> names;
        for (const auto& entry : app.library().findChildFiles(juce::File::findDirectories, false))
            names.push_back(entry.getFileName());
        std::sort(names.begin(), names.end());
        return names;
    }

    ApplicationUnderTest app { {} };
    TemporaryFolder folder;
    Box local, headerArea, dialogPanel;
    juce::Point<int> gear;
};

TEST_F(PhoneImportEndToEndTest, SavesImportsRejectsSortsAndRemoves)
{
    const auto menus = app.menuBar();
    const auto origin = app.content().getPosition();

    // File > Save on the new project: the "Save Project" card, "my:song" and Return.
    auto [fileMenu, fileRows] = menus.openMenu(0, 10);
    ASSERT_EQ(fileRows.size(), 10u);
    ASSERT_TRUE(menus.choose(fileMenu, fileRows[4])) << "Save";
    const auto nameCard = nolk::desktop::nameOverlayLayout(local);
    const auto cardArea = nameCard.card.card + origin;
    const Box nameLabel(nameCard.card.innerX + origin.x, cardArea.getY() + 66, nameCard.card.innerWidth, 20);
    ASSERT_TRUE(waitUntil([&] { return countNear(app.capture(), nameLabel, role(Role::secondaryText), 40) > 20; }, 60s))
        << "no PROJECT NAME on a card";
    app.screenshot("phone-save-project-card.png");
    EXPECT_EQ(closest(app.capture(), nameLabel.withTrimmedLeft(0), { "PROJECT NAME", "PROJECT NAMES", "NAME" }, 11.0f,
                      false, role(Role::secondaryText)),
              "PROJECT NAME");
    // A click in the field gives it the keyboard; ctrl+a and the typed name replace its text.
    const auto field = nameCard.field + origin;
    const auto fieldBefore = app.capture().getClippedImage(field).createCopy();
    ASSERT_TRUE(app.click(field.getCentre()));
    ASSERT_TRUE(app.input().key("ctrl+a"));
    ASSERT_TRUE(app.input().type("my:song", 60ms));
    ASSERT_TRUE(waitUntil([&] { return !sameImage(app.capture().getClippedImage(field).createCopy(), fieldBefore); }, 60s))
        << "the typed name never showed";
    saveTestArtifact(app.settledCapture(cardArea), "phone-save-project-typed.png");
    const auto mySong = app.library().getChildFile("my-song.nolkstudio");
    ASSERT_TRUE(app.pressReturnUntil([&] { return mySong.getChildFile("project.json").existsAsFile(); }))
        << "no my-song package in " << app.library().getFullPathName();
    const auto titleBefore = app.capture().getClippedImage(headerArea).createCopy();

    // File > Import From App: the code in the accent colour, discovery unavailable, a port in MANUAL.
    auto [importMenu, importRows] = menus.openMenu(0, 10);
    ASSERT_EQ(importRows.size(), 10u);
    ASSERT_TRUE(menus.choose(importMenu, importRows[3])) << "Import From App";
    const PanelGeometry mainPanel(local + origin);
    ASSERT_TRUE(waitUntil([&] { return accentPixels(mainPanel.autoCode()) > 100; }, 60s)) << "no pairing code";
    saveTestArtifact(app.settledCapture(mainPanel.autoCode()), "phone-import-auto.png");
    const auto code = readCode(mainPanel);
    EXPECT_EQ(closest(app.capture(), mainPanel.autoDiscovery(),
                      { "Discovery unavailable", "Discovery idle", "Advertising encrypted transfer", "Discovery stopped" },
                      13.0f, false, role(Role::primaryText)),
              "Discovery unavailable");
    const int port = portFromManualView(mainPanel);
    app.screenshot("phone-import-manual.png");
    EXPECT_GE(port, 49320);
    EXPECT_LE(port, 49380);

    // The phone pairs: IMPORT lights; IMPORT brings the project in and loads it.
    Phone phone(folder);
    phone.send(port, code);
    ASSERT_TRUE(waitUntil([&] { return awaitingDecision(mainPanel); }, 60s))
        << "no import question (code " << code << ", port " << port << "): " << phone.client->state().statusText
        << " / " << phone.client->state().detailText;
    app.screenshot("phone-import-awaiting.png");
    ASSERT_TRUE(app.click(mainPanel.importButton().getCentre()));
    const auto imported = app.library().getChildFile("PHONE TEST PROJECT.nolkstudio");
    const auto sent = phone.finished();
    EXPECT_TRUE(sent.completed) << sent.statusText << ": " << sent.detailText;
    ASSERT_TRUE(waitUntil([&] { return imported.getChildFile("project.json").existsAsFile(); }, 60s));
    const auto validated = nolk::project::ProjectLibraryService().validatePackage(imported, "load");
    EXPECT_TRUE(validated.ok) << validated.message;

    // The received project loads at once; once it has, the panel stops its import session and
    // hides by itself.
    ASSERT_TRUE(waitUntil([&] { return accentPixels(mainPanel.autoCode()) < 30; }, 60s)) << "the panel stayed";
    ASSERT_TRUE(waitUntil([&] {
        return !sameImage(app.capture().getClippedImage(headerArea).createCopy(), titleBefore);
    }, 60s)) << "the header still shows my-song";
    app.screenshot("phone-import-loaded.png");

    // The settings dialog's own panel: REJECT refuses the second transfer.
    const auto before = libraryEntries();
    ASSERT_TRUE(app.click(gear));
    const auto inner = dialogPanel.reduced(16);
    const auto pageArea = inner.withTrimmedTop(94);
    ASSERT_TRUE(waitUntil([&] { return countNear(app.capture(), pageArea, role(Role::primaryText), 30) > 100; }, 60s));
    const Box importFromApp(inner.getX(), pageArea.getY() + 42 + 5 * 44, inner.getWidth() / 4, 36);
    ASSERT_TRUE(app.click(importFromApp.getCentre()));
    const PanelGeometry dialogImport(dialogPanel);
    ASSERT_TRUE(waitUntil([&] { return accentPixels(dialogImport.autoCode()) > 100; }, 60s)) << "no panel in the dialog";
    saveTestArtifact(app.settledCapture(dialogImport.autoCode()), "phone-dialog-import.png");
    const auto secondCode = readCode(dialogImport);
    const int secondPort = portFromManualView(dialogImport);
    Phone refused(folder);
    refused.send(secondPort, secondCode);
    ASSERT_TRUE(waitUntil([&] { return awaitingDecision(dialogImport); }, 60s))
        << "no import question in the dialog's panel: " << refused.client->state().detailText;
    ASSERT_TRUE(app.click(dialogImport.rejectButton().getCentre()));
    const auto refusal = refused.finished();
    EXPECT_EQ(refusal.statusText, "REJECTED") << refusal.detailText;
    EXPECT_FALSE(refusal.completed);
    EXPECT_EQ(libraryEntries(), before) << "a refused project leaves the library as it was";
    app.screenshot("phone-dialog-rejected.png");
    ASSERT_TRUE(app.click(dialogImport.closeButton()));
    ASSERT_TRUE(waitUntil([&] { return accentPixels(dialogImport.autoCode()) < 30; }, 60s));

    // PROJECT: A-Z lists my-song before PHONE TEST PROJECT; REMOVE my-song, confirm, gone.
    const int leftWidth = inner.getWidth() / 4;
    const Box rightColumn(inner.getX() + leftWidth + 16, pageArea.getY(), inner.getWidth() - leftWidth - 16,
                          pageArea.getHeight());
    const Box sort(rightColumn.getRight() - 94, rightColumn.getY(), 94, 34);
    const juce::Point<int> aToZ(sort.getRight() - 40, sort.getBottom() + 6 + 4 + 40 + 20);
    const Box aToZRow(aToZ.x - 40, aToZ.y - 16, 80, 32);
    ASSERT_TRUE(app.clickAndWaitForChange(sort.getCentre(), aToZRow)) << "no sort menu";
    saveTestArtifact(app.settledCapture(dialogPanel), "phone-sort-menu.png");
    ASSERT_TRUE(app.click(aToZ));
    const int listTop = rightColumn.getY() + 34 + 8;
    auto nameArea = [&](int row) {
        return Box(rightColumn.getX() + 12, listTop + 62 * row + 7, rightColumn.getWidth() - 24 - 150, 21);
    };
    const std::vector<juce::String> names { "my-song", "PHONE TEST PROJECT" };
    ASSERT_TRUE(waitUntil([&] {
        const auto shot = app.capture();
        return closest(shot, nameArea(0), names, 12.0f, false, role(Role::primaryText)) == "my-song"
               && closest(shot, nameArea(1), names, 12.0f, false, role(Role::primaryText)) == "PHONE TEST PROJECT";
    }, 60s)) << "A-Z did not list my-song first";
    app.screenshot("phone-project-a-z.png");

    const int rowWidth = std::max(360, rightColumn.getWidth());
    ASSERT_TRUE(app.click({ rightColumn.getX() + rowWidth - 8 - 36, listTop + 27 }));
    const int deleteWidth = std::min(dialogPanel.getWidth(), 456) - 36;
    const Box deletePanel(dialogPanel.getX() + (dialogPanel.getWidth() - deleteWidth) / 2,
                          dialogPanel.getY() + (dialogPanel.getHeight() - 178) / 2, deleteWidth, 178);
    const Box message(deletePanel.getX() + 18, deletePanel.getY() + 44, deleteWidth - 36, 72);
    const juce::String expected("Delete my-song from the project library?");
    ASSERT_TRUE(waitUntil([&] {
        return countNear(app.capture(), message, role(Role::secondaryText), 40) > 20;
    }, 60s)) << "no delete card";
    const auto shot = app.settledCapture(deletePanel);
    saveTestArtifact(shot, "phone-delete-card.png");
    auto plain = [&](const juce::String& text) {
        // The message is drawn plain at 11 pt; match it with the plain face.
        const auto crop = shot.getClippedImage(message);
        juce::Image drawn(juce::Image::RGB, message.getWidth(), message.getHeight(), true);
        juce::Graphics g(drawn);
        g.fillAll(crop.getPixelAt(0, 0));
        g.setColour(role(Role::secondaryText));
        nolk::desktop::drawCentredSpacedText(g, text, { 0, 0, message.getWidth(), message.getHeight() },
                                             nolk::desktop::monoFont(11.0f, juce::Font::plain), 1.0f);
        std::int64_t sum = 0;
        for (int y = 0; y < message.getHeight(); ++y)
            for (int x = 0; x < message.getWidth(); ++x)
                sum += std::abs(crop.getPixelAt(x, y).getBrightness() - drawn.getPixelAt(x, y).getBrightness()) * 255;
        return sum;
    };
    EXPECT_LT(plain(expected), plain("Delete PHONE TEST PROJECT from the project library?"));
    const Box deleteButton(deletePanel.getX() + 16 + (deleteWidth - 32 - 10) / 2 + 10, deletePanel.getY() + 124,
                           deleteWidth - 32 - (deleteWidth - 32 - 10) / 2 - 10, 38);
    ASSERT_TRUE(app.click(deleteButton.getCentre()));
    ASSERT_TRUE(waitUntil([&] { return !mySong.exists(); }, 60s)) << "my-song is still in the library";
    EXPECT_TRUE(imported.isDirectory());
    ASSERT_TRUE(waitUntil([&] {
        const auto now = app.capture();
        return closest(now, nameArea(0), names, 12.0f, false, role(Role::primaryText)) == "PHONE TEST PROJECT"
               && countNear(now, nameArea(1), role(Role::primaryText), 40) == 0;
    }, 60s)) << "the my-song row is still listed";
    app.screenshot("phone-after-remove.png");
}

} // namespace
