#pragma once

// The POOL page: every pattern of the project as a card in its group's column and every
// sequence that is not an untouched default slot in the sequence list, read live from the
// engine's sequencer. Cards are dragged onto the song timeline; the page never edits anything.
#include "runtime/ProjectSession.h"
#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace nolk::audio
{
class PadAuditionEngine;
}
namespace nolk::sequencer
{
struct Pattern;
struct Sequence;
} // namespace nolk::sequencer
namespace nolk::ui
{
class ThemeSettings;
}

namespace nolk::desktop
{

class DesktopPoolWorkspace final : public juce::Component,
                                   private ui::ThemeListener,
                                   private runtime::ProjectSession::Listener
{
public:
    struct PatternItem
    {
        std::uint64_t patternId = 0;
        int groupIndex = 0;
        juce::Rectangle<int> bounds; // page coordinates, scrolled
    };

    struct SequenceItem
    {
        std::uint8_t sequenceNumber = 0;
        juce::Rectangle<int> bounds; // page coordinates, scrolled
    };

    DesktopPoolWorkspace(ui::ThemeSettings& theme, runtime::ProjectSession& session);
    ~DesktopPoolWorkspace() override;

    void setAuditionEngine(audio::PadAuditionEngine* engine);
    audio::PadAuditionEngine* getAuditionEngine() const noexcept { return engine; }
    // Reads the sequencer again: the host calls it each time the page is chosen.
    void syncFromSequencerState();
    void scrollGroupTo(int group, int offset);
    void scrollSequencesTo(int offset);

    juce::String patternLabel(std::uint64_t patternId) const;
    juce::String sequenceLabel(std::uint8_t number) const;
    static juce::String defaultSequenceName(std::uint8_t number);
    int patternBars(std::uint64_t patternId) const;
    int sequenceBars(std::uint8_t number) const;
    const sequencer::Pattern* patternById(std::uint64_t patternId) const;
    const sequencer::Sequence* sequenceByNumber(std::uint8_t number) const;
    static juce::String groupLabel(int index);
    static juce::Colour groupColour(int index);
    static bool isCleanSequenceSlot(const sequencer::Sequence& sequence);

    int groupContentHeight(int group) const;
    int sequenceContentHeight() const;
    int maxGroupScroll(int group) const;
    int maxSequenceScroll() const;
    int groupScrollOffset(int group) const;
    int sequenceScrollOffset() const noexcept { return sequenceScroll; }
    juce::Rectangle<int> groupContentBounds(int group) const;
    juce::Rectangle<int> groupViewportBounds(int group) const;
    juce::Rectangle<int> sequenceContentBounds() const;
    juce::Rectangle<int> sequenceViewportBounds() const;
    juce::Rectangle<int> patternSectionBounds() const noexcept { return patternSection; }
    juce::Rectangle<int> sequenceSectionBounds() const noexcept { return sequenceSection; }
    juce::Rectangle<int> groupColumnBounds(int group) const;
    const std::vector<PatternItem>& patternItems() const noexcept { return patternCards; }
    const std::vector<SequenceItem>& sequenceItems() const noexcept { return sequenceCards; }

    juce::DragAndDropContainer* dragAndDropContainer() const;
    juce::Image createPatternDragImage(std::uint64_t patternId, int group, juce::Rectangle<int> bounds) const;
    juce::Image createSequenceDragImage(std::uint8_t number, juce::Rectangle<int> bounds) const;
    juce::var patternDragDescription(std::uint64_t patternId) const;
    juce::var sequenceDragDescription(std::uint8_t number) const;

    // Whether a card is pressed and still shows its floating copy (no drag has started).
    bool showsFloatingCard() const noexcept { return (pressedPatternId != 0 || pressedSequence != 0) && !dragStarted; }
    bool hasStartedDrag() const noexcept { return dragStarted; }

    void paint(juce::Graphics& g) override;
    void resized() override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void visibilityChanged() override;

private:
    void themeChanged() override;
    void projectModelChanged(runtime::ProjectSession&) override;
    void projectSequencerChanged(runtime::ProjectSession&) override;

    void layoutPatternSection(juce::Rectangle<int> area, std::array<juce::Rectangle<int>, 8>& columns) const;
    void rebuildPatternItems();
    void rebuildSequenceItems();
    void rebuildAndRepaint();
    // After a sequencer change: the cards that show differently repaint, or the page when its
    // columns' content or scroll ranges changed (DesktopPoolWorkspaceShown.cpp).
    void repaintWhatShowsDifferently();
    void clearPressState();
    void startCardDrag(const juce::MouseEvent& event);

    void drawColumn(juce::Graphics& g, int group) const;
    void drawSequenceSection(juce::Graphics& g) const;
    void drawPatternCard(juce::Graphics& g, juce::Rectangle<int> bounds, std::uint64_t patternId, int group,
                         bool floating) const;
    void drawSequenceCard(juce::Graphics& g, juce::Rectangle<int> bounds, std::uint8_t number, bool floating) const;
    void drawSequenceNotes(juce::Graphics& g, juce::Rectangle<int> area, std::uint8_t number, bool floating) const;

    ui::ThemeSettings& theme;
    runtime::ProjectSession& session;
    audio::PadAuditionEngine* engine = nullptr;
    juce::Rectangle<int> patternSection;
    juce::Rectangle<int> sequenceSection;
    std::array<juce::Rectangle<int>, 8> groupColumns {};
    std::array<int, 8> groupScroll {};
    int sequenceScroll = 0;
    int dragScrollGroup = -1;
    bool dragScrollingSequences = false;
    int dragScrollStartY = 0;
    int dragScrollStartOffset = 0;
    std::uint64_t pressedPatternId = 0;
    std::uint8_t pressedSequence = 0;
    int pressedGroup = -1;
    juce::Point<int> lastPointer;
    juce::Rectangle<int> pressedCardBounds;
    bool dragStarted = false;
    std::vector<PatternItem> patternCards;
    std::vector<SequenceItem> sequenceCards;

    // What a card shows: where, its name and length, and its notes.
    struct ShownCard
    {
        juce::Rectangle<int> bounds;
        juce::String label;
        int bars = 0;
        std::vector<juce::Rectangle<int>> notes;
        std::vector<int> noteGroups;

        bool operator==(const ShownCard&) const = default;
    };
    struct ShownPage
    {
        std::array<int, 8> groupContentHeights {};
        std::array<int, 8> groupScrollOffsets {};
        int sequenceContentHeight = 0;
        int sequenceScroll = 0;
        // Pattern cards by (0, id), sequence cards by (1, number).
        std::map<std::pair<int, std::uint64_t>, ShownCard> cards;
    };
    ShownPage shownNow() const;
    std::optional<ShownPage> shown;
};

} // namespace nolk::desktop
