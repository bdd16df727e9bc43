#pragma once

// The package "RENDER SONG" that the render dialog's in-process tests open: group DRUMS with
// sample pads 1 Kick (60 Hz) and 2 Snare (200 Hz) of 0.3 s, an audio track BASS with a 2 s clip
// of 55 Hz from tick 0, the song as the playback target, all of 48 kHz sine at half amplitude.
#include "tests/support/GeneratedAudioFiles.h"
#include "tests/support/TemporaryFolder.h"

#include <juce_core/juce_core.h>

namespace nolk::test
{

constexpr double renderSongSampleRate = 48000.0;

// One of the song's tones, `bitsPerSample` deep.
GeneratedAudio renderSongTone(double frequency, double seconds, int bitsPerSample);

// Saves the package into the library the way the application does; its WAVs are written into
// `work` first. Adds a fatal failure when it cannot.
void writeRenderSongPackage(const juce::File& library, const TemporaryFolder& work, int bitsPerSample);

} // namespace nolk::test
