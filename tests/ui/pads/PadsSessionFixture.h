#pragma once

// A live session on the default desktop project, a theme and a window on the private display
// for the pads components under test, with helpers that give pads a sound or chop slices.
#include "domain/PadSource.h"
#include "domain/PadTrackId.h"
#include "domain/ProjectModel.h"
#include "runtime/ProjectSession.h"
#include "tests/support/InProcessGuiTest.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace nolk::test
{

class PadsSessionFixture : public InProcessGuiTest
{
protected:
    void SetUp() override
    {
        InProcessGuiTest::SetUp();
        session = std::make_unique<runtime::ProjectSession>(domain::createDefaultDesktopProject());
        window = std::make_unique<TestWindow>(juce::Rectangle<int> { 40, 40, 900, 600 });
    }

    void TearDown() override
    {
        window.reset();
        session.reset();
    }

    static domain::PadTrackId pad(int group, int slot)
    {
        return { domain::GroupId { static_cast<std::uint16_t>(group) }, static_cast<std::uint16_t>(slot) };
    }

    // A sample pad: what the grid plays and copies.
    void giveSample(const domain::PadTrackId& id, int chopCues = 0)
    {
        domain::AudioSampleSource sample;
        sample.asset.assetId = "asset-" + id.value();
        sample.asset.packageRelativeAssetPath = "assets/" + id.value() + ".wav";
        sample.metadata.sampleRate = 48000.0;
        sample.metadata.lengthInSamples = 48000;
        ASSERT_TRUE(session->setPadSource(id, domain::PadSource::audioSampleSource(sample)));
        if (chopCues > 0)
        {
            domain::ChopCuePoints cues;
            cues.cueCount = chopCues;
            for (int i = 0; i < chopCues; ++i)
                cues.cuePositionsNormalized[static_cast<std::size_t>(i)] = static_cast<double>(i) / 64.0;
            ASSERT_TRUE(session->setPadChopCuePoints(id, cues));
        }
    }

    ui::ThemeSettings theme;
    std::unique_ptr<runtime::ProjectSession> session;
    std::unique_ptr<TestWindow> window;
};

} // namespace nolk::test
