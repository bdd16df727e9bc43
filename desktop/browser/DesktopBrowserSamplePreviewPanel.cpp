/*
 * Auditions one audio file at a time through three replaceable commands and draws its waveform,
 * which loads asynchronously. setSample stops the old audition, resets the position and starts the
 * load; playPreview posts a request and notes the time and the start fraction. From these two each
 * vertical-blank step works out the playhead, as the engine is not asked for its position. Clicks,
 * buttons and steps share startFraction_: it is where the line rests and where the next play
 * begins, so a stop acts as a pause. A change of playing_ must be followed by updateTimerState(),
 * which creates or drops the frame callback.
 */
#include "desktop/browser/DesktopBrowserSamplePreviewPanel.h"

#include "audio/engine/PadAuditionEngine.h"
#include "audio/engine/PadAuditionRequest.h"
#include "ui/drawing/FittedLine.h"
#include "ui/drawing/MonoFont.h"
#include "ui/drawing/SpacedText.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>
#include <cmath>

namespace nolk::desktop
{

using Role = ui::ThemeColourRole;

namespace
{
constexpr int peaksPerFile = 2048;

// Audition, stop and gain change all name this one pad, so a stop or a new volume reaches the
// audition that playPreview posted.
domain::PadTrackId previewPad()
{
    return domain::PadTrackId(DesktopBrowserSamplePreviewPanel::previewPadTrackId);
}
} // namespace

DesktopBrowserSamplePreviewPanel::DesktopBrowserSamplePreviewPanel(ui::ThemeSettings& theme)
    : theme_(theme),
      clockMs_([] { return juce::Time::getMillisecondCounterHiRes(); }),
      waveformModel_(peaksPerFile),
      playButton_(theme, "PLAY"),
      stopButton_(theme, "STOP"),
      volumeKnob_(theme),
      playhead_(theme)
{
    theme_.addListener(*this);
    // The SafePointer makes a notice that arrives after the panel is gone do nothing.
    waveformModel_.setListener([safeThis = juce::Component::SafePointer<DesktopBrowserSamplePreviewPanel>(this)] {
        if (safeThis != nullptr)
            safeThis->repaint();
    });
    playButton_.onClick = [this] { handlePlayButtonClick(); };
    stopButton_.onClick = [this] { handleStopButtonClick(); };
    volumeKnob_.onChange = [this](int value) { setVolume(value); };
    // The controls start hidden, as there is nothing to play until setSample shows them.
    addChildComponent(playButton_);
    addChildComponent(stopButton_);
    addChildComponent(volumeKnob_);
    addAndMakeVisible(playhead_);
}

DesktopBrowserSamplePreviewPanel::~DesktopBrowserSamplePreviewPanel()
{
    // The frame callback goes first, so no step runs during teardown. stopPreview still uses the
    // commands, so an engine set here must be alive now or have been taken out before with
    // setAuditionEngine(nullptr).
    vblank_.reset();
    stopPreview();
    waveformModel_.setListener({});
    theme_.removeListener(*this);
}

// The panel does not own the engine; the commands capture the bare pointer. Null installs empty
// commands: hasAudition() turns false, playPreview returns at once and stopPreview skips the pad
// call.
void DesktopBrowserSamplePreviewPanel::setAuditionEngine(audio::PadAuditionEngine* engine)
{
    auditionEngine_ = engine;
    if (engine == nullptr)
        return setAuditionCommands({});
    setAuditionCommands({
        .audition = [engine](const audio::PadAuditionRequest& request) { return engine->audition(request); },
        .stopManualPad = [engine](const domain::PadTrackId& pad) { engine->stopManualPad(pad); },
        .updateManualAuditionVelocityGain =
            [engine](const domain::PadTrackId& pad, float gain) {
                engine->updateManualAuditionVelocityGain(pad, gain);
            },
    });
}

void DesktopBrowserSamplePreviewPanel::setAuditionCommands(AuditionCommands commands)
{
    commands_ = std::move(commands);
}

void DesktopBrowserSamplePreviewPanel::setClock(std::function<double()> clockMs)
{
    clockMs_ = std::move(clockMs);
}

void DesktopBrowserSamplePreviewPanel::themeChanged()
{
    playhead_.repaint();
    repaint();
}

void DesktopBrowserSamplePreviewPanel::movePlayheadTo(double position)
{
    // Whether the line shows is decided anew at each move by asking the disk, so a file deleted
    // meanwhile hides it at the next move.
    playhead_.setPosition(std::clamp(position, 0.0, 1.0), sampleExists());
}

void DesktopBrowserSamplePreviewPanel::setSample(const juce::File& file, const audio::AudioFileProbeResult& probe,
                                                 bool autoPlay)
{
    // This must come before the resets below, since it moves the playhead to the old start
    // fraction.
    stopPreview();
    sampleFile_ = file;
    sampleInfo_ = probe;
    unreadableName_.clear();
    unreadableReason_.clear();
    lastAutoPlay_ = autoPlay;
    ++samplesSet;
    startFraction_ = playStartFraction_ = 0.0;
    movePlayheadTo(0.0);
    // Zero stands for no earlier click, so a click made on the previous file cannot pair with one
    // on this file as a double click.
    lastPlayClickMs_ = lastStopClickMs_ = 0.0;
    waveformModel_.loadFromFileAsync(file);
    playButton_.setVisible(true);
    stopButton_.setVisible(true);
    volumeKnob_.setVisible(true);
    // Playing comes after the resets, so it starts at 0 with the new file's metadata and does not
    // wait for the waveform.
    if (autoPlay)
        playPreview();
    repaint();
}

// Starts at startFraction_, first ending an audition that is still running. The stop leaves
// startFraction_ alone, so a play after a stop resumes where the line rests.
void DesktopBrowserSamplePreviewPanel::playPreview()
{
    if (!hasAudition() || !sampleExists())
        return;
    stopPreview();
    audio::PadAuditionRequest request;
    request.padTrackId = previewPad();
    request.sampleFile = sampleFile_;
    request.sampleMetadata.sampleRate = sampleInfo_.sampleRate;
    request.sampleMetadata.numChannels = sampleInfo_.numChannels;
    request.sampleMetadata.lengthInSamples = sampleInfo_.lengthInSamples;
    request.sampleMetadata.durationSeconds = sampleInfo_.durationSeconds;
    // The start stays below the end at 1.0, so the region is never empty: a click on the right
    // edge gives 1.0 and plays from 0.999.
    request.region.startNormalized = std::clamp(startFraction_, 0.0, 0.999);
    request.region.endNormalized = 1.0;
    request.velocityGain = static_cast<float>(volume_) / 100.0f;
    playStartFraction_ = request.region.startNormalized;
    // With a result other than auditionPosted the panel counts as stopped and the line stays at
    // the start. The clock is read after the request, so time spent in that call does not move the
    // line ahead.
    playing_ = commands_.audition(request) == audio::PadAuditionEngine::auditionPosted;
    playStartSeconds_ = clockMs_() / 1000.0;
    updateTimerState();
    movePlayheadTo(startFraction_);
}

// Also runs when nothing plays, as setSample, playPreview and the destructor call it without
// asking. The line stays at the last position a frame step stored.
void DesktopBrowserSamplePreviewPanel::stopPreview()
{
    if (commands_.stopManualPad)
        commands_.stopManualPad(previewPad());
    playing_ = false;
    updateTimerState();
    movePlayheadTo(startFraction_);
}

// A first click plays from the resting position; a second one within doubleClickMs restarts from
// 0. With the line at 0.4, a click at 1000 ms plays from 0.4 and one at 1300 ms from 0; one at
// 1400 ms would be ignored, as playback goes on.
void DesktopBrowserSamplePreviewPanel::handlePlayButtonClick()
{
    if (!sampleExists())
        return;
    const auto now = clockMs_();
    const auto previous = std::exchange(lastPlayClickMs_, now);
    if (playing_)
    {
        if (previous <= 0.0 || now - previous > doubleClickMs)
            return;
        startFraction_ = 0.0;
        movePlayheadTo(0.0);
        return playPreview();
    }
    // A file played to its end leaves the line at 1.0; without this rewind the next play would be
    // only the last thousandth.
    if (startFraction_ >= 1.0)
    {
        startFraction_ = 0.0;
        movePlayheadTo(0.0);
    }
    playPreview();
}

void DesktopBrowserSamplePreviewPanel::handleStopButtonClick()
{
    if (!sampleExists())
        return;
    const auto now = clockMs_();
    const auto previous = std::exchange(lastStopClickMs_, now);
    stopPreview();
    // One click stops and keeps the position; a second within doubleClickMs also rewinds to 0. The
    // stop has to run first, as it puts the line back at startFraction_.
    if (previous > 0.0 && now - previous <= doubleClickMs)
    {
        startFraction_ = playStartFraction_ = 0.0;
        movePlayheadTo(0.0);
    }
}

// Both the knob and outside callers come through here. The knob's setValue does not call onChange,
// so passing the value back starts no loop. A running audition gets the gain at once, 55 becoming
// 0.55; otherwise the next playPreview picks it up.
void DesktopBrowserSamplePreviewPanel::setVolume(int newVolume)
{
    newVolume = std::clamp(newVolume, 0, 100);
    if (newVolume == volume_)
        return;
    volume_ = newVolume;
    volumeKnob_.setValue(newVolume);
    if (playing_ && commands_.updateManualAuditionVelocityGain)
        commands_.updateManualAuditionVelocityGain(previewPad(), static_cast<float>(newVolume) / 100.0f);
}

void DesktopBrowserSamplePreviewPanel::mouseDown(const juce::MouseEvent& event)
{
    if (!waveformBounds_.contains(event.getPosition()) || !sampleExists())
        return;
    // Position within the waveform as a fraction: with the left edge at 2 and a width of 200, a
    // click at x = 150 gives 0.74.
    startFraction_ = std::clamp(static_cast<double>(event.getPosition().x - waveformBounds_.getX())
                                    / std::max(waveformBounds_.getWidth(), 1),
                                0.0, 1.0);
    movePlayheadTo(startFraction_);
    // A running audition is posted again from the new position; a stopped one only moves the line.
    if (playing_)
        playPreview();
}

void DesktopBrowserSamplePreviewPanel::visibilityChanged()
{
    updateTimerState();
    movePlayheadTo(startFraction_);
}

// Has to be called after a change to any of the four conditions, and repeated calls are harmless.
// Hiding the panel drops only the frame callback: playing_ and the start time remain, so when it
// shows again the line jumps to where the clock says playback is.
void DesktopBrowserSamplePreviewPanel::updateTimerState()
{
    const auto animate = previewActive_ && isShowing() && hasAudition() && playing_;
    if (!animate)
    {
        vblank_.reset();
        return;
    }
    if (vblank_ == nullptr)
        vblank_ = std::make_unique<juce::VBlankAttachment>(this, [this] { updatePreviewPlayhead(); });
}

void DesktopBrowserSamplePreviewPanel::updatePreviewPlayhead()
{
    if (!(previewActive_ && isShowing() && hasAudition() && playing_))
        return;
    // Without a duration no progress can be worked out, and the division below would be by zero.
    if (sampleInfo_.durationSeconds <= 0.0)
    {
        playing_ = false;
        updateTimerState();
        return movePlayheadTo(startFraction_);
    }
    // Elapsed share of the file plus the fraction where play began: one second into a four second
    // file started at 0.25 gives 0.5.
    const auto position = std::clamp(
        (clockMs_() / 1000.0 - playStartSeconds_) / sampleInfo_.durationSeconds + playStartFraction_, 0.0, 1.0);
    // Storing the position is what lets a stop and a later play continue from here.
    startFraction_ = position;
    if (position >= 1.0)
    {
        playing_ = false;
        updateTimerState();
    }
    movePlayheadTo(position);
}

// 44100 Hz, two channels and 83.6 seconds give "44.1 KHZ, STEREO, 1:24".
juce::String DesktopBrowserSamplePreviewPanel::metadataText(const audio::AudioFileProbeResult& info)
{
    const auto kiloHertz = info.sampleRate > 0.0 ? info.sampleRate / 1000.0 : 0.0;
    juce::String channels;
    if (info.numChannels == 2)
        channels = "STEREO";
    else if (info.numChannels == 1)
        channels = "MONO";
    else
        channels = juce::String(info.numChannels) + " CH";
    return juce::String(kiloHertz, 1) + " KHZ, " + channels + ", " + durationText(info.durationSeconds);
}

juce::String DesktopBrowserSamplePreviewPanel::metadataText() const
{
    return metadataText(sampleInfo_);
}

// Counts 1048576 bytes to the MB: 2621440 bytes read "2.5 MB".
juce::String DesktopBrowserSamplePreviewPanel::fileSizeText(std::int64_t bytes)
{
    return juce::String(static_cast<double>(bytes) / 1048576.0, 1) + " MB";
}

juce::String DesktopBrowserSamplePreviewPanel::fileDateText() const
{
    return fileSizeText(sampleFile_.getSize()) + ", "
           + sampleFile_.getLastModificationTime().formatted("%d.%m.%Y %H:%M:%S");
}

juce::String DesktopBrowserSamplePreviewPanel::durationText(double seconds)
{
    // Written as a negation so that NaN is caught as well as zero and negative lengths.
    if (!(seconds > 0.0))
        return "0:00";
    // Rounds to the nearest second before splitting, so the seconds never read 60. Minutes run on
    // past an hour: 3725 seconds give "62:05".
    const auto total = static_cast<std::int64_t>(std::llround(seconds));
    return juce::String(total / 60) + ":" + juce::String(total % 60).paddedLeft('0', 2);
}

float DesktopBrowserSamplePreviewPanel::waveformDisplayGain(const std::vector<audio::WaveformPeak>& peaks)
{
    float maxAbs = 0.0f;
    for (const auto& peak : peaks)
        maxAbs = std::max({ maxAbs, std::abs(peak.min), std::abs(peak.max) });
    // Near silence keeps a gain of 1, which also avoids dividing by zero.
    if (maxAbs <= 0.0001f)
        return 1.0f;
    // Aims the highest peak at 0.96: 0.5 gives a gain of 1.92, 0.2 would give 4.8 and is held at
    // 3, and 0.98 stays at 1.
    return std::min(std::max(0.96f / maxAbs, 1.0f), 3.0f);
}

void DesktopBrowserSamplePreviewPanel::resized()
{
    const auto bounds = getLocalBounds();
    const auto x = bounds.getX();
    const auto y = bounds.getY();
    const auto innerWidth = std::max(bounds.getWidth() - 4, 0);
    auto rest = std::max(bounds.getHeight() - 4, 0);
    // 58 is the name line of 22 and the two text lines of 18 that paint() draws; change them
    // together.
    const auto header = std::min(rest, 58);
    rest -= header;
    // From 113 pixels on the waveform leaves 50 for the gap and the control row; below that it
    // takes 62 or what is left. A panel 200 high has 138 after the header: 88 for the waveform,
    // then a gap of 8 and a row of 40.
    const auto waveformHeight = std::min(rest, rest < 113 ? 62 : rest - 50);
    waveformBounds_ = { x + 2, y + header + 2, innerWidth, waveformHeight };
    playhead_.setBounds(waveformBounds_);
    rest -= waveformHeight;
    const auto gap = std::min(rest, 8);
    const auto rowHeight = std::min(rest - gap, 40);
    const auto rowTop = y + header + 2 + waveformHeight + gap;

    const auto knobColumn = std::min(innerWidth, 40);
    volumeKnob_.setBounds(juce::Rectangle<int>(40, 40).withCentre(
        { x + 2 + innerWidth - knobColumn + knobColumn / 2, rowTop + rowHeight / 2 }));
    // The 94 pixels on the right hold the label and the knob's column: 54 for the text and 40 for
    // the knob. In a very narrow panel the label's width falls to 0 and paint() skips it.
    const auto labelWidth = std::min(innerWidth, 94);
    volumeLabelBounds_ = { x + 2 + innerWidth - labelWidth, rowTop + 7, std::max(labelWidth - knobColumn, 0),
                           std::max(rowHeight - 14, 0) };
    const auto buttonsWidth = innerWidth - labelWidth;
    const auto playWidth = std::max(std::min(buttonsWidth, 58), 0);
    playButton_.setBounds(x + 2, rowTop + 7, playWidth, 24);
    const auto stopGap = std::max(std::min(8, buttonsWidth - playWidth), 0);
    // 124 is two buttons of 58 and a gap of 8. STOP gives way first: with 102 pixels PLAY keeps 58
    // and STOP gets 36.
    const auto stopWidth = std::max(std::min(std::min(buttonsWidth, 124) - playWidth - stopGap, 58), 0);
    stopButton_.setBounds(playButton_.getRight() + stopGap, rowTop + 7, stopWidth, 24);
    movePlayheadTo(startFraction_);
}

void DesktopBrowserSamplePreviewPanel::showUnreadable(const juce::File& file, const juce::String& reason)
{
    stopPreview();
    // An empty file makes sampleExists() false, which turns off the play, stop and waveform click
    // handlers and leads paint() to the message.
    sampleFile_ = juce::File();
    sampleInfo_ = {};
    unreadableName_ = file.getFileName();
    unreadableReason_ = reason;
    playButton_.setVisible(false);
    stopButton_.setVisible(false);
    volumeKnob_.setVisible(false);
    repaint();
}

void DesktopBrowserSamplePreviewPanel::paint(juce::Graphics& g)
{
    const auto bounds = getLocalBounds();
    if (!sampleExists() && unreadableReason_.isNotEmpty())
    {
        const auto width = std::max(bounds.getWidth() - 4, 0);
        g.setColour(theme_.colour(Role::desktopWorkspacePrimaryText));
        ui::drawLeftSpacedName(g, unreadableName_, { 2, 2, width, 22 }, monoFont(12.0f, 1), 1.0f);
        g.setColour(theme_.colour(Role::transportRecordArmedText));
        drawTopLeftSpacedText(g, unreadableReason_, { 2, 28, width, std::max(bounds.getHeight() - 30, 0) },
                              monoFont(10.0f, 1), 1.0f, 1.4f);
        return;
    }
    // Also reached when the chosen file has vanished from the disk, since sampleExists() checks it
    // at each paint.
    if (!sampleExists())
    {
        g.setColour(theme_.colour(Role::desktopWorkspaceSecondaryText));
        drawCentredSpacedText(g, "SELECT AUDIO", bounds.reduced(4), monoFont(11.0f, 1), 1.0f);
        return;
    }
    const auto width = std::max(bounds.getWidth() - 4, 0);
    const auto nameHeight = std::min(std::max(bounds.getHeight() - 4, 0), 22);
    g.setColour(theme_.colour(Role::desktopWorkspacePrimaryText));
    ui::drawFittedLine(g, sampleFile_.getFileName(), { 2, 2, width, nameHeight }, monoFont(12.0f, 1), 1.0f,
                       juce::Justification::centredLeft);
    g.setColour(theme_.colour(Role::desktopWorkspaceSecondaryText));
    const auto secondary = monoFont(10.0f, 1);
    drawLeftSpacedText(g, metadataText(), { 2, 2 + nameHeight, width, 18 }, secondary, 1.0f);
    drawLeftSpacedText(g, fileDateText(), { 2, 2 + nameHeight + 18, width, 18 }, secondary, 1.0f);
    paintWaveform(g);
    if (volumeLabelBounds_.getWidth() > 0)
    {
        g.setColour(theme_.colour(Role::desktopWorkspaceSecondaryText));
        drawRightSpacedText(g, "VOLUME", volumeLabelBounds_, secondary, 1.0f);
    }
}

void DesktopBrowserSamplePreviewPanel::paintWaveform(juce::Graphics& g)
{
    const auto r = waveformBounds_.toFloat().reduced(0.5f);
    g.setColour(theme_.colour(Role::inactiveControlBackground));
    g.fillRoundedRectangle(r, 3.0f);
    g.setColour(theme_.colour(Role::inactiveControlBorder));
    g.drawRoundedRectangle(r, 3.0f, 1.0f);

    const auto state = waveformModel_.state();
    if (state != audio::WaveformPreviewState::ready)
    {
        juce::String message = "NO WAVEFORM";
        if (state == audio::WaveformPreviewState::failed)
            message = waveformModel_.lastErrorReason();
        else if (state == audio::WaveformPreviewState::loading)
            message = "LOADING...";
        g.setColour(theme_.colour(Role::desktopWorkspaceSecondaryText));
        drawCentredSpacedText(g, message, waveformBounds_.reduced(8), monoFont(10.0f, 1), 1.0f);
        return;
    }
    const auto snapshot = waveformModel_.peaksSnapshot();
    if (snapshot == nullptr || snapshot->empty())
        return;
    const auto& peaks = *snapshot;
    const auto gain = waveformDisplayGain(peaks);
    // Only columns inside the clip are worked out. A playhead step repaints narrow strips, so it
    // does not redraw the whole waveform.
    const auto visible = r.getIntersection(g.getClipBounds().toFloat());
    if (visible.getWidth() <= 1.0f || visible.getHeight() <= 1.0f)
        return;
    g.setColour(theme_.colour(Role::accent).withAlpha(0.9f));
    const auto n = static_cast<std::int64_t>(peaks.size());
    const auto width = static_cast<std::int64_t>(waveformBounds_.getWidth());
    const auto mid = r.getCentreY();
    // Turns a sample value into a y inside the frame, positive values upwards. The power of 0.62
    // lifts quiet parts: 0.1 becomes about 0.24, some 11 pixels instead of 4.6 at a height of 100.
    // Full scale reaches 46 percent of the height from the middle.
    const auto shape = [&](float value) {
        const auto v = std::clamp(value * gain, -1.0f, 1.0f);
        const auto sign = v < 0.0f ? -1.0f : (v > 0.0f ? 1.0f : 0.0f);
        const auto y = mid - sign * std::pow(std::abs(v), 0.62f) * 0.46f * r.getHeight();
        return std::clamp(y, r.getY(), r.getBottom());
    };
    const auto first = static_cast<int>(std::floor(visible.getX()));
    const auto last = static_cast<int>(std::ceil(visible.getRight()));
    for (int i = first; i <= last; ++i)
    {
        const auto d = static_cast<std::int64_t>(i - waveformBounds_.getX());
        // Rounding outwards can give a column beside the waveform; its index would fall outside
        // the range the mapping expects.
        if (d < 0 || d >= width)
            continue;
        // Each column covers its share of the peaks: with 2048 peaks and 200 columns, column 10
        // reads 102 to 112. With fewer peaks than columns, neighbours share a peak.
        const auto from = std::clamp(n * d / width, std::int64_t { 0 }, n - 1);
        const auto to = std::max(from, std::min(n * (d + 1) / width, n - 1));
        float lo = peaks[static_cast<std::size_t>(from)].min;
        float hi = peaks[static_cast<std::size_t>(from)].max;
        for (auto p = from + 1; p <= to; ++p)
        {
            lo = std::min(lo, peaks[static_cast<std::size_t>(p)].min);
            hi = std::max(hi, peaks[static_cast<std::size_t>(p)].max);
        }
        auto yLo = shape(lo);
        auto yHi = shape(hi);
        // Keeps quiet sound visible: ends at 50.0 and 50.6 are spread to 49.3 and 51.3. Values up
        // to 0.0004 are not widened.
        if ((std::abs(lo) > 0.0004f || std::abs(hi) > 0.0004f) && std::abs(yLo - yHi) < 2.0f)
        {
            const auto centre = (yLo + yHi) / 2.0f;
            yLo = std::clamp(centre + 1.0f, r.getY(), r.getBottom());
            yHi = std::clamp(centre - 1.0f, r.getY(), r.getBottom());
        }
        g.drawVerticalLine(i, std::min(yLo, yHi), std::max(yLo, yHi));
    }
}

} // namespace nolk::desktop
