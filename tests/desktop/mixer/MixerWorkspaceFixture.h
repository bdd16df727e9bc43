/*
 * Tests build a project with the static helpers, hand it to open(), then drive the workspace and
 * compare plain values. open() must come first, because `session` and `workspace` are null until
 * it has run and the strip and chain helpers dereference them. Hooks append to `calls` in the
 * order they fire, so one comparison checks both what was requested and in what sequence; learnt
 * MIDI parameters go to `learnt` as they are. Insert chains are written and read through the
 * session, not through the workspace.
 */
#pragma once

// The MIXER page over a real session of its own, with the host hooks replaced by a recording
// double: every gesture, window request and MIDI learn is written down as one line of text.
#include "desktop/mixer/DesktopMixerWorkspace.h"
#include "domain/AudioTrackModel.h"
#include "domain/GroupModel.h"
#include "domain/PadTrackModel.h"
#include "domain/ProjectModel.h"
#include "project/ProjectLibraryService.h"
#include "runtime/ProjectSession.h"
#include "ui/theme/ThemeSettings.h"

#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace nolk::desktop::test
{

class MixerWorkspaceFixture : public ::testing::Test
{
protected:
    using Workspace = DesktopMixerWorkspace;
    using EditKind = DesktopChannelStripComponent::EditKind;
    using ChannelKind = DesktopChannelStripComponent::ChannelKind;
    using Target = runtime::MixerInsertTarget;

    // Both numbers count from one, since padIn() subtracts one from each: pad(2, 5) is
    // groups()[1].padTracks()[4].
    static domain::PadTrackId pad(int group, int number)
    {
        return domain::PadTrackId { domain::GroupId { static_cast<std::uint16_t>(group) },
                                    static_cast<std::uint16_t>(number) };
    }

    static domain::AudioSampleSource sample(std::string displayName)
    {
        domain::AudioSampleSource source;
        // The id is built before `displayName` is moved from, as the string's content is
        // unspecified afterwards.
        source.asset.assetId = "asset-" + displayName;
        source.asset.displayName = std::move(displayName);
        source.asset.packageRelativeAssetPath = "assets/a.wav";
        source.asset.fileExtension = "wav";
        return source;
    }

    static domain::InsertEffectState insert(std::string id, domain::InsertEffectType type, bool bypassed = false)
    {
        domain::InsertEffectState state;
        state.id = std::move(id);
        state.type = type;
        state.bypassed = bypassed;
        return state;
    }

    static Target groupTarget(int group)
    {
        Target target;
        target.kind = Target::Kind::Group;
        target.groupId = domain::GroupId { static_cast<std::uint16_t>(group) };
        return target;
    }

    static Target trackTarget(std::uint64_t id)
    {
        Target target;
        target.kind = Target::Kind::AudioTrack;
        target.audioTrackId = id;
        return target;
    }

    // Only the id and the name vary. The values are matched by position, so a change in the member
    // order of AudioTrackModel has to be followed here.
    static domain::AudioTrackModel track(std::uint64_t id, std::string name)
    {
        return { id, std::move(name), {}, {}, {}, domain::AudioTrackChannelMode::stereo, domain::AudioTrackKind::audio,
                 std::nullopt, {} };
    }

    // The default desktop project, with a sample on each of the given pads.
    static domain::ProjectModel projectWith(const std::vector<std::pair<domain::PadTrackId, std::string>>& samples)
    {
        auto project = domain::createDefaultDesktopProject();
        for (const auto& [id, name] : samples)
            padIn(project, id).setAudioSampleSource(sample(name));
        return project;
    }

    // The reference points into `project` and must not outlive it. The numbers are not
    // range-checked: both start at one and must exist in the project.
    static domain::PadTrackModel& padIn(domain::ProjectModel& project, const domain::PadTrackId& id)
    {
        auto& group = project.groups()[static_cast<std::size_t>(id.groupNumber() - 1)];
        return group.padTracks()[static_cast<std::size_t>(id.padNumber() - 1)];
    }

    // Replaces the session and the workspace with new ones over `project`.
    void open(domain::ProjectModel project)
    {
        // The workspace was built on a reference to the session, so it goes first; the other order
        // would leave it referring to a destroyed session.
        workspace.reset();
        session.reset();
        project::ProjectLibraryOptions options;
        // Both directories lie in the fixture's one temporary folder, so a second open() in the
        // same test works on the same library.
        options.libraryDirectory = folder.file("library");
        options.operationsDirectory = folder.file("operations");
        session = std::make_unique<runtime::ProjectSession>(std::move(project),
                                                            project::ProjectLibraryService { std::move(options) });
        workspace = std::make_unique<Workspace>(theme, *session);
        workspace->setBounds(0, 0, 1000, 400);
        // Hooks belong to the workspace object, so each new one needs them set again. Entries from
        // an earlier workspace stay in `calls` until takeCalls().
        recordHooks();
    }

    void recordHooks()
    {
        workspace->onBeginProjectUndoGesture = [this](juce::String name) { calls.push_back("begin " + name.toStdString()); };
        workspace->onFinishProjectUndoGesture = [this] { calls.push_back("finish"); };
        workspace->onCancelProjectUndoGesture = [this] { calls.push_back("cancel"); };
        // The target is reduced to the number of its kind: label "Kick" with a kind of value 1
        // gives "choose Kick 1". The editor and changer hooks drop the target and record the
        // insert's id instead.
        workspace->onOpenInsertChooser = [this](Target target, juce::String label) {
            calls.push_back("choose " + label.toStdString() + " " + std::to_string(int(target.kind)));
        };
        workspace->onOpenInsertEditor = [this](Target, juce::String label, std::string id) {
            calls.push_back("edit " + label.toStdString() + " " + id);
        };
        workspace->onOpenInsertChanger = [this](Target, juce::String label, std::string id) {
            calls.push_back("change " + label.toStdString() + " " + id);
        };
        workspace->onMidiLearn = [this](domain::MidiMappedParameter parameter) { learnt.push_back(parameter); };
    }

    // Reading empties the list, so each result holds only what was recorded since the previous
    // call.
    std::vector<std::string> takeCalls() { return std::exchange(calls, {}); }

    std::vector<ChannelKind> kinds() const
    {
        std::vector<ChannelKind> result;
        for (const auto& channel : workspace->channels())
            result.push_back(channel.kind);
        return result;
    }

    std::vector<juce::String> names() const
    {
        std::vector<juce::String> result;
        for (const auto& channel : workspace->channels())
            result.push_back(channel.name);
        return result;
    }

    // Marks every strip there is now; a rebuild replaces them with unmarked ones. (A new strip
    // may well sit at a deleted one's address, so addresses prove nothing.)
    void markStrips()
    {
        for (int i = 0; i < workspace->dynamicStripCount(); ++i)
            workspace->dynamicStrip(i).getProperties().set("seen", true);
    }

    // After markStrips(), a result equal to dynamicStripCount() means no strip was replaced, and
    // zero means none of the marked ones is left.
    int markedStrips() const
    {
        int marked = 0;
        for (int i = 0; i < workspace->dynamicStripCount(); ++i)
            marked += workspace->dynamicStrip(i).getProperties().contains("seen") ? 1 : 0;
        return marked;
    }

    // The index of the first dynamic strip of this kind whose channel name matches.
    int stripIndex(ChannelKind kind, const juce::String& name) const
    {
        // A position in channels() is handed out as a strip index, which relies on both lists
        // having the same order. The result is -1 without a match, so check it before using it as
        // an index.
        const auto& channels = workspace->channels();
        for (std::size_t i = 0; i < channels.size(); ++i)
            if (channels[i].kind == kind && channels[i].name == name)
                return static_cast<int>(i);
        return -1;
    }

    void setChain(const Target& target, std::vector<domain::InsertEffectState> inserts)
    {
        domain::InsertEffectChain chain;
        chain.effects = std::move(inserts);
        // A failed assertion leaves only this helper; the calling test is marked as failed but
        // runs on.
        ASSERT_TRUE(session->setInsertChain(target, std::move(chain)));
    }

    // The ids keep the chain's order, so a comparison also notices a reordering. The target must
    // have a chain in the session, as the result is dereferenced at once.
    std::vector<std::string> chainIds(const Target& target) const
    {
        std::vector<std::string> ids;
        for (const auto& effect : session->insertChainFor(target)->effects)
            ids.push_back(effect.id);
        return ids;
    }

    // Members are destroyed in reverse order, which matters here: the workspace goes before the
    // session and theme it was given, the session before the folder with its library, and JUCE
    // last, after the components that need it.
    juce::ScopedJuceInitialiser_GUI juce;
    nolk::test::TemporaryFolder folder;
    ui::ThemeSettings theme;
    std::unique_ptr<runtime::ProjectSession> session;
    std::unique_ptr<Workspace> workspace;
    std::vector<std::string> calls;
    std::vector<domain::MidiMappedParameter> learnt;
};

} // namespace nolk::desktop::test
