/*
 * Checks the pure text and classification functions behind stem separation, with no controller,
 * network or audio file involved. Tables of inputs go in and the returned text or bool is
 * compared. The functions feed each other: a pad's source name goes into the undo name, and
 * whether a track counts as the stem or as the rest decides if its display name gets the plain
 * label or the NO form.
 */
#include "desktop/controller/stems/DesktopStemSeparationTexts.h"
#include "domain/PadTrackModel.h"

#include <gtest/gtest.h>

namespace nolk::desktop
{
namespace
{
using Service = audio::LalalAiStemSeparationService;
using ui::StemSeparationTarget;

TEST(StemSeparationTargetNames, EveryTargetHasItsLabelAndServiceIdAndOthersHaveNone)
{
    // The targets are plain numbers so that the table can also hold 9 and -1, for which both
    // functions must return empty text. Label and service id need a column each because they
    // differ in more than case: 1 is shown as DRUMS but sent as drum, 6 is shown as SYNTH but sent
    // as synthesizer.
    const struct
    {
        int value;
        const char* label;
        const char* stemId;
    } cases[] = { { 0, "VOCAL", "vocals" },
                  { 1, "DRUMS", "drum" },
                  { 4, "ELECTRIC GUITAR", "electric_guitar" },
                  { 6, "SYNTH", "synthesizer" },
                  { 8, "WIND", "wind" },
                  { 9, "", "" },
                  { -1, "", "" } };
    for (const auto& c : cases)
    {
        const auto target = static_cast<StemSeparationTarget>(c.value);
        EXPECT_EQ(ui::stemSeparationLabel(target), c.label) << c.value;
        EXPECT_EQ(ui::stemSeparationLalalStemId(target), c.stemId) << c.value;
    }
}

TEST(StemSeparationFailureMessage, TheFirstReasonThatAppliesIsShown)
{
    // Two results carry more than one reason and so pin the order: a cancel wins over the rate
    // limit, and the rate limit wins over the server's own message.
    Service::Result cancelledAndLimited;
    cancelledAndLimited.cancelled = true;
    cancelledAndLimited.rateLimited = true;
    Service::Result limited;
    limited.rateLimited = true;
    limited.message = "server text";
    Service::Result minutes;
    minutes.noMinutes = true;
    Service::Result undetected;
    undetected.instrumentNotDetected = true;
    Service::Result withMessage;
    withMessage.message = "Upload failed (HTTP 500).";
    const std::pair<Service::Result, juce::String> cases[] = {
        { cancelledAndLimited, "LALAL.AI separation cancelled." },
        { limited, "LALAL.AI rate limit reached. Try again in a moment." },
        { minutes, "Not enough LALAL.AI minutes for this selection." },
        { undetected, "LALAL.AI did not detect DRUMS in this audio." },
        { withMessage, "Upload failed (HTTP 500)." },
        { Service::Result {}, "LALAL.AI stem separation failed." },
    };
    for (const auto& [result, expected] : cases)
        EXPECT_EQ(timelineStemSeparationFailureMessage(result, "DRUMS"), expected);
}

TEST(StemSeparationTracks, NegativeLabelsAreTheRestOfTheAudio)
{
    // Case and outer blanks do not matter, and the word no may be joined to the stem by an
    // underscore, a hyphen or a blank, also at the end of a longer name such as song_no_vocals.
    for (const auto* text : { "back", " BACK ", "Instrumental", "no_stem", "no_vocals", "no-drums", "No Bass",
                              "song_no_vocals", "mix-no-drum", "Without vocals", "minus one" })
        EXPECT_TRUE(isNegativeLalalStemLabel(text)) << text;
    // Words such as nobody, piano and notes hold the letters "no" without being negative, so a
    // bare substring search would fail here.
    for (const auto* text : { "", "vocals", "stem", "nobody", "piano", "notes" })
        EXPECT_FALSE(isNegativeLalalStemLabel(text)) << text;
}

TEST(StemSeparationTracks, TheStemTrackIsFoundByTypeLabelOrServiceId)
{
    // Negative wording in one field overrides a match in the other: type stem with label
    // Instrumental is not the stem, nor is type back with label vocals.
    const struct
    {
        StemSeparationTarget target;
        const char* type;
        const char* label;
        bool isStem;
    } cases[] = {
        { StemSeparationTarget::vocal, "stem", "", true },
        { StemSeparationTarget::vocal, "", "vocals", true },
        { StemSeparationTarget::vocal, "", "Vocal", true },
        { StemSeparationTarget::vocal, "lead_vocals_track", "", true },
        { StemSeparationTarget::vocal, "stem", "Instrumental", false },
        { StemSeparationTarget::vocal, "INSTRUMENTAL", "", false },
        { StemSeparationTarget::vocal, "back", "vocals", false },
        { StemSeparationTarget::drums, "", "vocals", false },
        { StemSeparationTarget::drums, "", "drums", true },
        { StemSeparationTarget::drums, "", "", false },
    };
    for (const auto& c : cases)
    {
        const Service::Track track { c.type, c.label, {}, {} };
        EXPECT_EQ(isLalalStemResultTrack(c.target, track), c.isStem) << c.type << " / " << c.label;
    }
}

TEST(StemSeparationNames, SourceUndoAndStemPadNames)
{
    const auto pad = [](const char* padName, const char* sampleName) {
        domain::AudioSampleSource sample;
        sample.asset.displayName = sampleName;
        return domain::PadTrackModel(domain::PadTrackId(domain::GroupId { 1 }, 7), 7, padName,
                                     domain::PadSource::audioSampleSource(sample), domain::PitchSemitones {});
    };
    // A sample name comes before the pad name. Names of blanks alone count as missing, so the pad
    // number is used, padded to two digits.
    EXPECT_EQ(padStemSeparationSourceName(pad("   ", "  ")), "PAD 07");
    EXPECT_EQ(padStemSeparationUndoTransactionName(padStemSeparationSourceName(pad("", "")), StemSeparationTarget::drums),
              "Separate DRUMS for PAD 07");
    EXPECT_EQ(padStemSeparationSourceName(pad(" Break ", " ")), "Break");
    EXPECT_EQ(padStemSeparationSourceName(pad("Break", " Amen Loop ")), "Amen Loop");

    EXPECT_EQ(padStemSeparationUndoTransactionName(" Amen Loop ", StemSeparationTarget::vocal),
              "Separate VOCAL for AMEN LOOP");
    EXPECT_EQ(padStemSeparationUndoTransactionName(" ", StemSeparationTarget::vocal), "Separate VOCAL for PAD");

    // The first track is the stem by its label, the second is the rest by its type.
    const Service::Track stem { "", "vocals", {}, {} };
    const Service::Track rest { "back", "", {}, {} };
    EXPECT_EQ(timelineStemSeparationTrackDisplayName(" Amen Loop ", StemSeparationTarget::vocal, stem), "Amen Loop VOCAL");
    EXPECT_EQ(timelineStemSeparationTrackDisplayName("Amen Loop", StemSeparationTarget::vocal, rest),
              "Amen Loop NO VOCAL");
    // An empty source name turns into AUDIO here, while the undo name above falls back to PAD.
    EXPECT_EQ(timelineStemSeparationTrackDisplayName("", StemSeparationTarget::bass, rest), "AUDIO NO BASS");
}

} // namespace
} // namespace nolk::desktop
