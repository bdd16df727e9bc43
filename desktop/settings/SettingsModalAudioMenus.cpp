// The AUDIO and MIDI pages' dropdown menus: rows built from a fresh snapshot when a menu opens,
// and a choice applied through the device coordinator, the device settings or the controller's
// handler, with its outcome in the value texts and status lines.
#include "desktop/settings/SettingsModal.h"

#include "audio/devices/SafeAudioDeviceCoordinator.h"
#include "ui/menu/DropdownMenuOverlay.h"

#include <cmath>

namespace nolk::desktop
{

namespace
{
using Rows = std::vector<ui::DropdownMenuItem>;

// The id is the number the menu's select callback later receives, so each menu must number its
// rows the way its own callback reads them back.
ui::DropdownMenuItem row(int id, juce::String text, bool ticked, bool enabled = true)
{
    ui::DropdownMenuItem item;
    item.id = id;
    item.text = std::move(text);
    item.ticked = ticked;
    item.enabled = enabled;
    return item;
}

// A menu of an empty list: one row that cannot be chosen.
Rows placeholder(const char* text)
{
    return { row(1, text, false, false) };
}

// The entry a row id stands for: id 1 the first; none outside the list.
template <typename List>
const typename List::value_type* entryForId(const List& list, int id)
{
    // The lower bound is tested first because an id of 0 would wrap to a huge index once cast to
    // size_t. With three entries, ids 1 to 3 pass. The placeholder row's id 1 fails on its empty
    // list, since 1 > 0.
    if (id < 1 || id > static_cast<int>(list.size()))
        return nullptr;
    // The pointer refers into the caller's list and is valid only while that list lives and is not
    // resized. The menu callbacks pass the copy they captured, which outlives the use.
    return &list[static_cast<std::size_t>(id - 1)];
}

// Compares with a tolerance because the rate is a double: 47999.5 counts as 48k. Every other rate,
// 96000 as much as 44100, answers false and is treated as 44100 by the import menus.
bool importRateIs48k(double rate)
{
    return std::abs(rate - 48000.0) < 1.0;
}

using ImportFormat = audio::AudioAssetImportOptions;

// The import SAMPLE RATE menu's rows; the BIT RATE menu's rows are the import format codes.
constexpr int importRate44100Row = 1;
// The rate menu's callback tests for this id alone and takes any other as 44100.
constexpr int importRate48000Row = 2;

// Maps a code that is none of the three known formats to 24 bit, so that the menu has a row to
// tick and a rebuilt options value holds a known code.
int normalisedBitDepth(int code)
{
    return code == ImportFormat::integer16 || code == ImportFormat::float32 ? code : ImportFormat::integer24;
}
} // namespace

// Takes a strip off the button's right side and returns what is left. The strip is a fifth of the
// width, at least 38, but no more than the button's height. For 300 by 30 it is min(60, 30) = 30,
// giving 270; for 140 by 40 it is 38, and the remaining 102 is raised to the floor of 120.
int SettingsModal::settingsMenuWidth(int width, int height) noexcept
{
    return std::max(120, width - std::min(std::max(width / 5, 38), height));
}

// The common last step of the menus here. The select callback is handed to the overlay and runs
// after this call has returned, so it must own what it uses: callers capture lists by value and
// the dialog through a SafePointer, never by reference.
void SettingsModal::showSettingsMenu(SettingsDropdownButton& anchor, std::vector<ui::DropdownMenuItem> items,
                                     std::function<void(int)> select, bool compact)
{
    if (menuOverlay == nullptr)
        return;
    const int width = settingsMenuWidth(anchor.getWidth(), anchor.getHeight());
    if (!anchor.isMenuOpen())
        anchor.setMenuOpen(true);

    // Fixed, minimum and maximum width carry the same number, so the request leaves no range for
    // long row texts to stretch the menu.
    ui::DropdownPlacementOptions placement;
    placement.verticalPlacement = ui::DropdownPlacementOptions::belowUnlessOnlyAboveFits;
    placement.horizontalAlignment = ui::DropdownPlacementOptions::leftEdgesAligned;
    placement.fixedWidth = width;
    placement.minWidth = width;
    placement.maxWidth = width;
    placement.gap = 0;
    placement.cornerRadius = 0.0f;
    placement.density = compact ? ui::DropdownMenuDensity::compact : ui::DropdownMenuDensity::regular;
    menuOverlay->showMenu(anchor, std::move(items), std::move(select), placement,
                          [button = juce::Component::SafePointer<SettingsDropdownButton>(&anchor)] {
                              // The SafePointer turns null if the button is deleted while its menu
                              // is up, and the open mark is then left alone.
                              if (auto* open = button.getComponent(); open != nullptr && open->isMenuOpen())
                                  open->setMenuOpen(false);
                          });
}

// Ends each device and MIDI choice. An empty error means success and leaves the status line as the
// refresh made it. The line is passed by reference because audio and MIDI choices report to
// different members of the dialog.
void SettingsModal::finishDeviceChoice(const juce::String& error, juce::String& statusLine)
{
    refreshAudioMidiControls();
    // Written after the refresh, so that nothing the refresh puts in the status line can replace
    // the error.
    if (error.isNotEmpty())
        statusLine = "ERROR: " + error;
    resized();
    repaint();
}

void SettingsModal::showAudioDeviceMenu(bool input)
{
    if (menuOverlay == nullptr)
        return;
    // Names and current device come from one snapshot, so the tick and the list agree with each
    // other.
    const auto s = audioCoordinator.settings().snapshot();
    const auto names = input ? s.inputDeviceNames : s.outputDeviceNames;
    const auto current = input ? s.inputDeviceName : s.outputDeviceName;
    Rows items;
    for (int i = 0; i < names.size(); ++i)
        items.push_back(row(i + 1, names[i], names[i] == current));
    if (items.empty())
        items = placeholder(input ? "NO INPUT DEVICES" : "NO OUTPUT DEVICES");

    // The callback keeps the names it was built with. An id therefore still means the row the user
    // saw, even if the device list changes while the menu is open.
    showSettingsMenu(input ? inputDeviceButton : outputDeviceButton, std::move(items),
                     [safe = juce::Component::SafePointer<SettingsModal>(this), names, current, input](int id) {
                         auto* dialog = safe.getComponent();
                         // The range test must precede the lookup. Choosing the device that was
                         // current when the menu opened ends here, so it is not applied a second
                         // time.
                         if (dialog == nullptr || id < 1 || id > names.size() || names[id - 1] == current)
                             return;
                         auto& coordinator = dialog->audioCoordinator;
                         const auto error = input ? coordinator.applyInputDevice(names[id - 1])
                                                  : coordinator.applyOutputDevice(names[id - 1]);
                         dialog->finishDeviceChoice(error, dialog->audioStatusText);
                     });
}

void SettingsModal::showAudioChannelMenu(bool input)
{
    if (menuOverlay == nullptr)
        return;
    const auto s = audioCoordinator.settings().snapshot();
    const auto choices = input ? s.inputChannelChoices : s.outputChannelPairs;
    const int start = input ? s.inputChannelStart : s.outputChannelStart;
    // Zero is only a filler for outputs, where the comparison below never looks at the count.
    const int count = input ? s.inputChannelCount : 0;
    // Outputs are pairs: their start alone names the choice.
    auto isCurrent = [input, start, count](const audio::AudioChannelPairChoice& choice) {
        // An input choice needs both numbers to match: with start 0 and count 2 current, a choice
        // of channel 0 with count 1 is a different one and stays unticked.
        return choice.firstChannel == start && (!input || choice.channelCount == count);
    };
    Rows items;
    for (std::size_t i = 0; i < choices.size(); ++i)
        items.push_back(row(static_cast<int>(i) + 1, choices[i].label, isCurrent(choices[i])));
    if (items.empty())
        items = placeholder(input ? "NO INPUT CHANNELS" : "NO OUTPUT CHANNEL PAIRS");
    // Worked out before the call because the rows are moved away there, and the order in which
    // arguments are evaluated is not fixed. Eight input rows stay regular, nine turn compact.
    const bool compact = input && items.size() > 8;

    showSettingsMenu(input ? inputChannelsButton : outputChannelsButton, std::move(items),
                     [safe = juce::Component::SafePointer<SettingsModal>(this), choices, isCurrent, input](int id) {
                         auto* dialog = safe.getComponent();
                         // Safe to run before the dialog is checked, since it touches only the
                         // captured list.
                         const auto* choice = entryForId(choices, id);
                         if (dialog == nullptr || choice == nullptr || isCurrent(*choice))
                             return;
                         // Outputs go straight to the coordinator. For inputs a handler, when set,
                         // takes the coordinator's place and is not called in addition to it.
                         juce::String error;
                         if (!input)
                             error = dialog->audioCoordinator.applyOutputChannelStart(choice->firstChannel);
                         else if (dialog->onAudioInputChannelChosen)
                             error = dialog->onAudioInputChannelChosen(choice->firstChannel, choice->channelCount);
                         else
                             error = dialog->audioCoordinator.applyInputChannelChoice(choice->firstChannel,
                                                                                      choice->channelCount);
                         dialog->finishDeviceChoice(error, dialog->audioStatusText);
                     },
                     compact);
}

void SettingsModal::showAudioBlockSizeMenu()
{
    if (menuOverlay == nullptr)
        return;
    auto& settings = audioCoordinator.settings();
    const auto sizes = settings.availableBufferSizes(true);
    // If the current size is not among the offered ones, no row is ticked.
    const int current = settings.currentBufferSize();
    Rows items;
    for (std::size_t i = 0; i < sizes.size(); ++i)
        items.push_back(row(static_cast<int>(i) + 1, sizes[i].label, sizes[i].size == current));
    if (items.empty())
        items = placeholder("NO BLOCK SIZES");

    showSettingsMenu(deviceBlockSizeButton, std::move(items),
                     [safe = juce::Component::SafePointer<SettingsModal>(this), sizes, current](int id) {
                         auto* dialog = safe.getComponent();
                         const auto* choice = entryForId(sizes, id);
                         if (dialog == nullptr || choice == nullptr || choice->size == current)
                             return;
                         // Exactly one of the two paths runs, and both report through the same
                         // error text.
                         const auto error = dialog->onAudioBlockSizeChosen
                                                ? dialog->onAudioBlockSizeChosen(choice->size)
                                                : dialog->audioCoordinator.applyBufferSize(choice->size);
                         dialog->finishDeviceChoice(error, dialog->audioStatusText);
                     });
}

void SettingsModal::showAudioProcessBlockSizeMenu()
{
    if (menuOverlay == nullptr)
        return;
    auto& settings = audioCoordinator.settings();
    const auto sizes = settings.processBlockSizes();
    // A current value of 0 ticks the AUTO row, as that row's size is 0 too; otherwise the row with
    // the same size is ticked.
    const int current = settings.currentProcessBlockSize();
    // The AUTO row names the size AUTO would run at now: a stored size wins over the device's.
    const int autoSize = current >= 1 ? current
                                      : audio::GlobalAudioMidiDeviceSettingsController::effectiveProcessBlockSize(
                                            0, settings.currentBufferSize());
    Rows items;
    for (std::size_t i = 0; i < sizes.size(); ++i)
        items.push_back(row(static_cast<int>(i) + 1,
                            sizes[i].size == 0 ? audioProcessBlockSizeLabel(0, autoSize) : sizes[i].label,
                            sizes[i].size == current));

    showSettingsMenu(processBlockSizeButton, std::move(items),
                     [safe = juce::Component::SafePointer<SettingsModal>(this), sizes, current](int id) {
                         auto* dialog = safe.getComponent();
                         const auto* choice = entryForId(sizes, id);
                         if (dialog == nullptr || choice == nullptr || choice->size == current)
                             return;
                         // Without a handler this goes to the device settings directly, unlike the
                         // device block size, which goes through the coordinator.
                         const auto error =
                             dialog->onAudioProcessBlockSizeChosen
                                 ? dialog->onAudioProcessBlockSizeChosen(choice->size)
                                 : dialog->audioCoordinator.settings().applyProcessBlockSize(choice->size);
                         dialog->finishDeviceChoice(error, dialog->audioStatusText);
                     });
}

void SettingsModal::showAudioImportSampleRateMenu()
{
    if (menuOverlay == nullptr)
        return;
    // One flag drives both ticks, so exactly one row is ticked whatever rate is stored.
    const bool at48k = importRateIs48k(audioImportOptions.sampleRate);
    showSettingsMenu(importSampleRateButton,
                     { row(importRate44100Row, "44100 HZ", !at48k), row(importRate48000Row, "48000 HZ", at48k) },
                     [safe = juce::Component::SafePointer<SettingsModal>(this)](int id) {
                         auto* dialog = safe.getComponent();
                         if (dialog == nullptr)
                             return;
                         const double rate = id == importRate48000Row ? 48000.0 : 44100.0;
                         auto& options = dialog->audioImportOptions;
                         // Read from the dialog at the moment of choice, not captured when the
                         // menu opened. Both sides are snapped to one of the two rates, so they
                         // differ by 0 or by 3900.
                         const double current = importRateIs48k(options.sampleRate) ? 48000.0 : 44100.0;
                         if (std::abs(current - rate) < 1.0)
                             return;
                         // The options are replaced as a whole, so the bit depth has to be carried
                         // along with the new rate.
                         dialog->applyImportOptions({ rate, normalisedBitDepth(options.bitDepth) });
                     });
}

void SettingsModal::showAudioImportBitRateMenu()
{
    if (menuOverlay == nullptr)
        return;
    // An unknown stored code shows as 24 BIT.
    const int code = normalisedBitDepth(audioImportOptions.bitDepth);
    showSettingsMenu(importBitRateButton,
                     { row(ImportFormat::integer16, "16 BIT", code == ImportFormat::integer16),
                       row(ImportFormat::integer24, "24 BIT", code == ImportFormat::integer24),
                       row(ImportFormat::float32, "32 BIT FLOAT", code == ImportFormat::float32) },
                     [safe = juce::Component::SafePointer<SettingsModal>(this)](int id) {
                         auto* dialog = safe.getComponent();
                         if (dialog == nullptr)
                             return;
                         // The row ids are the format codes themselves, so the id needs no lookup,
                         // only the same fallback to 24 bit.
                         const int wanted = normalisedBitDepth(id);
                         const auto& options = dialog->audioImportOptions;
                         if (normalisedBitDepth(options.bitDepth) == wanted)
                             return;
                         // The rate is carried along here, snapped to 48000 or 44100.
                         dialog->applyImportOptions(
                             { importRateIs48k(options.sampleRate) ? 48000.0 : 44100.0, wanted });
                     });
}

// Import options have no error path: the value is stored first, then the controls are refreshed,
// and the handler, if set, is told last and receives the stored member.
void SettingsModal::applyImportOptions(audio::AudioAssetImportOptions options)
{
    audioImportOptions = options;
    refreshAudioImportControls();
    if (onAudioImportOptionsChanged)
        onAudioImportOptionsChanged(audioImportOptions);
    resized();
    repaint();
}

void SettingsModal::showMidiInputMenu()
{
    if (menuOverlay == nullptr)
        return;
    const auto s = audioCoordinator.settings().snapshot();
    const auto inputs = s.midiInputs;
    const auto stored = s.midiInputIdentifier;
    // The OFF row is always present, so this menu needs no placeholder. It takes id 1, which
    // pushes the inputs to ids from 2. A stored identifier that matches no listed input leaves
    // every row unticked, OFF included.
    Rows items { row(1, "OFF", stored.isEmpty()) };
    for (std::size_t i = 0; i < inputs.size(); ++i)
        items.push_back(row(static_cast<int>(i) + 2, inputs[i].name, inputs[i].identifier == stored));

    showSettingsMenu(midiInputButton, std::move(items),
                     [safe = juce::Component::SafePointer<SettingsModal>(this), inputs, stored](int id) {
                         auto* dialog = safe.getComponent();
                         if (dialog == nullptr || id < 1)
                             return;
                         // Stays empty for OFF, matching the empty stored identifier that ticks
                         // that row.
                         juce::String wanted;
                         if (id >= 2)
                         {
                             // Undoes the shift made by the OFF row: row 2 becomes entry 1, the
                             // first input.
                             const auto* input = entryForId(inputs, id - 1);
                             if (input == nullptr)
                                 return;
                             wanted = input->identifier;
                         }
                         // Compares identifiers and not names, and covers OFF chosen while already
                         // off.
                         if (wanted == stored)
                             return;
                         const auto error = dialog->audioCoordinator.applyMidiInput(wanted);
                         dialog->finishDeviceChoice(error, dialog->midiInputStatusText);
                     });
}

} // namespace nolk::desktop
