#pragma once

// The right column of the STEPS and PIANO pages: the edited pattern's title, the "..." button
// with the pattern menu and the rename panel, the steppers for its slot, bars, timing, swing,
// humanize and one pad's probability, and the preview card from which the pattern is dragged.
// It places its controls on the page and lets the page decide the rest through its host.
#include "desktop/patterns/DesktopPatternRenameOverlay.h"
#include "desktop/patterns/PatternDetailsHost.h"
#include "desktop/patterns/PatternDragFormat.h"
#include "desktop/settings/SettingsUnderlineButton.h"
#include "ui/controls/ValueStepperComponent.h"

#include "ui/drawing/DrawnInputs.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace nolk::runtime
{
class ProjectSession;
}

namespace nolk::sequencer
{
struct PadPhrase;
struct Pattern;
} // namespace nolk::sequencer

namespace nolk::desktop
{

class DesktopPatternDetailsColumn final
{
public:
    enum StepperIndex : int
    {
        patternStepper = 0,
        tempoStepper = 1,
        barsStepper = 2,
        signatureStepper = 3,
        timingStepper = 4,
        swingStepper = 5,
        humanizeStepper = 6,
        padProbabilityStepper = 7,
    };

    DesktopPatternDetailsColumn(juce::Component& page, PatternDetailsHost& host, ui::ThemeSettings& theme,
                                runtime::ProjectSession& session);
    ~DesktopPatternDetailsColumn();

    // --- Texts and steppers ---------------------------------------------------------------------
    void refreshDetails();
    juce::String patternValueText() const;
    juce::String signatureText() const;
    juce::String patternTitleText() const;
    // The handler of stepper `index`.
    void stepValue(int index, int delta);
    void stepPattern(int delta);
    void stepSignature(int delta);
    void stepTiming(int delta);

    // --- Pattern menu ---------------------------------------------------------------------------
    void showPatternOptions();
    void runPatternCommand(int id);
    void showRenamePatternModal();
    void duplicatePattern();

    // --- Layout, painting and the drag ----------------------------------------------------------
    void layout(juce::Rectangle<int> column);
    // The preview card, then the title.
    void paint(juce::Graphics& g) const;
    // After a change of the pattern: repaints the title and the card where they would show
    // differently than when last asked.
    void repaintWhatShowsDifferently();
    // Whether painting `area` of the page draws any of it.
    bool paintsWithin(juce::Rectangle<int> area) const;
    void mouseDown(const juce::MouseEvent& event);
    void mouseDrag(const juce::MouseEvent& event);
    void mouseUp(const juce::MouseEvent& event);
    juce::var patternDragDescription() const;
    juce::Image createPatternDragImage(juce::Rectangle<int> area) const;
    bool patternHasEvents() const;

    // --- Children -------------------------------------------------------------------------------
    ui::ValueStepperComponent& valueStepper(int index) { return *steppers[static_cast<std::size_t>(index)]; }
    SettingsUnderlineButton& optionsButton() noexcept { return options; }
    DesktopPatternRenameOverlay& renameOverlay() noexcept { return rename; }
    juce::Rectangle<int> getTitleArea() const noexcept { return titleArea; }
    juce::Rectangle<int> getPreviewArea() const noexcept { return previewArea; }
    bool isPatternDragArmed() const noexcept { return dragArmed; }

private:
    const sequencer::Pattern* editedPattern() const;
    const sequencer::PadPhrase* padPhrase() const;
    int editedSlot() const;

    juce::Component& page;
    PatternDetailsHost& host;
    ui::ThemeSettings& theme;
    runtime::ProjectSession& session;
    SettingsUnderlineButton options;
    std::vector<std::unique_ptr<ui::ValueStepperComponent>> steppers;
    DesktopPatternRenameOverlay rename;
    juce::Rectangle<int> titleArea;
    juce::Rectangle<int> previewArea;
    // What `paint` draws besides the theme: the title and, when it shows, the card with it.
    struct ShownCard
    {
        std::int32_t bars = 0;
        std::int32_t signatureNumerator = 0;
        std::int32_t signatureDenominator = 0;
        std::int32_t groupIndex = 0;
        std::vector<PatternPreviewNote> notes;
        juce::String title;

        bool operator==(const ShownCard&) const = default;
    };
    ui::DrawnInputs<juce::String> shownTitle;
    ui::DrawnInputs<std::optional<ShownCard>> shownCard;
    bool dragArmed = false;
    bool dragStarted = false;

    JUCE_DECLARE_NON_COPYABLE(DesktopPatternDetailsColumn)
};

} // namespace nolk::desktop
