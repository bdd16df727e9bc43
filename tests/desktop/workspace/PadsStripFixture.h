/*
 * Sets up a real project session in a temporary folder, two channel strips, and the display and
 * editing objects that connect them. Edits reach the session through the editing object, whose
 * refresh hook runs the display again with the fixture's current page, edit flag and tick. The
 * other hooks do no work of their own and append to a shared log, which a test reads and clears in
 * one step. Members are built in declaration order and depend on the ones above them, so the order
 * is part of the setup.
 */
#pragma once

// The two PADS-page strips over a real session, with the controller's hooks replaced by a
// recording double: every gesture, window request, focus request and MIDI learn is written
// down as one line of text in call order.
#include "desktop/mixer/DesktopChannelStripComponent.h"
#include "desktop/workspace/PadsMixerStripDisplay.h"
#include "desktop/workspace/PadsMixerStripEditing.h"
#include "domain/ProjectModel.h"
#include "project/ProjectLibraryService.h"
#include "runtime/ProjectSession.h"
#include "ui/theme/ThemeSettings.h"

#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace nolk::desktop::test
{

// A session over its own library folders in the test's folder.
inline std::unique_ptr<runtime::ProjectSession> makePadsStripSession(const nolk::test::TemporaryFolder& folder,
                                                                     domain::ProjectModel project)
{
    project::ProjectLibraryOptions options;
    // Both directories lie inside the test's own folder, so tests do not share saved projects. The
    // folder must outlive the session.
    options.libraryDirectory = folder.file("library");
    options.operationsDirectory = folder.file("operations");
    return std::make_unique<runtime::ProjectSession>(std::move(project),
                                                     project::ProjectLibraryService { std::move(options) });
}

class PadsStripFixture : public ::testing::Test
{
protected:
    using EditKind = DesktopChannelStripComponent::EditKind;
    using Target = runtime::MixerInsertTarget;

    // Static because it needs no fixture state: it runs while the members are still being built,
    // and derived fixtures use it to replace the session.
    static std::unique_ptr<runtime::ProjectSession> makeSession(const nolk::test::TemporaryFolder& folder,
                                                                domain::ProjectModel project)
    {
        return makePadsStripSession(folder, std::move(project));
    }

    // Takes plain ints to spare the tests the casts; values must fit in 16 bits, as a larger one
    // would wrap.
    static domain::PadTrackId pad(int group, int number)
    {
        return domain::PadTrackId { domain::GroupId { static_cast<std::uint16_t>(group) },
                                    static_cast<std::uint16_t>(number) };
    }

    // The number is the group's id, not its index; the two can differ in a test's project.
    static Target groupTarget(int group)
    {
        Target target;
        target.kind = Target::Kind::Group;
        target.groupId = domain::GroupId { static_cast<std::uint16_t>(group) };
        return target;
    }

    static domain::InsertEffectState insert(std::string id, domain::InsertEffectType type, bool bypassed = false)
    {
        domain::InsertEffectState state;
        state.id = std::move(id);
        state.type = type;
        state.bypassed = bypassed;
        return state;
    }

    // Selects the pad and with it its group.
    void select(const domain::PadTrackId& padTrackId)
    {
        // A failed ASSERT leaves only this helper. The failure is recorded, but the calling test
        // carries on.
        ASSERT_TRUE(session->selectPadTrack(padTrackId));
    }

    void setChain(const Target& target, std::vector<domain::InsertEffectState> inserts)
    {
        domain::InsertEffectChain chain;
        chain.effects = std::move(inserts);
        // Hands over a complete chain, so a test lists all the inserts it wants and not just the
        // added ones.
        ASSERT_TRUE(session->setInsertChain(target, std::move(chain)));
    }

    std::vector<std::string> chainIds(const Target& target) const
    {
        std::vector<std::string> ids;
        for (const auto& effect : session->insertChainFor(target)->effects)
            ids.push_back(effect.id);
        return ids;
    }

    // The lines the recording double wrote since the last call.
    std::vector<std::string> takeCalls() { return std::exchange(calls, {}); }

    // The hooks are matched to the fields of Ports by position, so their order here must follow
    // that declaration. They capture this and look up the members when they run, which means that
    // the fixture must outlive whatever holds them.
    PadsMixerStripEditing::Ports ports()
    {
        return { *session,
                 applyingStripEdit,
                 [this] {
                     // Counted before the display runs, so a test can tell how often a refresh was
                     // asked for even when nothing visible changes.
                     ++refreshes;
                     display.refresh(onPadsPage, applyingStripEdit, tick);
                 },
                 [this](juce::String name) { calls.push_back("begin " + name.toStdString()); },
                 [this] { calls.push_back("finish"); },
                 [this] { calls.push_back("cancel"); },
                 [this](Target target, juce::String word) {
                     // The target kind is written as its enum number, so reordering the enum
                     // changes the expected lines.
                     calls.push_back("choose " + word.toStdString() + " " + std::to_string(int(target.kind)));
                 },
                 [this](Target, juce::String word, std::string id) { calls.push_back("edit " + word.toStdString() + " " + id); },
                 [this](Target, juce::String word, std::string id) {
                     calls.push_back("change " + word.toStdString() + " " + id);
                 },
                 [this](DesktopAutomationFocusRequest request) {
                     calls.push_back("focus " + std::to_string(int(request.kind)) + " " + request.parameterId);
                 },
                 [this](domain::MidiMappedParameter parameter) {
                     // The whole parameter is kept as well, since the log line holds only its
                     // label.
                     learnt.push_back(parameter);
                     calls.push_back("learn " + parameter.targetLabel);
                 } };
    }

    // First member, so JUCE is initialised before the strips are created and shut down after they
    // are destroyed.
    juce::ScopedJuceInitialiser_GUI juce;
    nolk::test::TemporaryFolder folder;
    ui::ThemeSettings theme;
    // Needs the folder above, and is the default project unless a derived fixture swaps it.
    std::unique_ptr<runtime::ProjectSession> session = makeSession(folder, domain::createDefaultDesktopProject());
    DesktopChannelStripComponent groupStrip { theme };
    DesktopChannelStripComponent padStrip { theme };
    PadsStripMeterLevels meterLevels {};
    bool applyingStripEdit = false;
    bool onPadsPage = true;
    std::optional<std::int64_t> tick;
    int refreshes = 0;
    std::vector<std::string> calls;
    std::vector<domain::MidiMappedParameter> learnt;
    // Comes after the session, strips and levels it is given, so it is destroyed before them.
    PadsMixerStripDisplay display { *session, groupStrip, padStrip, meterLevels };
    // Last, because ports() dereferences the session as soon as it is called and its refresh hook
    // uses the display.
    PadsMixerStripEditing editing { ports() };
};

} // namespace nolk::desktop::test
