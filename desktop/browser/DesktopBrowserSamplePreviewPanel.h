#pragma once

#include "audio/samples/AudioFileProbeResult.h"
#include "audio/waveform/WaveformPeak.h"
#include "audio/waveform/WaveformPreviewModel.h"
#include "desktop/browser/DesktopBrowserSamplePreviewPlayhead.h"
#include "desktop/browser/DesktopBrowserVolumeKnob.h"
#include "desktop/settings/SettingsUnderlineButton.h"
#include "domain/PadTrackId.h"
#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace nolk::audio
{
class PadAuditionEngine;
struct PadAuditionRequest;
} // namespace nolk::audio

namespace nolk::ui
{
class ThemeSettings;
}

namespace nolk::desktop
{

// The BROWSER page's preview of the chosen audio file: its name, format, size and date, its
// waveform with a playhead, PLAY, STOP and a volume knob. It plays the file on the engine as a
// manual audition of the pad "desktop-browser-preview", which no project pad uses. A click on
// the waveform chooses where the next play starts; the playhead follows the clock while the
// page is active and showing.
class DesktopBrowserSamplePreviewPanel final : public juce::Component, private ui::ThemeListener
{
public:
    static constexpr const char* previewPadTrackId = "desktop-browser-preview";
    static constexpr double doubleClickMs = 350.0;

    // What the panel asks of the engine; the engine's own operations unless a test swaps them.
    struct AuditionCommands
    {
        std::function<int(const audio::PadAuditionRequest&)> audition;
        std::function<void(const domain::PadTrackId&)> stopManualPad;
        std::function<void(const domain::PadTrackId&, float)> updateManualAuditionVelocityGain;
    };

    explicit DesktopBrowserSamplePreviewPanel(ui::ThemeSettings& theme);
    ~DesktopBrowserSamplePreviewPanel() override;

    // The host calls updateTimerState() after every change.
    void setAuditionEngine(audio::PadAuditionEngine* engine);
    audio::PadAuditionEngine* getAuditionEngine() const noexcept { return auditionEngine_; }
    void setAuditionCommands(AuditionCommands commands);
    // Milliseconds of a steady clock; the high-resolution counter unless a test swaps it.
    void setClock(std::function<double()> clockMs);

    // Whether the page is active and showing; the page then calls updateTimerState().
    void setUiActive(bool active) { previewActive_ = active; }
    bool isUiActive() const noexcept { return previewActive_; }
    void updateTimerState();
    bool isPlayheadAnimated() const noexcept { return vblank_ != nullptr; }

    void setSample(const juce::File& file, const audio::AudioFileProbeResult& probe, bool autoPlay);
    // A chosen file that cannot be previewed: the panel names it and says why instead of still
    // asking for a file. The next setSample clears it.
    void showUnreadable(const juce::File& file, const juce::String& reason);
    const juce::String& unreadableReason() const noexcept { return unreadableReason_; }
    void playPreview();
    void stopPreview();
    void handlePlayButtonClick();
    void handleStopButtonClick();
    void setVolume(int volume);
    // One vertical-blank step of the playhead; public for the tests' frames.
    void updatePreviewPlayhead();

    const juce::File& currentSampleFile() const noexcept { return sampleFile_; }
    const audio::AudioFileProbeResult& currentSampleProbe() const noexcept { return sampleInfo_; }
    bool autoPlayRequested() const noexcept { return lastAutoPlay_; }
    bool isPlaying() const noexcept { return playing_; }
    double startFraction() const noexcept { return startFraction_; }
    int volume() const noexcept { return volume_; }
    juce::Rectangle<int> waveformBounds() const noexcept { return waveformBounds_; }
    SettingsUnderlineButton& playButton() noexcept { return playButton_; }
    SettingsUnderlineButton& stopButton() noexcept { return stopButton_; }
    DesktopBrowserVolumeKnob& volumeKnob() noexcept { return volumeKnob_; }
    DesktopBrowserSamplePreviewPlayhead& playhead() noexcept { return playhead_; }
    audio::WaveformPreviewModel& waveformModel() noexcept { return waveformModel_; }

    juce::String metadataText() const;
    juce::String fileDateText() const;
    static juce::String metadataText(const audio::AudioFileProbeResult& info);
    static juce::String fileSizeText(std::int64_t bytes);
    static juce::String durationText(double seconds);
    // Quiet files are drawn up to three times louder, loud ones never quieter.
    static float waveformDisplayGain(const std::vector<audio::WaveformPeak>& peaks);

    int samplesSet = 0;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void mouseDown(const juce::MouseEvent& event) override;
    void visibilityChanged() override;

private:
    void themeChanged() override;
    bool hasAudition() const noexcept { return static_cast<bool>(commands_.audition); }
    bool sampleExists() const { return sampleFile_.existsAsFile(); }
    void movePlayheadTo(double position);
    void paintWaveform(juce::Graphics& g);

    ui::ThemeSettings& theme_;
    audio::PadAuditionEngine* auditionEngine_ = nullptr;
    AuditionCommands commands_;
    std::function<double()> clockMs_;
    audio::WaveformPreviewModel waveformModel_;
    juce::File sampleFile_;
    audio::AudioFileProbeResult sampleInfo_;
    juce::String unreadableName_;
    juce::String unreadableReason_;
    SettingsUnderlineButton playButton_;
    SettingsUnderlineButton stopButton_;
    DesktopBrowserVolumeKnob volumeKnob_;
    DesktopBrowserSamplePreviewPlayhead playhead_;
    std::unique_ptr<juce::VBlankAttachment> vblank_;
    juce::Rectangle<int> waveformBounds_;
    juce::Rectangle<int> volumeLabelBounds_;
    double startFraction_ = 0.0;
    double playStartFraction_ = 0.0;
    double playStartSeconds_ = 0.0;
    double lastPlayClickMs_ = 0.0;
    double lastStopClickMs_ = 0.0;
    int volume_ = DesktopBrowserVolumeKnob::defaultValue;
    bool playing_ = false;
    bool previewActive_ = false;
    bool lastAutoPlay_ = false;
};

} // namespace nolk::desktop
