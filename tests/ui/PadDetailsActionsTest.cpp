// The pad editor's action column, options menu, destructive jobs with their overlay texts,
// the RESAMPLE question, the rename dialog, the stem menu and the pad-to-song drag.
#include "tests/ui/PadDetailsActionsFixture.h"
#include "tests/support/XDisplayInspection.h"

#include "domain/PadSource.h"
#include "runtime/NameLengthLimit.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include "ui/padeditor/PadDetailsRenameOverlay.h"
#include "ui/padeditor/PadDetailsResampleConfirmOverlay.h"
#include "ui/padeditor/PadTimelineRenderDragDescription.h"

namespace nolk::test
{
namespace
{
using Action = ui::PadDetailsComponent::SampleAction;
using State = ui::WaveformPreviewComponent::OperationState;

// Returns -1 for a file that cannot be read, so a missing file does not pass for an empty one.
std::int64_t framesOf(const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));
    return reader != nullptr ? reader->lengthInSamples : -1;
}

// A job body whose render fails with the given text.
struct FailingBody final : runtime::PadSampleJobBody
{
    explicit FailingBody(juce::String text) : message(std::move(text)) {}
    runtime::PadSampleRenderOutcome render(const runtime::PadSampleJobInput&) override
    {
        runtime::PadSampleRenderOutcome outcome;
        outcome.ok = false;
        outcome.message = message;
        return outcome;
    }
    runtime::PadSampleStoreOutcome store(const runtime::PadSampleJobInput&,
                                         const runtime::PadSampleRenderOutcome&) override
    {
        return {};
    }
    juce::String message;
};
} // namespace

class PadDetailsActionsTest : public PadDetailsActionsFixture
{
protected:
    // Joins the captions in column order, so one comparison checks both which buttons can be used
    // and their sequence. A hidden button is left out just like a disabled one.
    juce::String enabledSet()
    {
        juce::StringArray on;
        for (const auto& button : editor->getSampleActionButtons())
            if (button->isVisible() && button->isEnabled())
                on.add(button->getButtonText());
        return on.joinIntoString(",");
    }
};

TEST_F(PadDetailsActionsTest, TheActionColumnEnablesByChopBusyEngineAndStemCallback)
{
    build(true);
    giveSample(pad1, { 0.25, 0.75 });
    // The region is a part of the sample and both the stem callback and the engine are set, so all
    // ten actions are available.
    EXPECT_EQ(enabledSet(),
              "BROWSE,RENAME,ANALYZE,TRUNCATE,NORMALIZE,SEPARATE STEMS,CHOP,RESAMPLE,REMOVE,CLEAR PAD");

    editor->setChopModeActive(true);
    EXPECT_EQ(enabledSet(), "RENAME,ANALYZE,CLEAR PAD");
    editor->setChopModeActive(false);

    // The normalise job has to stay pending while the set is read; with a free worker it could be
    // over before the check.
    blockWorker();
    editor->performNormalize(pad1);
    // A pending job takes away the actions that read or rewrite the audio, while BROWSE, RENAME,
    // CHOP and CLEAR PAD stay.
    EXPECT_EQ(enabledSet(), "BROWSE,RENAME,CHOP,CLEAR PAD");
    release.signal();
    finishJobs();
    EXPECT_EQ(overlayText(), "SAMPLE NORMALIZED");

    // The missing callback costs SEPARATE STEMS and the missing engine costs RESAMPLE. The set is
    // read straight after, so both changes must reach the buttons without a new selection.
    editor->onStemSeparationRequested = nullptr;
    editor->setAuditionEngine(nullptr);
    EXPECT_EQ(enabledSet(), "BROWSE,RENAME,ANALYZE,TRUNCATE,NORMALIZE,CHOP,REMOVE,CLEAR PAD");

    // Instrument pads: REMOVE INSTRUMENT needs a plug-in.
    using Instrument = ui::PadDetailsComponent::InstrumentAction;
    ASSERT_TRUE(session->setPadSource(pad2, domain::PadSource::midiInstrumentSource({})));
    // Selecting the instrument pad is what switches the column: the sample buttons are then
    // hidden, not merely disabled.
    ASSERT_TRUE(session->selectPadTrack(pad2));
    EXPECT_TRUE(editor->instrumentActionButton(Instrument::rename)->isEnabled());
    EXPECT_FALSE(editor->instrumentActionButton(Instrument::removeInstrument)->isEnabled());
    EXPECT_TRUE(editor->instrumentActionButton(Instrument::clearPad)->isEnabled());
    EXPECT_FALSE(editor->sampleActionButton(Action::truncate)->isVisible());
}

TEST_F(PadDetailsActionsTest, ButtonTextsTooWideShrinkInHalfStepsDownToSeven)
{
    build(true);
    auto& button = *editor->sampleActionButton(Action::separateStems);
    struct Case
    {
        int width;
        float expected;
    };
    // An expected size of 0 marks a range check: at 70 wide the text must shrink, but the exact
    // size depends on the font's metrics. 400 is wide enough for the full 11, and 20 is so narrow
    // that the floor of 7 applies.
    for (const auto& c : { Case { 400, 11.0f }, Case { 70, 0.0f }, Case { 20, 7.0f } })
    {
        button.setSize(c.width, 26);
        const auto size = button.textFontSize();
        if (c.expected > 0.0f)
            EXPECT_FLOAT_EQ(size, c.expected) << c.width;
        else
            EXPECT_TRUE(size < 10.0f && size >= 7.0f) << c.width << " -> " << size;
        // Twice a half-step size is a whole number: 8.5 gives 17 and remainder 0, whereas 8.3
        // would give 16.6 and fail.
        EXPECT_FLOAT_EQ(std::fmod(size * 2.0f, 1.0f), 0.0f);
    }
}

TEST_F(PadDetailsActionsTest, TheOptionsMenuListsTheColumnItemsAndCompactAddsStretchAndUndo)
{
    build(false);
    giveSample(pad1, { 0.25, 0.75 });
    editor->getSampleOptionsButton().triggerClick();
    // triggerClick() only posts a message, so the menu does not exist until messages are
    // dispatched.
    runtime::test::dispatchPendingMessages();
    EXPECT_EQ(menuRows().joinIntoString(","),
              "BROWSE,RENAME,ANALYZE,TRUNCATE,NORMALIZE,SEPARATE STEMS,CHOP,RESAMPLE,REMOVE,CLEAR PAD");
    overlay.closeMenu();

    editor->onStemSeparationRequested = nullptr;
    editor->getSampleOptionsButton().triggerClick();
    runtime::test::dispatchPendingMessages();
    EXPECT_FALSE(menuRows().contains("SEPARATE STEMS"));
    overlay.closeMenu();
    editor.reset();

    // The sample belongs to the session, so the new editor finds pad 1 still selected and filled
    // without another giveSample().
    build(false, true);
    editor->getSampleOptionsButton().triggerClick();
    runtime::test::dispatchPendingMessages();
    // Compact puts STRETCH after NORMALIZE and UNDO at the end. UNDO is off because nothing has
    // been edited yet.
    EXPECT_EQ(menuRows().joinIntoString(","),
              "BROWSE,RENAME,ANALYZE,TRUNCATE,NORMALIZE,STRETCH,SEPARATE STEMS,CHOP,RESAMPLE,REMOVE,CLEAR PAD,UNDO (off)");
    // TRUNCATE chosen in the menu runs on the pad the menu was opened for.
    chooseMenuRow(3);
    // Row 3 counts from zero: BROWSE, RENAME, ANALYZE, TRUNCATE. The job is not finished here, so
    // the overlay still shows its running state; TearDown() drains it.
    EXPECT_EQ(overlayState(), State::truncating);
}

TEST_F(PadDetailsActionsTest, TruncateShowsItsPhasesAndUndoRestoresOnce)
{
    build(true);
    // The default region spans the whole sample, so there is nothing to cut and the click is
    // answered by status text, without an overlay.
    giveSample(pad1);
    click(Action::truncate);
    EXPECT_EQ(editor->visibleStatusText(), "NOTHING TO TRUNCATE");
    EXPECT_FALSE(editor->getWaveform().isOperationOverlayVisible());

    // Copied by value, because the pad's asset is replaced by the edit and the old id is needed
    // for the comparisons below.
    const auto before = sampleOf(pad1)->asset;
    auto region = sampleOf(pad1)->playback.region;
    region = { 0.25, 0.75 };
    ASSERT_TRUE(session->setPadSampleRegion(pad1, region));
    click(Action::truncate);
    // Read before finishJobs(): the click alone must put up the running text, ahead of any result.
    EXPECT_EQ(overlayText(), "TRUNCATING...");
    finishJobs();
    EXPECT_EQ(overlayText(), "SAMPLE TRUNCATED");
    // The success text stays for exactly 1000 ms of the manual clock: still there at 999, gone one
    // millisecond later.
    clock.advance(999);
    EXPECT_TRUE(editor->getWaveform().isOperationOverlayVisible());
    clock.advance(1);
    EXPECT_FALSE(editor->getWaveform().isOperationOverlayVisible());
    const auto after = sampleOf(pad1)->asset;
    // The cut audio becomes a new asset and the old one is not overwritten, which is how undo can
    // bring back the former id.
    EXPECT_NE(after.assetId, before.assetId);
    // Half of 44100 frames is 22050. The count is read from the stored file, so this checks the
    // rendered audio and not just the pad's metadata.
    EXPECT_NEAR(static_cast<double>(framesOf(runtime::test::assetStoreOf(*session).resolveAsset(after))), 22050.0,
                50.0);

    editor->performUndo(pad1);
    EXPECT_EQ(editor->visibleStatusText(), "SAMPLE RESTORED");
    EXPECT_EQ(sampleOf(pad1)->asset.assetId, before.assetId);
    // Undo goes back one step and is then used up, so a second call finds nothing to restore.
    editor->performUndo(pad1);
    EXPECT_EQ(editor->visibleStatusText(), "UNDO UNAVAILABLE");
}

TEST_F(PadDetailsActionsTest, RemoveOfTheWholeSampleIsAtOnceAndOfAPartRunsAsAJob)
{
    build(true);
    giveSample(pad1, { 0.25, 0.75 });
    // Only the middle half is selected, so the remaining audio must be rendered anew and the
    // overlay first shows the running text.
    click(Action::remove);
    EXPECT_EQ(overlayText(), "REMOVING...");
    finishJobs();
    EXPECT_EQ(overlayText(), "SELECTION REMOVED");

    giveSample(pad2);
    click(Action::remove);
    // No finishJobs() comes before this check: with the whole sample selected there is nothing to
    // render, the overlay goes straight to success and the pad is left without a sample.
    EXPECT_EQ(overlayState(), State::succeeded);
    EXPECT_EQ(overlayText(), "SAMPLE REMOVED");
    EXPECT_EQ(sampleOf(pad2), nullptr);
}

TEST_F(PadDetailsActionsTest, WhileAJobRunsTruncateShowsNothingAndAnalyzeIsUnavailable)
{
    build(true);
    giveSample(pad1, { 0.25, 0.75 });
    blockWorker();
    editor->performNormalize(pad1);
    EXPECT_EQ(overlayText(), "NORMALIZING...");
    // The token identifies the overlay's current operation. If the refused truncate had begun one
    // of its own, the token would differ and the normalise job could no longer finish its overlay.
    const auto token = editor->getWaveform().getOperationToken();
    editor->performTruncate(pad1);
    EXPECT_EQ(editor->visibleStatusText(), "");
    EXPECT_EQ(editor->getWaveform().getOperationToken(), token);
    // Unlike truncate, which is ignored silently while the pad is busy, analyze and resample
    // answer with a status text.
    editor->performAnalyze(pad1);
    EXPECT_EQ(editor->visibleStatusText(), "ANALYZE UNAVAILABLE");
    editor->performResample(pad1);
    EXPECT_EQ(editor->visibleStatusText(), "RESAMPLE UNAVAILABLE");
    // Must come before finishJobs(), which would otherwise wait on a worker that is still parked.
    release.signal();
    finishJobs();
}

TEST_F(PadDetailsActionsTest, FailuresShowTheMessageOrTheDefaultText)
{
    build(true);
    giveSample(pad1, { 0.25, 0.75 });
    for (const auto& [message, shown] : { std::pair<juce::String, juce::String> { "", "TRUNCATE FAILED" },
                                          std::pair<juce::String, juce::String> { "Disk full", "Disk full" } })
    {
        // A failed render leaves the pad's sample and region as they were, so the second pass can
        // truncate the same pad again with the other message.
        session->setPadSampleJobBody(std::make_shared<FailingBody>(message));
        editor->performTruncate(pad1);
        finishJobs();
        EXPECT_EQ(overlayState(), State::failed);
        EXPECT_EQ(overlayText(), shown);
    }
}

TEST_F(PadDetailsActionsTest, LateCompletionsChangeNothingOnScreen)
{
    build(true);
    // giveSample() also selects, so the pad filled last, pad 1, is the one on screen.
    giveSample(pad2);
    giveSample(pad1, { 0.25, 0.75 });
    blockWorker();
    editor->performTruncate(pad1);
    // Changing pads while the truncate is parked means its completion arrives for a pad no longer
    // shown; neither overlay nor status text may appear on pad 2.
    ASSERT_TRUE(session->selectPadTrack(pad2));
    release.signal();
    finishJobs();
    EXPECT_FALSE(editor->getWaveform().isOperationOverlayVisible());
    EXPECT_EQ(editor->visibleStatusText(), "");

    // A stem overlay begun while TRUNCATE runs takes over; the truncate's token is stale.
    release.reset();
    ASSERT_TRUE(session->selectPadTrack(pad1));
    // A partial region again, so that this second truncate has something to cut.
    ASSERT_TRUE(session->setPadSampleRegion(pad1, { 0.1, 0.6 }));
    blockWorker();
    editor->performTruncate(pad1);
    EXPECT_EQ(overlayState(), State::truncating);
    // A value means the overlay was taken over. Pad 2 gets none because it is not the selected
    // pad.
    ASSERT_TRUE(editor->beginStemSeparationOverlay(pad1).has_value());
    EXPECT_FALSE(editor->beginStemSeparationOverlay(pad2).has_value());
    release.signal();
    finishJobs();
    // The truncate has finished by now, but with an outdated token, so the stem overlay stays up
    // and shows no truncate result.
    EXPECT_EQ(overlayState(), State::separatingStems);
}

TEST_F(PadDetailsActionsTest, TheResampleQuestionNamesThePadAndCancelsByEscapeOrAClickBeside)
{
    build(true);
    giveSample(pad7, { 0.25, 0.75 });
    auto& question = editor->getResampleConfirmOverlay();
    click(Action::resample);
    ASSERT_TRUE(question.isVisible());
    // The question is a child of the window, not of the editor, so it can also catch clicks beside
    // the editor. Closing it takes it out of the window again.
    EXPECT_EQ(question.getParentComponent(), window.get());
    // The pad number is padded to two digits, so 7 reads as 07.
    EXPECT_EQ(question.titleText(), "RESAMPLE PAD 07?");
    EXPECT_EQ(question.boxBounds().getWidth(), 420);

    input->key(juce::KeyPress(juce::KeyPress::escapeKey));
    EXPECT_FALSE(question.isVisible());
    EXPECT_EQ(question.getParentComponent(), nullptr);

    click(Action::resample);
    // The editor starts at (10, 10) and the question's box is 420 wide in a 900 wide window, so
    // this point is outside both.
    input->click({ 5.0f, 5.0f });
    EXPECT_FALSE(question.isVisible());
    EXPECT_FALSE(editor->getWaveform().isOperationOverlayVisible());

    click(Action::resample);
    auto& resample = question.getResampleButton();
    input->click(window->getLocalArea(&resample, resample.getLocalBounds()).getCentre().toFloat());
    EXPECT_FALSE(question.isVisible());
    // RESAMPLE started for pad 7 (or was refused for it): either way the pad was asked.
    EXPECT_TRUE(overlayState() == State::resampling || editor->visibleStatusText() == "RESAMPLE UNAVAILABLE");
    finishJobs();

    // The box gives way in a narrow parent: 400 less 36 is 364, below its usual 420.
    question.setSize(400, 300);
    EXPECT_EQ(question.boxBounds().getWidth(), 364);
}

TEST_F(PadDetailsActionsTest, TheStemMenuAsksTheHostForTheChosenTarget)
{
    build(true);
    giveSample(pad1, { 0.25, 0.75 });
    const auto items = ui::PadDetailsComponent::padStemSeparationMenuItems();
    ASSERT_EQ(items.size(), 9u);
    // Nine items with ids 7000 to 7008; the first and last pin both ends of the range.
    EXPECT_EQ(items.front().id, 7000);
    EXPECT_EQ(items.front().text, "VOCAL");
    EXPECT_EQ(items.back().id, 7008);
    EXPECT_EQ(items.back().text, "WIND");

    click(Action::separateStems);
    EXPECT_EQ(menuRows().size(), 9);
    // Row 8 counts from zero and is the last item, WIND. The request must carry the pad as well as
    // the target.
    chooseMenuRow(8);
    ASSERT_EQ(stemRequests.size(), 1u);
    EXPECT_EQ(stemRequests[0].first, pad1);
    EXPECT_EQ(stemRequests[0].second, ui::StemSeparationTarget::wind);

    // Without an overlay there is nowhere to open the menu, so the click reports a status text and
    // adds no request.
    editor->setOptionsMenuOverlay(nullptr);
    click(Action::separateStems);
    EXPECT_EQ(editor->visibleStatusText(), "STEMS UNAVAILABLE");
}

TEST_F(PadDetailsActionsTest, RenameStoresTheTrimmedNameForThePadItWasOpenedFor)
{
    build(true);
    giveSample(pad1, { 0.25, 0.75 });
    const auto oldName = session->findPadTrack(pad1)->name();
    auto& dialog = editor->getRenameOverlay();
    // Typed keys go to the focused component of the window, so without window focus the name field
    // would receive nothing.
    ASSERT_TRUE(focusWindow(*window));
    struct Case
    {
        const char* typed;
        std::string stored;
    };
    // A name of blanks trims to nothing and keeps the old one; " kick " loses its outer blanks and
    // is stored as "kick".
    for (const auto& c : { Case { "   ", oldName }, Case { " kick ", "kick" } })
    {
        click(Action::rename);
        ASSERT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.cardBounds().getWidth(), 340);
        EXPECT_EQ(dialog.cardBounds().getHeight(), 196);
        ASSERT_TRUE(dialog.getNameEditor().hasKeyboardFocus(false));
        // Typing replaces what the field held: the result is "kick", not the old name with "kick"
        // added.
        input->type(c.typed);
        input->key(juce::KeyPress(juce::KeyPress::returnKey));
        pumpPendingMessages(); // the text field reports Return through a message
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(session->findPadTrack(pad1)->name(), c.stored) << c.typed;
    }

    // A name pasted whole is held to the longest name a pad keeps.
    click(Action::rename);
    ASSERT_TRUE(dialog.getNameEditor().hasKeyboardFocus(false));
    // Pasting puts the whole text in with one key press, a different route from typing character
    // by character, and the limit must hold there too.
    juce::SystemClipboard::copyTextToClipboard(juce::String::repeatedString("N", 100000));
    input->key(juce::KeyPress('v', juce::ModifierKeys::commandModifier, 0));
    // Checked before Return: the field itself cuts the text, so what the user sees is what is then
    // stored.
    EXPECT_EQ(dialog.getNameEditor().getTotalNumChars(), runtime::longestName);
    input->key(juce::KeyPress(juce::KeyPress::returnKey));
    pumpPendingMessages();
    EXPECT_EQ(session->findPadTrack(pad1)->name(), std::string(runtime::longestName, 'N'));
}

TEST_F(PadDetailsActionsTest, TheDragDescriptionAndImage)
{
    build(true);
    giveSample(pad7, { 0.25, 0.75 });
    const auto description = ui::padTimelineRenderDragDescription(domain::PadTrackId("pad-track-1-3"), "kick");
    // Compared as text, so the property names and their order count as well as the values.
    EXPECT_EQ(juce::JSON::toString(description, true),
              R"({"type": "nolkstudio.pad.timeline-render", "padTrackId": "pad-track-1-3", "label": "kick"})");
    EXPECT_EQ(ui::padTimelineRenderDragPadTrackId(description), domain::PadTrackId("pad-track-1-3"));
    // Only the case of the last letter differs, so the type must match exactly for a description
    // to be accepted.
    auto wrong = ui::padTimelineRenderDragDescription(domain::PadTrackId("pad-track-1-3"), "kick");
    wrong.getDynamicObject()->setProperty("type", "nolkstudio.pad.timeline-rendeR");
    EXPECT_FALSE(ui::padTimelineRenderDragPadTrackId(wrong).has_value());
    // The right type is not enough: an empty pad id also yields no value.
    EXPECT_FALSE(
        ui::padTimelineRenderDragPadTrackId(ui::padTimelineRenderDragDescription(domain::PadTrackId(), "x")).has_value());

    // The label: the display name trimmed, else the pad name, else the slot.
    auto sample = *sampleOf(pad7);
    // The edit is made on a copy and handed back through setPadSource(), so the label is read from
    // what the session stores.
    sample.asset.displayName = "snare  ";
    ASSERT_TRUE(session->setPadSource(pad7, domain::PadSource::audioSampleSource(sample)));
    EXPECT_EQ(ui::padTimelineRenderDragLabel(*session->findPadTrack(pad7)), "snare");
    // A display name of blanks trims to nothing and counts as missing, which lets the pad's own
    // name through.
    sample.asset.displayName = " ";
    ASSERT_TRUE(session->setPadSource(pad7, domain::PadSource::audioSampleSource(sample)));
    ASSERT_TRUE(session->renamePadTrack(pad7, "hat"));
    EXPECT_EQ(ui::padTimelineRenderDragLabel(*session->findPadTrack(pad7)), "hat");
    // Built outside the session to get a pad with neither sample nor name, leaving only slot 7 to
    // make the label.
    const domain::PadTrackModel unnamed(pad7, 7, "", domain::PadSourceKind::empty);
    EXPECT_EQ(ui::padTimelineRenderDragLabel(unnamed), "PAD 07");

    const auto image = editor->createPadTimelineRenderDragImage(*session->findPadTrack(pad7));
    EXPECT_EQ(image.getWidth(), 178);
    EXPECT_EQ(image.getHeight(), 40);
    // Counts light pixels in the inner 162 by 20 area. More than 60 of the 3240 shows that text
    // was drawn, though not which text.
    int bright = 0;
    for (int y = 10; y < 30; ++y)
        for (int x = 8; x < 170; ++x)
            bright += image.getPixelAt(x, y).getBrightness() > 0.7f ? 1 : 0;
    EXPECT_GT(bright, 60) << "PAD 07 -> SONG";
}

} // namespace nolk::test

namespace nolk::test
{

TEST_F(PadDetailsActionsTest, TheCompactStretchEditorConfirmsAPendingLength)
{
    build(false);
    giveSample(pad1);
    editor->toggleStretchEditor(pad1);
    EXPECT_FALSE(editor->isStretchEditorActive()) << "only compact editors stretch";
    editor.reset();

    build(false, true);
    // Pad 2 is filled first so that pad 1 ends up selected; it serves as the pad to switch to at
    // the end.
    giveSample(pad2);
    giveSample(pad1);
    editor->toggleStretchEditor(pad1);
    ASSERT_TRUE(editor->isStretchEditorActive());
    EXPECT_TRUE(editor->getWaveform().isStretchTimelineVisible());
    auto& confirm = editor->getStretchConfirmButton();
    EXPECT_TRUE(confirm.isVisible());

    // A release at the current length (1 s at the tempo) is no change.
    const auto current = engine.getSequencerTempoBpm() / 60.0;
    // Lengths are in beats. At 120 BPM, for example, one second is 120 / 60 = 2 beats, so a
    // pending 2 equals the sample's length and CONFIRM stays off.
    editor->updateStretchPendingEdit({ current });
    EXPECT_FALSE(confirm.isEnabled());
    editor->confirmStretchEdit();
    EXPECT_EQ(editor->visibleStatusText(), "NOTHING TO STRETCH");
    EXPECT_TRUE(editor->isStretchEditorActive());

    // Twice the beats at the same tempo is twice the time, so 44100 frames should come out near
    // 88200.
    editor->updateStretchPendingEdit({ current * 2.0 });
    EXPECT_TRUE(confirm.isEnabled());
    // An analysis keeps the sample (and the open editor) but makes the pad busy.
    blockWorker();
    // The refusal must keep the pending length too: the confirm after finishJobs() succeeds
    // without a new updateStretchPendingEdit().
    editor->performAnalyze(pad1);
    editor->confirmStretchEdit();
    EXPECT_EQ(editor->visibleStatusText(), "STRETCH UNAVAILABLE");
    EXPECT_TRUE(editor->isStretchEditorActive());
    release.signal();
    finishJobs();

    editor->confirmStretchEdit();
    // The editor closes as soon as the stretch is accepted, before the job has run.
    EXPECT_FALSE(editor->isStretchEditorActive());
    EXPECT_EQ(overlayText(), "STRETCHING...");
    finishJobs();
    EXPECT_EQ(overlayText(), "SAMPLE STRETCHED");
    EXPECT_NEAR(static_cast<double>(sampleOf(pad1)->metadata.lengthInSamples), 88200.0, 100.0);

    // A stretch finishing after another pad was chosen changes nothing there.
    clock.advance(1000);
    release.reset();
    editor->toggleStretchEditor(pad1);
    editor->updateStretchPendingEdit({ current });
    blockWorker();
    // Called directly with a length of its own instead of through CONFIRM, and while the worker is
    // held, so that the pad can change before the result arrives.
    editor->commitStretchEdit(pad1, { current * 4.0 });
    ASSERT_TRUE(session->selectPadTrack(pad2));
    release.signal();
    finishJobs();
    EXPECT_FALSE(editor->getWaveform().isOperationOverlayVisible());
}

} // namespace nolk::test

namespace nolk::test
{

TEST_F(PadDetailsActionsTest, TheStretchTimelineSpansBarsOfTheMetre)
{
    build(false, true);
    auto& waveform = editor->getWaveform();
    struct Case
    {
        double sampleBeats;
        int numerator;
        int denominator;
        double bar;
        double end;
        double viewEnd;
    };
    // The bar is the numerator held to 1 to 16, halved for a denominator of 8: 6/8 gives 3 beats
    // and 20/4 gives 16. In these rows 2 and 16 count like 4, so 4/16 gives 4 beats and 0/2 gives
    // 1.
    for (const auto& c : { Case { 8.0, 4, 4, 4.0, 32.0, 0.25 }, Case { 512.0, 4, 4, 4.0, 512.0, 1.0 },
                           Case { 600.0, 4, 4, 4.0, 512.0, 1.0 }, Case { 3.0, 6, 8, 3.0, 12.0, 0.25 },
                           Case { 4.0, 4, 16, 4.0, 16.0, 0.25 }, Case { 16.0, 20, 4, 16.0, 64.0, 0.25 },
                           Case { 7.0, 7, 4, 7.0, 28.0, 0.25 }, Case { 1.0, 0, 2, 1.0, 4.0, 0.25 } })
    {
        waveform.setStretchTimeline(c.sampleBeats, c.numerator, c.denominator);
        EXPECT_DOUBLE_EQ(waveform.stretchBeatsPerBar(), c.bar) << c.sampleBeats;
        EXPECT_DOUBLE_EQ(waveform.stretchTimelineStartBeat(), 0.0);
        // In these rows the timeline is four times the sample, with a ceiling of 512: 8 beats give
        // 32, while 512 and 600 both give 512.
        EXPECT_DOUBLE_EQ(waveform.stretchTimelineEndBeat(), c.end) << c.sampleBeats;
        EXPECT_DOUBLE_EQ(waveform.getStretchStartBeat(), 0.0);
        EXPECT_DOUBLE_EQ(waveform.getStretchEndBeat(), std::min(c.sampleBeats, 512.0));
        // The view opens on the sample itself, as a share of the timeline: 8 of 32 beats is 0.25,
        // and a sample that fills the timeline gives 1.
        EXPECT_DOUBLE_EQ(waveform.getViewEnd(), c.viewEnd) << c.sampleBeats;
    }
}

TEST_F(PadDetailsActionsTest, AStretchHandleReleasePublishesOnceAndEStopsAQuarterAfterS)
{
    build(false, true, 700, 320);
    giveSample(pad1);
    auto& waveform = editor->getWaveform();
    // The preview loads in the background, so messages are pumped until it is ready before the
    // stretch editor is opened.
    ASSERT_TRUE(pumpUntil([&] { return waveform.model().state() == audio::WaveformPreviewState::ready; }));
    editor->toggleStretchEditor(pad1);
    ASSERT_TRUE(waveform.isStretchTimelineVisible());
    std::vector<double> published;
    // This takes the place of the waveform's handler, so it passes the edit on to the editor;
    // otherwise CONFIRM would not follow the drag.
    waveform.onStretchTimelineEdit = [&](ui::WaveformPreviewComponent::StretchTimelineEdit edit) {
        published.push_back(edit.targetBeats);
        editor->updateStretchPendingEdit(edit);
    };
    const auto current = waveform.getStretchSampleBeats();
    const auto content = ui::WaveformPreviewComponent::stretchContentArea(waveform.waveformArea());
    const juce::Point<float> e(waveform.stretchBeatToX(current), content.getCentreY());
    // The E handle sits at the sample's current length, so that beat turned into x must hit it;
    // the drags below start from this point.
    ASSERT_EQ(waveform.stretchHandleAt(e), ui::WaveformPreviewComponent::DragHandle::stretchEnd);

    // A release where it started: the current length, CONFIRM stays off.
    const auto inWindow = [&](juce::Point<float> p) { return window->getLocalPoint(&waveform, p); };
    // The pointer works in window coordinates, while the handle's position is in the waveform's
    // own.
    input->press(inWindow(e));
    input->release(inWindow(e));
    ASSERT_EQ(published.size(), 1u);
    EXPECT_DOUBLE_EQ(published[0], current);
    EXPECT_FALSE(editor->getStretchConfirmButton().isEnabled());

    // Dragged far left: E stops 0.25 after S; only the release publishes.
    input->press(inWindow(e));
    // Six steps of 100 pixels end 600 left of the start, far enough to push E past S if nothing
    // held it.
    for (int step = 1; step <= 6; ++step)
        input->dragTo(inWindow(e.translated(-100.0f * static_cast<float>(step), 0.0f)));
    // Still the one entry from the first release, so the moves published nothing.
    EXPECT_EQ(published.size(), 1u);
    input->release(inWindow(e.translated(-600.0f, 0.0f)));
    ASSERT_EQ(published.size(), 2u);
    // S is at beat 0, so the smallest length puts E at 0.25.
    EXPECT_DOUBLE_EQ(published[1], 0.25);
    EXPECT_DOUBLE_EQ(waveform.getStretchEndBeat(), 0.25);
    EXPECT_TRUE(editor->getStretchConfirmButton().isEnabled());
}

} // namespace nolk::test

namespace nolk::test
{
namespace
{
// JUCE looks for the drag container among the parents of the component that starts the drag, so
// the host has to be both.
struct DragHost final : juce::Component, juce::DragAndDropContainer
{
};
} // namespace

TEST_F(PadDetailsActionsTest, AShiftDragOnTheWaveformStartsThePadToSongDrag)
{
    build(true);
    DragHost host;
    window->addAndMakeVisible(host);
    host.setBounds(window->getLocalBounds());
    // Moves the editor out of the window and into the host. The host fills the window, so the
    // editor keeps its place on screen.
    host.addAndMakeVisible(*editor);
    giveSample(pad7, { 0.25, 0.75 });
    auto& waveform = editor->getWaveform();
    ASSERT_TRUE(pumpUntil([&] { return waveform.model().state() == audio::WaveformPreviewState::ready; }));

    const auto start = window->getLocalPoint(&waveform, waveform.waveformArea().getCentre());
    // Shift is held only for the press and cleared before the first move, so the press alone
    // decides that this is a pad-to-song drag.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys(juce::ModifierKeys::shiftModifier);
    input->press(start);
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
    input->dragTo(start.translated(4.0f, 0.0f));
    // Four pixels is still too short to count as a drag; at twelve it has begun.
    EXPECT_FALSE(host.isDragAndDropActive());
    input->dragTo(start.translated(12.0f, 0.0f));
    ASSERT_TRUE(host.isDragAndDropActive());
    const auto description = host.getCurrentDragDescription();
    EXPECT_EQ(ui::padTimelineRenderDragPadTrackId(description), pad7);
    EXPECT_EQ(description["label"].toString(), ui::padTimelineRenderDragLabel(*session->findPadTrack(pad7)));
    input->release(start.translated(12.0f, 0.0f));
    // The image flies back on its own desktop window; it must be gone before the display is.
    EXPECT_TRUE(pumpUntil([] { return ! juce::Desktop::getInstance().getAnimator().isAnimating(); }));
    // The host is local to the test, so it leaves the window before it goes out of scope.
    window->removeChildComponent(&host);
}

} // namespace nolk::test

namespace nolk::test
{

TEST_F(PadDetailsActionsTest, TheStretchTimelineDrawsBarsTheBlockAndBothHandles)
{
    build(false, true, 700, 320);
    giveSample(pad1);
    auto& waveform = editor->getWaveform();
    ASSERT_TRUE(pumpUntil([&] { return waveform.model().state() == audio::WaveformPreviewState::ready; }));
    editor->toggleStretchEditor(pad1);
    ASSERT_TRUE(waveform.isStretchTimelineVisible());
    const auto shot = waveform.createComponentSnapshot(waveform.getLocalBounds());
    saveTestArtifact(shot, "pad-editor-stretch-timeline.png");

    const auto accent = theme.colour(ui::ThemeColourRole::accent);
    const auto block = waveform.stretchSampleBounds(waveform.waveformArea()).toNearestInt();
    int accentPixels = 0;
    for (int y = block.getY(); y < block.getBottom(); ++y)
        for (int x = block.getX(); x < block.getRight(); ++x)
        {
            const auto p = shot.getPixelAt(x, y);
            // A pixel counts as accent when green and blue are each within 24 of the theme's
            // colour; red is not compared. The margin lets blended edge pixels count.
            accentPixels += std::abs(p.getGreen() - accent.getGreen()) < 24 && std::abs(p.getBlue() - accent.getBlue()) < 24
                                ? 1
                                : 0;
        }
    // Asks for more than four accent pixels per column on average: a block 200 wide needs over
    // 800, more than a thin outline would give.
    EXPECT_GT(accentPixels, block.getWidth() * 4) << "peaks in the block";
    // The S chip at the block's left edge is drawn over the content area's top.
    const auto content = ui::WaveformPreviewComponent::stretchContentArea(waveform.waveformArea()).toNearestInt();
    // Compares a point just inside the left edge, where the chip should be, with one near the top
    // centre; equal colours would mean that no chip was drawn.
    EXPECT_NE(shot.getPixelAt(content.getX() + 1, content.getY() + 10), shot.getPixelAt(content.getCentreX(), content.getY() + 3));
}

} // namespace nolk::test
