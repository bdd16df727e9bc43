// The readers of the two drag descriptions the song timeline takes besides patterns: a sequence
// from the pool and a pad to be rendered. Tables of descriptions and what they read as.
#include "desktop/timeline/SequenceDragInfo.h"
#include "ui/drag/PadTimelineRenderDragInfo.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

namespace
{
using namespace nolk;

// Descriptions of dragged items are built as property objects and fed to two readers, and tables
// state which are accepted and which values come out. This helper makes each description from name
// and value pairs; the returned var holds a counted reference that keeps the new object alive.
// Both tests walk their table the same way, checking acceptance first and the fields only for
// accepted rows. No component or drag is needed, since the readers are plain functions of a var.
juce::var object(std::initializer_list<std::pair<const char*, juce::var>> members)
{
    auto* made = new juce::DynamicObject();
    for (const auto& [name, value] : members)
        made->setProperty(name, value);
    return juce::var(made);
}

TEST(TimelineDropReadersTest, SequenceDescriptionsAreCheckedClampedAndNamed)
{
    // The fields after accepted are the expected results and count only for accepted rows.
    // Rejected rows fill them with zeros and an empty name, which are not compared.
    struct Case
    {
        const char* what;
        juce::var description;
        bool accepted;
        int number;
        int bars;
        int numerator;
        int denominator;
        const char* name;
    };
    const char* type = desktop::sequenceDragType;
    // Number 300 is clamped to 255 and 0 bars to 1, while a number of 0 or below is rejected
    // instead of raised. A 7/4 signature reads as 4/4, but 6/8 is kept. A blank name is replaced
    // using the clamped number, hence SEQUENCE 255. The type must match exactly, so one trailing
    // space is enough to refuse.
    const Case cases[] = {
        { "clamped and defaulted",
          object({ { "type", type }, { "sequenceNumber", 300 }, { "bars", 0 }, { "signatureNumerator", 7 },
                   { "signatureDenominator", 4 }, { "name", "  " } }),
          true, 255, 1, 4, 4, "SEQUENCE 255" },
        { "numbers as text, name kept untrimmed",
          object({ { "type", type }, { "sequenceNumber", "3" }, { "bars", "6" }, { "signatureNumerator", "6" },
                   { "signatureDenominator", "8" }, { "name", " VERSE " } }),
          true, 3, 6, 6, 8, " VERSE " },
        { "missing signature and name", object({ { "type", type }, { "sequenceNumber", 12 } }), true, 12, 1, 4, 4,
          "SEQUENCE 12" },
        { "number 0", object({ { "type", type }, { "sequenceNumber", 0 } }), false, 0, 0, 0, 0, "" },
        { "number missing", object({ { "type", type }, { "bars", 4 } }), false, 0, 0, 0, 0, "" },
        { "number negative", object({ { "type", type }, { "sequenceNumber", -4 } }), false, 0, 0, 0, 0, "" },
        { "pattern type", object({ { "type", "nolkstudio.desktop.pattern" }, { "sequenceNumber", 2 } }), false, 0, 0,
          0, 0, "" },
        { "type with a space", object({ { "type", juce::String(type) + " " }, { "sequenceNumber", 2 } }), false, 0,
          0, 0, 0, "" },
        { "not an object", juce::var(type), false, 0, 0, 0, 0, "" },
        { "nothing", juce::var(), false, 0, 0, 0, 0, "" },
    };
    for (const auto& c : cases)
    {
        const auto read = desktop::sequenceDragInfoFromDescription(c.description);
        // A mismatch ends the test here, so the fields below are read only when a value is present
        // and was expected.
        ASSERT_EQ(read.has_value(), c.accepted) << c.what;
        if (!read)
            continue;
        EXPECT_EQ(read->sequenceNumber, c.number) << c.what;
        EXPECT_EQ(read->bars, c.bars) << c.what;
        EXPECT_EQ(read->signatureNumerator, c.numerator) << c.what;
        EXPECT_EQ(read->signatureDenominator, c.denominator) << c.what;
        // The kept spaces around VERSE count in this comparison: a name is tested for being blank
        // but is not trimmed.
        EXPECT_EQ(read->name, juce::String(c.name)) << c.what;
    }
}

TEST(TimelineDropReadersTest, PadRenderDescriptionsNeedAPadIdText)
{
    struct Case
    {
        const char* what;
        juce::var description;
        bool accepted;
        const char* padTrackId;
        int group;
        int pad;
    };
    const char* type = "nolkstudio.pad.timeline-render";
    // Only a non-empty id text is required. The id pad-track-2-5 reads as group 2, pad 5, while an
    // id of another form, such as x, is still accepted with 0 for both. The second row also shows
    // that a missing label does not matter.
    const Case cases[] = {
        { "a pad", object({ { "type", type }, { "padTrackId", "pad-track-2-5" }, { "label", "KICK" } }), true,
          "pad-track-2-5", 2, 5 },
        { "any text", object({ { "type", type }, { "padTrackId", "x" } }), true, "x", 0, 0 },
        { "empty id", object({ { "type", type }, { "padTrackId", "" } }), false, "", 0, 0 },
        { "no id", object({ { "type", type }, { "label", "KICK" } }), false, "", 0, 0 },
        { "another type", object({ { "type", "nolkstudio.timeline.audio-clip" }, { "padTrackId", "pad-track-1-1" } }),
          false, "", 0, 0 },
        { "not an object", juce::var("pad-track-1-1"), false, "", 0, 0 },
    };
    for (const auto& c : cases)
    {
        // The type is checked before the id counts: the row with a well-formed id under another
        // type must be refused, and so must the bare id text that is not an object.
        const auto read = ui::padTimelineRenderDragInfoFromDescription(c.description);
        ASSERT_EQ(read.has_value(), c.accepted) << c.what;
        if (!read)
            continue;
        EXPECT_EQ(read->padTrackId.value(), c.padTrackId) << c.what;
        EXPECT_EQ(read->padTrackId.groupNumber(), c.group) << c.what;
        EXPECT_EQ(read->padTrackId.padNumber(), c.pad) << c.what;
    }
    // The label is not a column of the table, so it is checked once here and has to come through
    // unchanged.
    EXPECT_EQ(ui::padTimelineRenderDragInfoFromDescription(object({ { "type", type }, { "padTrackId", "pad-track-1-1" },
                                                                     { "label", "SNARE" } }))
                  ->label,
              "SNARE");
}

} // namespace
