#pragma once

// The choices of a song render and the sources it can split into stems: one definition shared
// by the render dialog, which fills them in, and the render command, which carries them out.
#include "domain/GroupId.h"
#include "domain/PadTrackId.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace nolk::ui
{

enum class SettingsRenderRange : std::int32_t
{
    loop = 0, // the song loop region
    all = 1,  // tick 0 to the end of the timeline's content, then the effects' tail
};

enum class SettingsRenderType : std::int32_t
{
    master = 0, // one mixed file
    stems = 1,  // one file per selected stem
};

enum class SettingsRenderFileType : std::int32_t
{
    wav = 0,
    mp3 = 1,
};

enum class SettingsRenderSampleRate : std::int32_t
{
    hz44100 = 0,
    hz48000 = 1,
};

enum class SettingsRenderBitDepth : std::int32_t
{
    bits16 = 0,
    bits24 = 1,
    float32 = 2,
};

// Constant bit rates of MP3 files.
enum class SettingsRenderMp3BitRate : std::int32_t
{
    kbps128 = 0,
    kbps192 = 1,
    kbps256 = 2,
    kbps320 = 3,
};

// One sample pad that can become a stem.
struct SettingsRenderPadItem
{
    domain::PadTrackId padTrackId;
    int groupIndex = 0;
    int padIndex = 0;   // the pad's slot, 1..16
    int muteGroup = 0;  // 0: none, 1..32
    juce::String name;  // as the pad has it; may be empty
    bool selected = true;
};

// One group with its sample pads (never without pads in a built model).
struct SettingsRenderGroupItem
{
    domain::GroupId groupId {};
    int groupIndex = 0;
    juce::String name;
    std::vector<SettingsRenderPadItem> pads;
    // In the dialog: every pad selected. The render command reads the pads' flags instead.
    bool selected = true;
};

// One song-timeline track with clips, which can become a stem.
struct SettingsRenderAudioTrackItem
{
    std::uint64_t audioTrackId = 0; // 0 is never rendered
    juce::String name;
    bool selected = true;
};

} // namespace nolk::ui
