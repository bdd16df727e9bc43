#pragma once

#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>

namespace nolk::ui
{
class ThemeSettings;
}

namespace nolk::desktop
{

// A floating panel that turns the computer keyboard into a 17-key musical keyboard: the
// letter row Q..P plays the white keys, the number keys 2 3 5 6 7 9 0 the black ones. The
// keys are polled 60 times a second while the panel is open; a key sounds once however many
// sources (computer keyboard, mouse) hold it, and is released with the note it started with.
class DesktopKeyboardModal final : public juce::Component, private ui::ThemeListener, private juce::Timer
{
public:
    struct KeySpec
    {
        int keyCode;
        const char* label;
        int semitone;
        int whiteIndex; // -1 for a black key
        int blackSlot;  // -1 for a white key; a black key sits over white keys slot and slot + 1
    };

    static constexpr std::size_t keyCount = 17;
    static const std::array<KeySpec, keyCount> keySpecs;

    enum class PressSource : int
    {
        computerKeyboard = 0,
        mouse = 1,
    };

    // Whether a key (a framework key code) is held down now; replaceable so the panel's logic
    // runs without a display.
    using KeyStateFunction = std::function<bool(int keyCode)>;

    class HeaderCloseButton final : public juce::Button, private ui::ThemeListener
    {
    public:
        explicit HeaderCloseButton(ui::ThemeSettings& theme);
        ~HeaderCloseButton() override;
        void paintButton(juce::Graphics& g, bool highlighted, bool down) override;

    private:
        void themeChanged() override { repaint(); }
        ui::ThemeSettings& theme;
    };

    explicit DesktopKeyboardModal(ui::ThemeSettings& theme,
                                  KeyStateFunction isKeyDown = [](int keyCode) {
                                      return juce::KeyPress::isKeyCurrentlyDown(keyCode);
                                  });
    ~DesktopKeyboardModal() override;

    // Owner hooks; every one may stay empty.
    std::function<void(int note, std::size_t key, bool down)> onNote;
    std::function<void()> onClose;
    std::function<bool()> isNotesModeActive;
    std::function<bool()> isSlicesModeActive;
    std::function<bool()> isLevelsModeActive;
    std::function<bool()> isChordsModeActive;
    std::function<int()> currentSlicePage;
    std::function<int()> currentChordsOctave;
    std::function<bool(int delta)> canStepSlicePage;
    std::function<bool(int delta)> stepSlicePage;
    std::function<bool(int delta)> canStepChordsOctave;
    std::function<bool(int delta)> stepChordsOctave;

    void open(juce::Rectangle<int> area);
    // The owner's hide and the close button's: stops polling, sends every note-off and hides.
    void close();
    void refreshNotesModeActive();
    void pressKey(std::size_t key, PressSource source);
    void releaseKey(std::size_t key, PressSource source);
    void setSustainDown(bool on);
    void stepRange(int delta);
    void clearPhysicalKeys();
    // One poll of the computer keyboard, as the 60 Hz timer runs it.
    void pollKeys();

    bool isSustainDown() const noexcept { return sustainDown; }
    bool isKeySounding(std::size_t key) const noexcept { return key < keyCount && keySounding[key]; }
    int getOctaveShift() const noexcept { return octaveShift; }
    bool isPolling() const noexcept { return isTimerRunning(); }
    bool canStepLeft() const { return rangeButtonEnabled(-1); }
    bool canStepRight() const { return rangeButtonEnabled(+1); }

    juce::String rangeLabel() const;
    juce::String octaveText() const;

    juce::Rectangle<int> keyBounds(std::size_t key) const;
    juce::Rectangle<int> controlBarBounds() const;
    juce::Rectangle<int> sustainBoxBounds() const;
    juce::Rectangle<int> leftButtonBounds() const;
    juce::Rectangle<int> rightButtonBounds() const;
    juce::Rectangle<int> rangeLabelBounds() const;
    juce::Rectangle<int> keyboardAreaBounds() const;
    juce::Rectangle<int> closeButtonBounds() const;

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;
    // Escape closes the panel; the keys it polls are kept from other components.
    bool keyPressed(const juce::KeyPress& key) override;
    // A key the panel reads by polling: its note keys, Q, the left and right arrows and Tab.
    static bool isPanelKey(const juce::KeyPress& key);
    void focusLost(FocusChangeType cause) override;
    void resized() override;

    HeaderCloseButton closeButton;

private:
    void themeChanged() override { repaint(); }
    void timerCallback() override { pollKeys(); }

    void closeFromButton();
    bool rangeButtonEnabled(int delta) const;
    void repaintKey(std::size_t key);
    void drawKeyboard(juce::Graphics& g, juce::Rectangle<int> area);
    void drawKey(juce::Graphics& g, std::size_t key);
    void drawOctaveButton(juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text, bool enabled);
    int headerHeight() const { return std::min(getHeight(), 44); }

    ui::ThemeSettings& theme;
    KeyStateFunction keyIsDown;
    juce::ComponentDragger dragger;
    juce::Rectangle<int> parentArea;
    juce::Rectangle<int> titleArea;
    std::array<bool, keyCount> physicalKeyDown {};
    std::array<bool, keyCount> mouseKeyDown {};
    std::array<bool, keyCount> keySounding {};
    std::array<bool, keyCount> keySustained {};
    std::array<int, keyCount> keyNote {};
    int mouseKeyIndex = -1;
    int octaveShift = 0;
    int slicePage = 1;
    int chordsOctave = 0;
    bool notesModeActive = false;
    bool slicesMode = false;
    bool levelsMode = false;
    bool chordsMode = false;
    bool sustainDown = false;
    bool tabWasDown = false;
    bool leftWasDown = false;
    bool rightWasDown = false;
    bool draggingPanel = false;
};

} // namespace nolk::desktop
