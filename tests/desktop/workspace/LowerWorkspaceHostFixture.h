/*
 * Gives a test a visible, sized host that works on a session owning the supplied project. A
 * derived fixture can pass its own project, and has to hand the recorder's bundle to the host
 * itself, as the constructor does not.
 */
#pragma once

// One lower workspace host on the default project, shown, with a recording callback bundle
// at hand.
#include "DesktopLowerWorkspaceHostTestAccess.h"
#include "RecordingWorkspaceHostCallbacks.h"

#include "domain/ProjectModel.h"
#include "runtime/ProjectSession.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

#include <memory>

namespace nolk::test
{

class LowerWorkspaceHostFixture : public ::testing::Test
{
protected:
    explicit LowerWorkspaceHostFixture(domain::ProjectModel project = domain::createDefaultDesktopProject())
        : session(std::make_unique<runtime::ProjectSession>(std::move(project)))
    {
        host = std::make_unique<desktop::DesktopLowerWorkspaceHost>(theme, *session);
        host->setVisible(true);
        host->setSize(1280, 330);
    }

    // Members are destroyed last declared first, so the recorder would go before the host;
    // resetting here ends the host while the others are alive.
    ~LowerWorkspaceHostFixture() override { host.reset(); }

    using Access = desktop::DesktopLowerWorkspaceHostTestAccess;

    juce::ScopedJuceInitialiser_GUI juce;
    ui::ThemeSettings theme;
    std::unique_ptr<runtime::ProjectSession> session;
    std::unique_ptr<desktop::DesktopLowerWorkspaceHost> host;
    RecordingWorkspaceHostCallbacks recorded;
};

} // namespace nolk::test
