/*
 * Wires a piano roll to a text log, so that a gesture test can compare the whole sequence of edits
 * as strings. `press` stores the point where the button went down, and `drag` and `release` hand
 * it on with their events, so a press has to come first. Only `onAddNote` writes to the roll's
 * note list; the other callbacks just log. RepaintRecorder takes the place of a component's cached
 * image and writes each requested area into a vector that the test reads and clears.
 */
#pragma once

// A piano roll laid out so that one pixel is one tick (FIT over 768 ticks in a 838 px widget)
// and ten rows show (notes 59..68), with every callback recorded in order. `onAddNote` behaves
// like an owner: it appends the note and hands the list back.
#include "tests/support/DirectMouseEvent.h"

#include "ui/sequencer/PianoRollComponent.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nolk::test
{

// Records the areas its component asks to repaint.
class RepaintRecorder final : public juce::CachedComponentImage
{
public:
    explicit RepaintRecorder(std::vector<juce::Rectangle<int>>& areasToFill) : areas(areasToFill) {}
    void paint(juce::Graphics&) override {}
    bool invalidateAll() override
    {
        // A request for the whole component carries no area, so it is logged with width and height
        // -1. A check for a positive width tells it from a real strip.
        areas.push_back({ -1, -1, -1, -1 });
        // True lets JUCE carry the request on to the parent, so a recorder on the roll also hears
        // what its overlay asks for.
        return true;
    }
    bool invalidate(const juce::Rectangle<int>& area) override
    {
        areas.push_back(area);
        return true;
    }
    void releaseResources() override {}

private:
    std::vector<juce::Rectangle<int>>& areas;
};

class PianoRollFixture : public ::testing::Test
{
protected:
    using Roll = ui::sequencer::PianoRollComponent;
    using Note = Roll::Note;

    PianoRollFixture()
    {
        roll.setBounds(0, 0, 838, 226);
        // JUCE drops repaint requests of an invisible component, so the recorders would stay empty
        // without this.
        roll.setVisible(true);
        roll.setZoomFactor(0);
        roll.onAddNote = [this](std::int64_t start, int note) -> std::uint64_t {
            calls.push_back("add " + std::to_string(start) + " " + std::to_string(note));
            // Logged before this point, so a refused add still shows in `calls`. The id 0 stands
            // for "no note", which is why `nextId` starts at 1.
            if (refuseAdd)
                return 0;
            const auto id = nextId++;
            auto notes = roll.getNotes();
            notes.push_back({ id, start, 24, note, 100 });
            roll.setNotes(notes);
            return id;
        };
        roll.onEraseNote = [this](std::uint64_t id) { calls.push_back("erase " + std::to_string(id)); };
        roll.onMoveNote = [this](std::uint64_t id, std::int64_t start, int note) {
            calls.push_back("move " + std::to_string(id) + " " + std::to_string(start) + " " + std::to_string(note));
        };
        roll.onSetNoteLength = [this](std::uint64_t id, std::int64_t length) {
            calls.push_back("length " + std::to_string(id) + " " + std::to_string(length));
        };
        roll.onSetNoteStartAndLength = [this](std::uint64_t id, std::int64_t start, std::int64_t length) {
            calls.push_back("range " + std::to_string(id) + " " + std::to_string(start) + " " + std::to_string(length));
        };
        // Ids 1 and 2 with dt 24 and dn -1 give "moveNotes 1 2 by 24 -1".
        roll.onMoveNotes = [this](const std::uint64_t* ids, int count, std::int64_t dt, int dn) {
            std::string text = "moveNotes";
            for (int index = 0; index < count; ++index)
                text += " " + std::to_string(ids[index]);
            calls.push_back(text + " by " + std::to_string(dt) + " " + std::to_string(dn));
        };
        roll.onEditBegin = [this] { calls.push_back("begin"); };
        roll.onEditEnd = [this] { calls.push_back("end"); };
    }

    // The middle of a note's row at a tick's x.
    juce::Point<int> at(std::int64_t tick, int note) const
    {
        return { static_cast<int>(roll.xForTick(static_cast<double>(tick))), roll.rowTop(note) + 9 };
    }
    void press(juce::Point<int> p)
    {
        down = p;
        roll.mouseDown(mouseEventOn(roll, p, p));
    }
    void drag(juce::Point<int> p) { roll.mouseDrag(mouseEventOn(roll, p, down)); }
    void release(juce::Point<int> p) { roll.mouseUp(mouseEventOn(roll, p, down)); }
    void click(juce::Point<int> p)
    {
        press(p);
        release(p);
    }

    // Declared first, so JUCE is up before the theme and the roll are built and shuts down after
    // they are gone.
    juce::ScopedJuceInitialiser_GUI juce;
    ui::ThemeSettings theme;
    Roll roll { theme };
    std::vector<std::string> calls;
    std::uint64_t nextId = 1;
    bool refuseAdd = false;
    juce::Point<int> down;
};

} // namespace nolk::test
