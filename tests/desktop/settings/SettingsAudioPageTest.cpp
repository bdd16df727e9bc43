// The AUDIO and MIDI pages over scripted fake devices and MIDI ports: menus built from a fresh
// snapshot, what a choice applies, the value texts, the three status lines, the import format
// menus and the MIDI INPUT menu.
#include "tests/desktop/settings/SettingsModalFixture.h"
#include "tests/support/FakeAudioIODeviceType.h"
#include "tests/support/FakeMidiDevicePorts.h"

#include "ui/menu/DropdownMenuComponent.h"

#include <gtest/gtest.h>

namespace
{
using nolk::audio::AudioChannelPairChoice;
using nolk::audio::GlobalAudioMidiDeviceSettingsController;
using nolk::audio::SafeAudioDeviceStatus;
using nolk::desktop::SettingsDropdownButton;
using nolk::desktop::SettingsModal;
using nolk::desktop::SettingsPage;
using nolk::test::FakeAudioIODeviceType;
using nolk::test::FakeScriptedDevice;
using nolk::test::numberedChannelNames;
using Row = nolk::ui::DropdownMenuComponent::ItemButton;

// The first buffer size becomes the default, so the order of the list matters: { 256, 128, 512 }
// describes a device that defaults to 256.
FakeScriptedDevice device(const juce::String& name, int inputs, int outputs, juce::Array<int> bufferSizes = { 256 },
                          int outputLatency = 0)
{
    FakeScriptedDevice d;
    d.name = name;
    d.inputChannelNames = numberedChannelNames("In", inputs);
    d.outputChannelNames = numberedChannelNames("Out", outputs);
    d.bufferSizes = bufferSizes;
    d.defaultBufferSize = bufferSizes[0];
    d.outputLatencySamples = outputLatency;
    return d;
}

// A copy of what a menu row shows, so it can still be read after the menu has closed. The
// defaulted comparison covers all four fields, which lets a test compare a complete menu in one
// expectation.
struct Shown
{
    juce::String text;
    int id;
    bool enabled;
    bool ticked;
    bool operator==(const Shown&) const = default;
};

// GoogleTest finds this operator for its failure messages. It names only the unusual states, so a
// ticked first row prints as {OFF id 1 ticked} and a placeholder as {NO BLOCK SIZES id 1
// disabled}.
std::ostream& operator<<(std::ostream& out, const Shown& r)
{
    return out << "{" << r.text << " id " << r.id << (r.enabled ? "" : " disabled") << (r.ticked ? " ticked" : "")
               << "}";
}

// Runs the settings dialog against a scripted device type and scripted MIDI ports. A test usually
// calls startWith(), opens a menu with open(), reads it with menuRows() and picks a row with
// choose(), then checks the dialog's texts, the stored properties and the fakes. Clicks are
// delivered by messages, which is why open() and choose() pump them before returning.
class SettingsAudioPageTest : public nolk::test::SettingsModalFixture
{
protected:
    void addDeviceTypes() override
    {
        auto type = std::make_unique<FakeAudioIODeviceType>("Fake", std::vector<FakeScriptedDevice> {});
        // The raw pointer is taken before the move, since the device manager owns the type
        // afterwards. Tests use it to add devices and to script failures later on.
        fake = type.get();
        deviceManager.addAudioDeviceType(std::move(type));
        midiPorts = &ports;
    }

    // The ports member is destroyed before the inherited members. Releasing the coordinator here,
    // after the base class has finished its own tear-down, keeps it from outliving the ports it
    // works with.
    void TearDown() override
    {
        SettingsModalFixture::TearDown();
        coordinator.reset();
    }

    // Opens the dialog on the page with the device opened at start-up as the application does.
    void startWith(std::vector<FakeScriptedDevice> devices)
    {
        for (auto& d : devices)
            fake->addDevice(d);
        // An empty list skips the start-up open, which leaves the dialog without an active device.
        // An assertion that fails in here ends only this helper and not the calling test.
        if (!devices.empty())
        {
            ASSERT_EQ(coordinator->initialiseAudioDevice(0, 2, true), "");
        }
        modal->setVisible(true);
        modal->setPage(SettingsPage::audio);
    }

    // Gives an empty list when no menu is open. Children that are not item buttons are skipped.
    std::vector<Shown> menuRows() const
    {
        std::vector<Shown> rows;
        if (auto* menu = menuOverlay->activeMenuComponent())
            for (int i = 0; i < menu->getNumChildComponents(); ++i)
                if (auto* row = dynamic_cast<Row*>(menu->getChildComponent(i)))
                    rows.push_back({ row->item().text, row->item().id, row->item().enabled, row->item().ticked });
        return rows;
    }

    // Needs an open menu, because the pointer is used without a check.
    nolk::ui::DropdownMenuDensity density() const
    {
        return static_cast<nolk::ui::DropdownMenuComponent*>(menuOverlay->activeMenuComponent())->getDensity();
    }

    // Picks the row the way a user does: the overlay closes the menu, then reports the id.
    void choose(const juce::String& text)
    {
        auto* menu = menuOverlay->activeMenuComponent();
        ASSERT_NE(menu, nullptr) << "no menu open to choose " << text;
        for (int i = 0; i < menu->getNumChildComponents(); ++i)
            if (auto* row = dynamic_cast<Row*>(menu->getChildComponent(i)); row != nullptr && row->item().text == text)
            {
                row->triggerClick();
                // The pump delivers the click, and with it the closing of the menu and the
                // handling of the id. The loop must not go on afterwards, since the menu it walks
                // may no longer exist.
                pumpPendingMessages();
                return;
            }
        FAIL() << "no row " << text;
    }

    // Does not assert that a menu appeared, because one test relies on a click that opens nothing.
    void open(SettingsDropdownButton& button)
    {
        button.triggerClick();
        pumpPendingMessages();
    }

    GlobalAudioMidiDeviceSettingsController& settings() { return coordinator->settings(); }
    // Reads the user settings themselves and not the controller's snapshot, so it shows what was
    // really stored.
    juce::String stored(const char* key) { return properties.getUserSettings()->getValue(key); }

    FakeAudioIODeviceType* fake = nullptr;
    nolk::test::FakeMidiDevicePorts ports;
};

// For 400 x 30 and 300 x 50 the menu is the button's width less its height: 370 and 250. For the
// two smaller buttons that difference would be 140 and 40, and the expected widths are larger, 160
// and 120; the last is wider than its button.
TEST_F(SettingsAudioPageTest, MenuWidthFollowsTheButtonAndNothingOpensWithoutTheOverlay)
{
    startWith({ device("Card", 2, 2) });
    const struct
    {
        int w, h, menu;
    } cases[] = { { 200, 60, 160 }, { 100, 60, 120 }, { 400, 30, 370 }, { 300, 50, 250 } };
    for (const auto& c : cases)
    {
        EXPECT_EQ(SettingsModal::settingsMenuWidth(c.w, c.h), c.menu) << c.w << " x " << c.h;
        // The same size is then tried on a real button, which ties the static calculation to the
        // menu that actually opens.
        modal->outputDeviceButton.setSize(c.w, c.h);
        open(modal->outputDeviceButton);
        ASSERT_TRUE(menuOverlay->isMenuOpen());
        EXPECT_EQ(menuOverlay->activeMenuWidth(), c.menu) << c.w << " x " << c.h;
        EXPECT_TRUE(modal->outputDeviceButton.isMenuOpen());
        menuOverlay->closeMenu();
        EXPECT_FALSE(modal->outputDeviceButton.isMenuOpen()) << "the dismissal clears the open mark";
    }

    // Only the dialog loses its pointer. The fixture's own menuOverlay still exists and is what
    // shows that no menu opened.
    modal->menuOverlay = nullptr;
    for (auto* button : { &modal->inputDeviceButton, &modal->outputDeviceButton, &modal->inputChannelsButton,
                          &modal->outputChannelsButton, &modal->deviceBlockSizeButton, &modal->processBlockSizeButton,
                          &modal->importSampleRateButton, &modal->importBitRateButton, &modal->midiInputButton })
    {
        open(*button);
        EXPECT_FALSE(menuOverlay->isMenuOpen()) << button->label();
        EXPECT_FALSE(button->isMenuOpen()) << button->label();
    }
}

// With no device there is nothing to list, yet each of these menus still opens with one row, which
// has id 1 and is neither enabled nor ticked.
TEST_F(SettingsAudioPageTest, EmptyListsGiveOneDisabledPlaceholderRow)
{
    startWith({});
    const struct
    {
        SettingsDropdownButton* button;
        const char* text;
    } cases[] = { { &modal->inputDeviceButton, "NO INPUT DEVICES" },
                  { &modal->outputDeviceButton, "NO OUTPUT DEVICES" },
                  { &modal->inputChannelsButton, "NO INPUT CHANNELS" },
                  { &modal->outputChannelsButton, "NO OUTPUT CHANNEL PAIRS" },
                  { &modal->deviceBlockSizeButton, "NO BLOCK SIZES" } };
    for (const auto& c : cases)
    {
        open(*c.button);
        EXPECT_EQ(menuRows(), (std::vector<Shown> { { c.text, 1, false, false } })) << c.button->label();
        menuOverlay->closeMenu();
    }
    // The process block menu does not depend on a device, so it keeps its five rows here.
    open(modal->processBlockSizeButton);
    EXPECT_EQ(menuRows().size(), 5u) << "AUTO and the four sizes are always there";
}

// 7 inputs give 7 mono + 3 stereo = 10 rows and 6 give 6 + 3 = 9, both compact; 5 give 5 + 2 = 7,
// which stays regular. The 12 outputs of every card are offered as pairs only, hence 6 rows.
TEST_F(SettingsAudioPageTest, InputChannelMenusTurnCompactAboveEightRowsAndOutputsNever)
{
    // n inputs give n mono and n / 2 stereo choices.
    const struct
    {
        int channels;
        std::size_t inputRows;
        bool compact;
    } cases[] = { { 7, 10, true }, { 6, 9, true }, { 5, 7, false }, { 2, 3, false } };
    startWith({});
    for (const auto& c : cases)
    {
        // The channel count in the name makes each case a new device, so applying it is a real
        // change.
        const auto name = "Card " + juce::String(c.channels);
        fake->addDevice(device(name, c.channels, 12));
        ASSERT_EQ(coordinator->applyOutputDevice(name), "");
        ASSERT_EQ(coordinator->applyInputDevice(name), "");
        // Checking the snapshot first separates a wrong list of choices from a menu that shows the
        // list wrongly.
        ASSERT_EQ(settings().snapshot().inputChannelChoices.size(), c.inputRows);

        open(modal->inputChannelsButton);
        EXPECT_EQ(menuRows().size(), c.inputRows);
        EXPECT_EQ(density() == nolk::ui::DropdownMenuDensity::compact, c.compact) << c.channels << " channels";
        menuOverlay->closeMenu();

        open(modal->outputChannelsButton);
        EXPECT_EQ(menuRows().size(), 6u);
        EXPECT_EQ(density(), nolk::ui::DropdownMenuDensity::regular) << "outputs never compact";
        menuOverlay->closeMenu();
    }
}

// The values are applied through the coordinator and its settings, not by clicking, so the ticks
// must come from the state at the moment a menu opens.
TEST_F(SettingsAudioPageTest, TicksFollowTheStoredChoicesAndTheCurrentSizes)
{
    startWith({ device("Card", 4, 4, { 256, 128, 512 }) });
    // Channel 2 begins both a mono and a stereo choice on a card with four inputs, so a tick that
    // compared only the start would mark two rows.
    ASSERT_EQ(coordinator->applyInputChannelChoice(2, 1), "");
    ASSERT_EQ(coordinator->applyOutputChannelStart(2), "");
    ASSERT_EQ(settings().applyProcessBlockSize(2048), "");

    // Collects every ticked row, so comparing with a single text also proves that no second row is
    // ticked.
    auto ticked = [&](SettingsDropdownButton& button) {
        open(button);
        std::vector<juce::String> texts;
        for (const auto& row : menuRows())
            if (row.ticked)
                texts.push_back(row.text);
        menuOverlay->closeMenu();
        return texts;
    };
    const auto s = settings().snapshot();
    // Looks the label up by start and count instead of spelling it out. If no choice matches, the
    // word "missing" makes the comparison fail visibly.
    const auto labelOf = [](const std::vector<AudioChannelPairChoice>& choices, int start, int count) {
        for (const auto& c : choices)
            if (c.firstChannel == start && c.channelCount == count)
                return c.label;
        return juce::String("missing");
    };
    using Texts = std::vector<juce::String>;
    EXPECT_EQ(ticked(modal->inputChannelsButton), Texts { labelOf(s.inputChannelChoices, 2, 1) }) << "start and count";
    EXPECT_EQ(ticked(modal->outputChannelsButton), Texts { labelOf(s.outputChannelPairs, 2, 2) });
    // 256 is the first size in the device's list and therefore its default, although 128 is
    // smaller.
    EXPECT_EQ(ticked(modal->deviceBlockSizeButton), Texts { "256 SAMPLES" });
    EXPECT_EQ(ticked(modal->processBlockSizeButton), Texts { "2048 SAMPLES" });
    EXPECT_EQ(ticked(modal->outputDeviceButton), Texts { "Card" });
}

// Picking the value already in force must end at the closed menu. A device reopen, a handler call
// or a refresh would each show in one of the counters, and a rewritten first status line would
// replace the marker text.
TEST_F(SettingsAudioPageTest, ChoosingTheTickedRowAppliesAndRefreshesNothing)
{
    startWith({ device("Card", 2, 2, { 256, 512 }) });
    int refreshes = 0;
    modal->refreshAudioMidiControlsHook = [&] { ++refreshes; };
    modal->audioStatusText = "KEPT";
    // Taken after start-up, so the open that startWith() caused is not counted.
    const int opensBefore = fake->opensRequested();
    int callbackCalls = 0;
    modal->onAudioBlockSizeChosen = [&](int) {
        ++callbackCalls;
        return juce::String();
    };
    for (auto* button : { &modal->outputDeviceButton, &modal->deviceBlockSizeButton, &modal->processBlockSizeButton,
                          &modal->outputChannelsButton, &modal->inputChannelsButton, &modal->inputDeviceButton })
    {
        open(*button);
        // The rows are copies, so the text passed to choose() stays valid while the menu closes.
        const auto rows = menuRows();
        const auto it = std::find_if(rows.begin(), rows.end(), [](const Shown& r) { return r.ticked; });
        ASSERT_NE(it, rows.end()) << button->label();
        choose(it->text);
        EXPECT_FALSE(menuOverlay->isMenuOpen());
        EXPECT_FALSE(button->isMenuOpen());
    }
    EXPECT_EQ(fake->opensRequested(), opensBefore);
    EXPECT_EQ(callbackCalls, 0);
    EXPECT_EQ(refreshes, 0);
    EXPECT_EQ(modal->audioStatusText, "KEPT");
}

// The first two choices are made with no handlers installed and must reach the coordinator. After
// that the three handlers only record their arguments, so any change to the settings would mean
// the coordinator had been called as well.
TEST_F(SettingsAudioPageTest, ChoicesGoToTheControllerHandlersWhenInstalledElseToTheCoordinator)
{
    startWith({ device("Card", 4, 2, { 256, 512 }) });
    std::vector<juce::String> calls;
    open(modal->processBlockSizeButton);
    choose("1024 SAMPLES");
    EXPECT_EQ(stored(GlobalAudioMidiDeviceSettingsController::processBlockSizeKey), "1024");
    EXPECT_EQ(modal->processBlockSizeButton.value(), "1024 SAMPLES");
    EXPECT_EQ(modal->audioProcessLatencyText, "PROCESS 1024 SAMPLES / 21.3 MS / PLUGIN COMP --");

    open(modal->deviceBlockSizeButton);
    choose("512 SAMPLES");
    EXPECT_EQ(settings().currentBufferSize(), 512);
    EXPECT_EQ(modal->deviceBlockSizeButton.value(), "512 SAMPLES");

    // A handler's return value is its error text: an empty string means success, and anything else
    // appears on the first status line behind "ERROR: ".
    modal->onAudioInputChannelChosen = [&](int start, int count) {
        calls.push_back("input " + juce::String(start) + " " + juce::String(count));
        return juce::String("NO INPUT CHANNELS");
    };
    modal->onAudioBlockSizeChosen = [&](int size) {
        calls.push_back("block " + juce::String(size));
        return juce::String();
    };
    modal->onAudioProcessBlockSizeChosen = [&](int size) {
        calls.push_back("process " + juce::String(size));
        return juce::String("REFUSED");
    };
    open(modal->inputChannelsButton);
    // The second choice is taken because picking the ticked row would not call the handler at all.
    choose(settings().snapshot().inputChannelChoices[1].label);
    EXPECT_EQ(modal->audioStatusText, "ERROR: NO INPUT CHANNELS") << "a handler's error on line 1";
    open(modal->deviceBlockSizeButton);
    choose("256 SAMPLES");
    open(modal->processBlockSizeButton);
    // The AUTO row carries the size now in force in its text, so with 1024 stored it reads AUTO
    // (1024 SAMPLES). Choosing it reports size 0, which stands for automatic.
    choose(modal->processBlockSizeButton.value() == "1024 SAMPLES" ? "AUTO (1024 SAMPLES)" : "AUTO");
    const auto second = settings().snapshot().inputChannelChoices[1];
    EXPECT_EQ(calls, (std::vector<juce::String> { "input " + juce::String(second.firstChannel) + " "
                                                      + juce::String(second.channelCount),
                                                  "block 256", "process 0" }));
    EXPECT_EQ(modal->audioStatusText, "ERROR: REFUSED");
    // The device was set to 512 before the handler was installed, and the recorded request for 256
    // has not moved it.
    EXPECT_EQ(settings().currentBufferSize(), 512) << "the handler, not the coordinator, applied it";
    EXPECT_EQ(stored(GlobalAudioMidiDeviceSettingsController::processBlockSizeKey), "1024");
}

// Only opening "Other" fails, so going back to "Card" can succeed. The dialog then has to show two
// things at once: the error of the attempt and the device that is really in use.
TEST_F(SettingsAudioPageTest, AFailedOutputChangeShowsItsErrorOverTheRecoveredDevice)
{
    startWith({ device("Card", 0, 2), device("Other", 0, 2) });
    fake->openFailure = [](const nolk::test::FakeOpenRequest& request) {
        return request.outputDeviceName == "Other" ? juce::String("Other is busy") : juce::String();
    };
    open(modal->outputDeviceButton);
    choose("Other");
    EXPECT_TRUE(modal->audioStatusText.startsWith("ERROR: ")) << modal->audioStatusText;
    // Only the prefix and one word of the driver's message are checked, in either letter case, so
    // the wording around them may change.
    EXPECT_TRUE(modal->audioStatusText.containsIgnoreCase("busy")) << modal->audioStatusText;
    EXPECT_EQ(modal->outputDeviceButton.value(), "Card") << "the device recovery reached";
}

// The menu lives in the overlay and not in the dialog, so it stays open with its rows when the
// dialog is destroyed. The selection callback must notice that its dialog has gone before it
// touches it.
TEST_F(SettingsAudioPageTest, ASelectionAfterTheDialogIsGoneDoesNothing)
{
    startWith({ device("Card", 2, 2), device("Other", 0, 2) });
    open(modal->outputDeviceButton);
    auto* menu = menuOverlay->activeMenuComponent();
    ASSERT_NE(menu, nullptr);
    // The row is looked up before the reset and clicked after it, which is possible because the
    // overlay's menu still owns it.
    Row* other = nullptr;
    for (int i = 0; i < menu->getNumChildComponents(); ++i)
        if (auto* row = dynamic_cast<Row*>(menu->getChildComponent(i)); row != nullptr && row->item().text == "Other")
            other = row;
    ASSERT_NE(other, nullptr);
    const int opensBefore = fake->opensRequested();
    modal.reset();
    other->triggerClick();
    pumpPendingMessages();
    EXPECT_FALSE(menuOverlay->isMenuOpen());
    EXPECT_EQ(fake->opensRequested(), opensBefore);
}

// The first table covers the channel label. An empty list gives NOT AVAILABLE, and a matching
// choice supplies its own label. Without a match the zero-based start is turned into channel
// numbers: start 2 becomes "3 (MONO)" for one channel and "3/4" for two. A count of 0 gives the
// same texts as a pair.
TEST_F(SettingsAudioPageTest, ValueTextsOfChannelsAndProcessBlock)
{
    const struct
    {
        std::vector<AudioChannelPairChoice> choices;
        int start, count;
        const char* label;
    } pairs[] = { { {}, 0, 2, "NOT AVAILABLE" },
                  { { { 0, 2, "In 1 + In 2" }, { 2, 1, "In 3" } }, 2, 1, "In 3" },
                  { { { 0, 2, "In 1 + In 2" }, { 0, 1, "In 1" } }, 0, 0, "In 1 + In 2" },
                  { { { 0, 2, "In 1 + In 2" } }, 2, 1, "3 (MONO)" },
                  { { { 0, 2, "In 1 + In 2" } }, 2, 2, "3/4" },
                  { { { 0, 2, "In 1 + In 2" } }, 2, 0, "3/4" } };
    for (const auto& p : pairs)
        EXPECT_EQ(SettingsModal::pairLabel(p.choices, p.start, p.count), p.label) << p.start << " " << p.count;

    // No device first: later cases leave a device behind.
    const struct
    {
        const char* device;
        int blockSize;
        int stored;
        const char* value;
        const char* detail;
        // With 0 stored, the size follows the device: 256 gives 512, 1500 gives 2048, and no
        // device gives 512. With a size stored, the AUTO row shows that size and not the one
        // automatic would pick, so "Small" reads AUTO (1024 SAMPLES) in one case and AUTO (512
        // SAMPLES) in another.
        const char* autoRow;
    } cases[] = {
        { "", 0, 0, "AUTO (512 SAMPLES)", "DROPOUT LOW", "AUTO (512 SAMPLES)" },
        { "Big", 1500, 0, "AUTO (2048 SAMPLES)", "DROPOUT HIGH", "AUTO (2048 SAMPLES)" },
        { "Small", 256, 1024, "1024 SAMPLES", "DROPOUT MED", "AUTO (1024 SAMPLES)" },
        { "Small", 256, 4096, "4096 SAMPLES", "DROPOUT MAX", "AUTO (4096 SAMPLES)" },
        { "Small", 256, 0, "AUTO (512 SAMPLES)", "DROPOUT LOW", "AUTO (512 SAMPLES)" },
    };
    startWith({});
    for (const auto& c : cases)
    {
        if (juce::String(c.device).isNotEmpty())
        {
            // "Small" occurs in three cases but is added only once.
            if (fake->findDevice(c.device) == nullptr)
                fake->addDevice(device(c.device, 0, 2, { c.blockSize }));
            ASSERT_EQ(coordinator->applyOutputDevice(c.device), "");
        }
        settings().applyProcessBlockSize(c.stored);
        // The size was set directly in the settings, past the dialog, so its texts have to be
        // refreshed by hand.
        modal->refreshAudioMidiControls();
        EXPECT_EQ(modal->processBlockSizeButton.value(), c.value);
        EXPECT_EQ(modal->processBlockSizeButton.detail(), c.detail);
        open(modal->processBlockSizeButton);
        const auto rows = menuRows();
        ASSERT_EQ(rows.size(), 5u);
        EXPECT_EQ(rows[0].text, c.autoRow);
        // With 0 stored the AUTO row must be the ticked one, otherwise the row of the stored size.
        // Testing each row also rules out a second tick.
        for (const auto& row : rows)
            EXPECT_EQ(row.ticked, row.text == (c.stored == 0 ? c.autoRow : c.value)) << row;
        menuOverlay->closeMenu();
    }
}

// The first half checks the placeholders without a device, the second half the same lines after
// one start-up open, when the generation has gone from G0 to G1. The final table tests the status
// suffix on its own.
TEST_F(SettingsAudioPageTest, StatusLinesWithoutAndWithADevice)
{
    startWith({});
    EXPECT_EQ(modal->audioStatusText, "NO ACTIVE AUDIO DEVICE / G0");
    EXPECT_EQ(modal->audioDriverLatencyText, "DRIVER IN -- / OUT --");
    EXPECT_EQ(modal->audioProcessLatencyText, "PROCESS AUTO (512 SAMPLES) / -- / PLUGIN COMP --");
    EXPECT_EQ(modal->deviceBlockSizeButton.value(), "NOT AVAILABLE");
    EXPECT_EQ(modal->inputChannelsButton.value(), "NOT AVAILABLE");
    EXPECT_EQ(modal->outputDeviceButton.value(), "NOT SET");
    EXPECT_EQ(modal->outputDeviceButton.detail(), "0 OUTPUTS");

    // The last argument is the output latency, which the driver line shows as 512 / 48000 s = 10.7
    // ms. It is separate from the 256-sample buffer.
    fake->addDevice(device("Card", 2, 2, { 256 }, 512));
    ASSERT_EQ(coordinator->initialiseAudioDevice(0, 2, true), "");
    modal->refreshAudioMidiControls();
    EXPECT_EQ(modal->audioStatusText, "ACTIVE Card / 48000 HZ / 256 SAMPLES / G1 / INITIALISE");
    EXPECT_EQ(modal->audioDriverLatencyText, "DRIVER IN -- / OUT 10.7 MS") << "512 samples at 48 kHz";
    EXPECT_EQ(modal->audioProcessLatencyText, "PROCESS 512 SAMPLES / 10.7 MS / PLUGIN COMP --");
    EXPECT_EQ(modal->outputDeviceButton.value(), "Card");
    EXPECT_EQ(modal->outputDeviceButton.detail(), "1 OUTPUTS");
    EXPECT_EQ(modal->deviceBlockSizeButton.value(), "256 SAMPLES");

    // The generation is written even when it is 0, while an empty reason or error adds nothing. An
    // error text is marked ERROR in the error state and WARN in the others, including the plain
    // active state of the last case. Reason and error are put in upper case.
    const struct
    {
        const char* state;
        const char* reason;
        const char* error;
        int generation;
        const char* text;
    } statuses[] = {
        { SafeAudioDeviceStatus::activeState, "", "", 0, "X / G0" },
        { SafeAudioDeviceStatus::activeWithWarningState, "output-device", "stored device missing", 3,
          "X / G3 / OUTPUT-DEVICE / WARN STORED DEVICE MISSING" },
        { SafeAudioDeviceStatus::errorState, "initialise", "no device", 1, "X / G1 / INITIALISE / ERROR NO DEVICE" },
        { SafeAudioDeviceStatus::activeState, "", "late", 2, "X / G2 / WARN LATE" },
    };
    for (const auto& s : statuses)
    {
        SafeAudioDeviceStatus status;
        status.state = s.state;
        status.reason = s.reason;
        status.error = s.error;
        status.generation = s.generation;
        // The function appends to the text it is given, so the X shows that existing content is
        // kept.
        juce::String text("X");
        SettingsModal::appendSafeAudioStatus(text, status);
        EXPECT_EQ(text, s.text);
    }
}

// Out-of-range options are read as the nearest supported meaning the menus show: codes 5 and 7
// count as 24 BIT and a rate of 22050 counts as 44100. A choice that differs from this reading
// stores both fields in their normal form, so { 44100, 5 } with 48000 HZ becomes { 48000, 2 }.
TEST_F(SettingsAudioPageTest, ImportFormatMenusStoreOnlyRealChanges)
{
    startWith({});
    std::vector<nolk::audio::AudioAssetImportOptions> reported;
    modal->onAudioImportOptionsChanged = [&](nolk::audio::AudioAssetImportOptions o) { reported.push_back(o); };
    const struct
    {
        double rate;
        int code;
        SettingsDropdownButton* button;
        const char* row;
        double newRate; // 0: nothing changes
        int newCode;
    } cases[] = {
        { 44100.0, 5, &modal->importSampleRateButton, "48000 HZ", 48000.0, 2 },
        { 47999.5, 2, &modal->importBitRateButton, "32 BIT FLOAT", 48000.0, 3 },
        { 44100.0, 1, &modal->importSampleRateButton, "44100 HZ", 0, 0 },
        { 48000.4, 2, &modal->importSampleRateButton, "48000 HZ", 0, 0 },
        { 44100.0, 7, &modal->importBitRateButton, "24 BIT", 0, 0 },
        { 48000.0, 3, &modal->importBitRateButton, "16 BIT", 48000.0, 1 },
        { 22050.0, 1, &modal->importBitRateButton, "24 BIT", 44100.0, 2 },
    };
    for (const auto& c : cases)
    {
        reported.clear();
        modal->audioImportOptions = { c.rate, c.code };
        // The options were written straight into the dialog, so the buttons need this refresh
        // before a menu is opened.
        modal->refreshAudioImportControls();
        open(*c.button);
        choose(c.row);
        // Choosing what is already shown reports nothing and leaves even odd values as they were:
        // 48000.4 stays 48000.4 and code 7 stays 7.
        if (c.newRate == 0)
        {
            EXPECT_TRUE(reported.empty()) << c.row << " from " << c.rate;
            EXPECT_EQ(modal->audioImportOptions.sampleRate, c.rate);
            EXPECT_EQ(modal->audioImportOptions.bitDepth, c.code);
            continue;
        }
        ASSERT_EQ(reported.size(), 1u) << c.row;
        EXPECT_EQ(reported[0].sampleRate, c.newRate);
        EXPECT_EQ(reported[0].bitDepth, c.newCode);
        EXPECT_EQ(modal->audioImportOptions.sampleRate, c.newRate);
        EXPECT_EQ(modal->audioImportOptions.bitDepth, c.newCode);
    }

    // A rate less than 1 Hz away from 48000 is shown as 48000: 47999.1 is, 47998.9 is not. The
    // other rates here, 96000 included, show as 44100, and code 0 shows as 24 BIT.
    const struct
    {
        double rate;
        int code;
        const char* rateText;
        const char* bitText;
    } values[] = { { 44100.0, 2, "44100 HZ", "24 BIT" }, { 47999.1, 1, "48000 HZ", "16 BIT" },
                   { 47998.9, 3, "44100 HZ", "32 BIT FLOAT" }, { 96000.0, 0, "44100 HZ", "24 BIT" } };
    for (const auto& v : values)
    {
        modal->audioImportOptions = { v.rate, v.code };
        modal->refreshAudioImportControls();
        EXPECT_EQ(modal->importSampleRateButton.value(), v.rateText) << v.rate;
        EXPECT_EQ(modal->importBitRateButton.value(), v.bitText) << v.code;
    }

    modal->audioImportOptions = { 44100.0, 2 };
    open(modal->importSampleRateButton);
    // The row ids count from 1 in menu order; for the bit formats below they are the same numbers
    // as the stored codes.
    EXPECT_EQ(menuRows(), (std::vector<Shown> { { "44100 HZ", 1, true, true }, { "48000 HZ", 2, true, false } }));
    menuOverlay->closeMenu();
    open(modal->importBitRateButton);
    EXPECT_EQ(menuRows(), (std::vector<Shown> { { "16 BIT", 1, true, false },
                                                { "24 BIT", 2, true, true },
                                                { "32 BIT FLOAT", 3, true, false } }));
}

// OFF has id 1 and is always offered, so the ports start at id 2. Two ports share the name "Keys",
// and only the identifier tells them apart: applying "keys-b" ticks id 3 and not id 2.
TEST_F(SettingsAudioPageTest, MidiInputMenuListsPortsAndAppliesTheChoice)
{
    startWith({ device("Card", 0, 2) });
    modal->setPage(SettingsPage::midi);
    EXPECT_EQ(modal->midiInputButton.value(), "OFF");
    EXPECT_EQ(modal->midiInputButton.detail(), "0 DEVICES");
    EXPECT_EQ(modal->midiInputStatusText, "MIDI INPUT OFF");
    open(modal->midiInputButton);
    EXPECT_EQ(menuRows(), (std::vector<Shown> { { "OFF", 1, true, true } }));
    // The menu must be closed before ports are added, because its rows are built when it opens.
    menuOverlay->closeMenu();

    ports.inputs.add(juce::MidiDeviceInfo("Keys", "keys-a"));
    ports.inputs.add(juce::MidiDeviceInfo("Keys", "keys-b"));
    ports.inputs.add(juce::MidiDeviceInfo("Pads", "pads"));
    ASSERT_EQ(coordinator->applyMidiInput("keys-b"), "");
    modal->refreshAudioMidiControls();
    EXPECT_EQ(modal->midiInputButton.value(), "Keys");
    EXPECT_EQ(modal->midiInputButton.detail(), "3 DEVICES");
    EXPECT_EQ(modal->midiInputStatusText, "MIDI INPUT ENABLED");
    open(modal->midiInputButton);
    EXPECT_EQ(menuRows(), (std::vector<Shown> { { "OFF", 1, true, false },
                                                { "Keys", 2, true, false },
                                                { "Keys", 3, true, true },
                                                { "Pads", 4, true, false } }));

    // The port goes away between opening and choosing.
    ports.unplug("pads");
    // The open menu still lists "Pads" although the port has gone, so the choice reaches a missing
    // device. A failed change must leave both the stored identifier and the enabled input as they
    // were.
    choose("Pads");
    EXPECT_EQ(modal->midiInputStatusText, "ERROR: MIDI INPUT UNAVAILABLE");
    EXPECT_EQ(stored(GlobalAudioMidiDeviceSettingsController::midiInputIdentifierKey), "keys-b");
    EXPECT_TRUE(ports.enabled.count("keys-b") == 1) << "the previous input stays on";

    open(modal->midiInputButton);
    choose("OFF");
    EXPECT_EQ(modal->midiInputButton.value(), "OFF");
    EXPECT_EQ(modal->midiInputStatusText, "MIDI INPUT OFF");
    // Choosing OFF must also switch off the port that was on, not just change the texts.
    EXPECT_TRUE(ports.enabled.empty());
}

} // namespace
