/*
 * Lays out patterns and sequences as scrolled cards and describes them for dragging. Pattern cards
 * fall into eight group columns and sequence cards into one list, both rebuilt from the audition
 * engine's sequencer data when the engine, the project, the size or a scroll offset changes, or
 * the workspace becomes visible. A rebuild clamps the scroll offsets before it places the cards,
 * so card bounds already include scrolling. Without an engine both lists are empty and the labels
 * and lengths fall back to defaults.
 */
#include "desktop/pool/DesktopPoolWorkspace.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/patterns/PatternDragFormat.h"
#include "desktop/pool/PoolWorkspaceGeometry.h"
#include "desktop/timeline/SequenceDragInfo.h"
#include "platform/UnicodeText.h"
#include "sequencer/Pattern.h"
#include "sequencer/Sequence.h"
#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/SequencerSequenceEngine.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>
#include <cmath>

namespace nolk::desktop
{
namespace
{
// Brings any number into the range of the eight-entry arrays: -1 becomes 0 and 9 becomes 7.
int clampedGroup(int group)
{
    return std::clamp(group, 0, 7);
}

std::size_t groupSlot(int group)
{
    return static_cast<std::size_t>(clampedGroup(group));
}
} // namespace

DesktopPoolWorkspace::DesktopPoolWorkspace(ui::ThemeSettings& themeToUse, runtime::ProjectSession& sessionToUse)
    : theme(themeToUse), session(sessionToUse)
{
    // The theme and the session must outlive the workspace, because the destructor calls both to
    // unregister.
    theme.addListener(*this);
    session.addListener(*this);
    // JUCE does not paint what lies behind an opaque component, so painting must cover the whole
    // area.
    setOpaque(true);
}

DesktopPoolWorkspace::~DesktopPoolWorkspace()
{
    session.removeListener(*this);
    theme.removeListener(*this);
}

void DesktopPoolWorkspace::setAuditionEngine(audio::PadAuditionEngine* newEngine)
{
    // Not owned. Null is allowed and empties both card lists.
    engine = newEngine;
    rebuildAndRepaint();
}

void DesktopPoolWorkspace::syncFromSequencerState()
{
    rebuildAndRepaint();
}

void DesktopPoolWorkspace::rebuildAndRepaint()
{
    rebuildPatternItems();
    rebuildSequenceItems();
    repaint();
}

void DesktopPoolWorkspace::scrollGroupTo(int group, int offset)
{
    const int g = clampedGroup(group);
    // The limit comes from the group's current content and column height, so a caller may pass any
    // offset, negative ones included.
    groupScroll[groupSlot(g)] = std::clamp(offset, 0, maxGroupScroll(g));
    rebuildPatternItems();
    repaint();
}

void DesktopPoolWorkspace::scrollSequencesTo(int offset)
{
    sequenceScroll = std::clamp(offset, 0, maxSequenceScroll());
    rebuildSequenceItems();
    repaint();
}

// --- Records and labels ---------------------------------------------------------------------

const sequencer::Pattern* DesktopPoolWorkspace::patternById(std::uint64_t patternId) const
{
    return engine != nullptr ? engine->sequencerPatternEngine().findPattern(patternId) : nullptr;
}

const sequencer::Sequence* DesktopPoolWorkspace::sequenceByNumber(std::uint8_t number) const
{
    return engine != nullptr ? engine->sequencerSequenceEngine().findSequence(number) : nullptr;
}

juce::String DesktopPoolWorkspace::patternLabel(std::uint64_t patternId) const
{
    const auto* pattern = patternById(patternId);
    if (pattern == nullptr)
        return "PATTERN";
    // The engine is not null here, since patternById finds a pattern only through one.
    const auto& patterns = engine->sequencerPatternEngine();
    // An unnamed pattern is numbered by its place in its group, counted from 1: the third reads
    // "PATTERN 3" and becomes "PATTERN 2" when an earlier one is removed.
    int position = 1;
    for (int i = 0; i < patterns.getPatternCountForGroup(pattern->groupIndex); ++i)
        if (patterns.getPatternIdForGroupAt(pattern->groupIndex, i) == patternId)
        {
            position = i + 1;
            break;
        }
    const juce::String fallback = "PATTERN " + juce::String(position);
    const auto name = pattern->name.trim();
    return name.isEmpty() || name.equalsIgnoreCase(fallback) ? fallback : platform::upperCaseText(name);
}

juce::String DesktopPoolWorkspace::defaultSequenceName(std::uint8_t number)
{
    // Number 0 is shown as 1.
    return "SEQUENCE " + juce::String(std::max<int>(number, 1));
}

juce::String DesktopPoolWorkspace::sequenceLabel(std::uint8_t number) const
{
    const auto fallback = defaultSequenceName(number);
    const auto* sequence = sequenceByNumber(number);
    if (sequence == nullptr)
        return fallback;
    const auto name = sequence->name.trim();
    return name.isEmpty() || name.equalsIgnoreCase(fallback) ? fallback : platform::upperCaseText(name);
}

int DesktopPoolWorkspace::patternBars(std::uint64_t patternId) const
{
    const auto* pattern = patternById(patternId);
    return pattern != nullptr ? pattern->bars : 1;
}

int DesktopPoolWorkspace::sequenceBars(std::uint8_t number) const
{
    if (engine == nullptr)
        return 1;
    const auto length = engine->sequencerSequenceEngine().getSequenceLengthTicks(engine->sequencerPatternEngine(), number);
    if (length <= 0)
        return 1;
    const auto* sequence = sequenceByNumber(number);
    // Without a sequence record a bar counts as 384 ticks. The max keeps the divisor below from
    // being zero.
    const auto bar = sequence != nullptr ? std::max<std::int64_t>(sequencer::ticksPerBar(*sequence), 1) : 384;
    // Rounds up, so a started bar counts as a whole one: with 384-tick bars, 384 ticks give 1 and
    // 385 give (385 + 383) / 384 = 2.
    return static_cast<int>((length + bar - 1) / bar);
}

juce::String DesktopPoolWorkspace::groupLabel(int index)
{
    // Groups 0 to 7 read A to H.
    return juce::String::charToString(static_cast<juce::juce_wchar>('A' + clampedGroup(index)));
}

juce::Colour DesktopPoolWorkspace::groupColour(int index)
{
    return patternGroupColour(clampedGroup(index));
}

// Tells whether a slot still has its default name, two bars, 120 BPM, 4/4 and no patterns. Such
// slots get no card, so changing any one of these makes the sequence appear in the list. The tempo
// is compared with a small tolerance because it is a floating-point value.
bool DesktopPoolWorkspace::isCleanSequenceSlot(const sequencer::Sequence& sequence)
{
    const auto name = sequence.name.trim();
    const bool defaultName = name.isEmpty() || name.equalsIgnoreCase(defaultSequenceName(sequence.sequenceNumber));
    return defaultName && sequence.bars == 2 && std::abs(sequence.tempoBpm - 120.0) <= 0.001
           && sequence.signatureNumerator == 4 && sequence.signatureDenominator == 4 && sequence.patternSlots.empty();
}

// --- Geometry ---------------------------------------------------------------------------------

juce::Rectangle<int> DesktopPoolWorkspace::groupColumnBounds(int group) const
{
    return groupColumns[groupSlot(group)];
}

int DesktopPoolWorkspace::groupContentHeight(int group) const
{
    return engine != nullptr
               ? poolGroupContentHeightFor(engine->sequencerPatternEngine().getPatternCountForGroup(clampedGroup(group)))
               : 0;
}

int DesktopPoolWorkspace::sequenceContentHeight() const
{
    if (engine == nullptr)
        return 0;
    const auto& sequences = engine->sequencerSequenceEngine();
    // Counts with the same test that rebuildSequenceItems uses to skip slots. The two must agree,
    // or the scroll range would not match the cards.
    int listed = 0;
    for (int i = 0; i < sequences.getSequenceCount(); ++i)
        if (const auto* sequence = sequences.findSequence(sequences.getSequenceNumberAt(i));
            sequence != nullptr && !isCleanSequenceSlot(*sequence))
            ++listed;
    return poolSequenceContentHeightFor(listed);
}

int DesktopPoolWorkspace::maxGroupScroll(int group) const
{
    // Reads the stored column bounds, so the columns must be laid out before any offset is
    // clamped.
    return poolMaxGroupScrollFor(groupContentHeight(group), poolColumnInnerHeight(groupColumnBounds(group)));
}

int DesktopPoolWorkspace::maxSequenceScroll() const
{
    return poolMaxSequenceScrollFor(sequenceContentHeight(), poolSequenceInnerHeight(sequenceSection));
}

int DesktopPoolWorkspace::groupScrollOffset(int group) const
{
    return groupScroll[groupSlot(group)];
}

juce::Rectangle<int> DesktopPoolWorkspace::groupContentBounds(int group) const
{
    return poolColumnContentBounds(groupColumnBounds(group));
}

juce::Rectangle<int> DesktopPoolWorkspace::groupViewportBounds(int group) const
{
    return poolColumnViewportBounds(groupColumnBounds(group));
}

juce::Rectangle<int> DesktopPoolWorkspace::sequenceContentBounds() const
{
    return poolSequenceContentBounds(sequenceSection);
}

juce::Rectangle<int> DesktopPoolWorkspace::sequenceViewportBounds() const
{
    return poolSequenceViewportBounds(sequenceSection);
}

void DesktopPoolWorkspace::layoutPatternSection(juce::Rectangle<int> area,
                                                std::array<juce::Rectangle<int>, 8>& columns) const
{
    columns = poolGroupColumnsFor(area);
}

void DesktopPoolWorkspace::resized()
{
    const auto sections = poolSectionsFor(getLocalBounds());
    patternSection = sections.patterns;
    sequenceSection = sections.sequences;
    // The columns must be set before the rebuild, which takes both the scroll limits and the card
    // positions from them. No repaint is asked for, as JUCE repaints a component whose size
    // changes.
    layoutPatternSection(patternSection, groupColumns);
    rebuildPatternItems();
    rebuildSequenceItems();
}

// --- Card lists -------------------------------------------------------------------------------

void DesktopPoolWorkspace::rebuildPatternItems()
{
    patternCards.clear();
    if (engine == nullptr)
        return;
    const auto& patterns = engine->sequencerPatternEngine();
    for (int group = 0; group < 8; ++group)
    {
        // A reference, so the clamp is stored: when patterns are deleted, a column scrolled beyond
        // its new end moves back.
        auto& offset = groupScroll[groupSlot(group)];
        offset = std::clamp(offset, 0, maxGroupScroll(group));
        const auto column = groupColumnBounds(group);
        const auto viewport = poolColumnViewportBounds(column);
        // An offset of 50 puts the first card 50 px above the viewport, and card j follows j
        // pitches lower. Cards outside the viewport are listed as well.
        const int top = viewport.getY() - offset;
        const int count = patterns.getPatternCountForGroup(group);
        for (int j = 0; j < count; ++j)
            patternCards.push_back({ patterns.getPatternIdForGroupAt(group, j), group,
                                     { viewport.getX(), top + j * poolPatternCardPitch, viewport.getWidth(),
                                       poolPatternCardHeight } });
    }
}

void DesktopPoolWorkspace::rebuildSequenceItems()
{
    sequenceCards.clear();
    if (engine == nullptr)
        return;
    // Clamped before the first card is placed, since the list may have become shorter since the
    // last scroll.
    sequenceScroll = std::clamp(sequenceScroll, 0, maxSequenceScroll());
    const auto viewport = sequenceViewportBounds();
    int top = viewport.getY() - sequenceScroll;
    const auto& sequences = engine->sequencerSequenceEngine();
    for (int i = 0; i < sequences.getSequenceCount(); ++i)
    {
        const auto number = sequences.getSequenceNumberAt(i);
        const auto* sequence = sequences.findSequence(number);
        if (sequence == nullptr || isCleanSequenceSlot(*sequence))
            continue;
        sequenceCards.push_back({ number, { viewport.getX(), top, viewport.getWidth(), poolSequenceCardHeight } });
        // Moves on only after a listed sequence, so skipped slots leave no gap.
        top += poolSequenceCardPitch;
    }
}

// --- Notifications ----------------------------------------------------------------------------

void DesktopPoolWorkspace::themeChanged()
{
    repaint();
}

void DesktopPoolWorkspace::projectModelChanged(runtime::ProjectSession&)
{
    rebuildAndRepaint();
}

void DesktopPoolWorkspace::projectSequencerChanged(runtime::ProjectSession&)
{
    rebuildPatternItems();
    rebuildSequenceItems();
    // Comes after the rebuild, so the cards are up to date by then. A model change asks for a full
    // repaint instead.
    repaintWhatShowsDifferently();
}

void DesktopPoolWorkspace::visibilityChanged()
{
    // Hiding needs no work; showing rebuilds the cards from the current data.
    if (isVisible())
        rebuildAndRepaint();
}

// --- Drag descriptions ------------------------------------------------------------------------

juce::var DesktopPoolWorkspace::patternDragDescription(std::uint64_t patternId) const
{
    if (const auto* pattern = patternById(patternId))
        return makePatternDragDescription(*pattern, patternLabel(patternId));
    // Deleted since the press: described all the same, and the reader turns it down.
    auto description = makeEmptyPatternDragDescription();
    // Points to the object that description holds, so the properties set here are part of what is
    // returned.
    auto* object = description.getDynamicObject();
    // Sent as text because juce::var has no unsigned 64-bit type and a double is exact only up to
    // 2 to the power of 53.
    object->setProperty("patternId", juce::String(static_cast<juce::uint64>(patternId)));
    object->setProperty("name", patternLabel(patternId));
    // The same length patternBars gives for a pattern that is not found.
    object->setProperty("bars", 1);
    return description;
}

juce::var DesktopPoolWorkspace::sequenceDragDescription(std::uint8_t number) const
{
    auto* object = new juce::DynamicObject();
    object->setProperty("type", juce::String(sequenceDragType));
    object->setProperty("sequenceNumber", static_cast<int>(number));
    object->setProperty("name", sequenceLabel(number));
    object->setProperty("bars", std::max(sequenceBars(number), 1));
    // A sequence that no longer exists is still described, with its default name and one bar or
    // more, but without a time signature.
    if (const auto* sequence = sequenceByNumber(number))
    {
        object->setProperty("signatureNumerator", static_cast<int>(sequence->signatureNumerator));
        object->setProperty("signatureDenominator", static_cast<int>(sequence->signatureDenominator));
    }
    // The object is reference-counted and the returned var holds the reference, so nothing here
    // deletes it.
    return juce::var(object);
}

} // namespace nolk::desktop
