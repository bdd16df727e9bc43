// Files handed to drags out of the window: named after what was dragged, kept five minutes in a
// folder only the user can enter, never written or deleted through a link.
#include "desktop/controller/DesktopDragFileLeases.h"
#include "desktop/controller/DesktopExternalAudioDrag.h"

#include "tests/support/CapturingLogger.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
using nolk::desktop::DesktopDragFileLeases;
using nolk::desktop::DesktopExternalAudioDrag;

// Each test gets a fresh temporary folder, with renders and leases kept in separate places so that
// a move between them can be seen. Times are passed to the leases as plain numbers, which lets
// five minutes go by without waiting.
class DesktopDragFileLeasesTest : public ::testing::Test
{
protected:
    // A rendered file, as a render leaves it in the private folder.
    juce::File rendered(const juce::String& name)
    {
        // The content is only a stub, since these tests are about where a file goes and when it is
        // deleted. Writing the same name again is fine once the earlier file has been moved away.
        auto file = folder.file("renders").getChildFile(name);
        file.getParentDirectory().createDirectory();
        file.replaceWithText("RIFF");
        return file;
    }

    // Uses lstat, which reports on a link itself and not on its target. The mask keeps the
    // permission bits with setuid, setgid and sticky and drops the file type, so a match with 0700
    // rules out those extra bits too. A failed call gives -1, which no real mode can equal.
    static int modeOf(const juce::File& file)
    {
        // The word struct is needed here, because the function of the same name would otherwise
        // hide the type.
        struct stat info {};
        return ::lstat(file.getFullPathName().toRawUTF8(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
    }

    nolk::test::TemporaryFolder folder;
    // Must stay below folder, which its initialiser uses: members are set up in the order they are
    // declared.
    juce::File privateFolder = folder.file("private");
};

TEST_F(DesktopDragFileLeasesTest, FilesLiveFiveMinutesInAPrivateFolder)
{
    // Declared outside the block so that the paths can still be checked after the leases are
    // destroyed.
    std::vector<juce::File> handedOut;
    {
        DesktopDragFileLeases leases(privateFolder);
        const auto first = leases.retain(rendered("a.wav"), "KICK LOOP", 0.0);
        EXPECT_EQ(first.getFileName(), "KICK LOOP.wav");
        EXPECT_EQ(first.getParentDirectory(), privateFolder.getChildFile("Nolk Studio Drag Exports"));
        EXPECT_EQ(modeOf(privateFolder), 0700);
        EXPECT_EQ(modeOf(first.getParentDirectory()), 0700);
        EXPECT_FALSE(folder.file("renders").getChildFile("a.wav").exists()) << "moved, not copied";

        const auto second = leases.retain(rendered("b.wav"), "KICK LOOP", 60000.0);
        EXPECT_EQ(second.getFileName(), "KICK LOOP (2).wav") << "a free name, never the file still leased";
        // The label tries to climb out of the folder with path parts; the result must still lie
        // beside the first file.
        const auto third = leases.retain(rendered("c.wav"), "../../etc/passwd", 60000.0);
        EXPECT_EQ(third.getParentDirectory(), first.getParentDirectory());

        // Clean-ups every 5000 ms: the first file goes at the first one past 300000 ms.
        leases.cleanup(295000.0, false);
        EXPECT_TRUE(first.existsAsFile());
        leases.cleanup(359999.0, false);
        EXPECT_TRUE(second.existsAsFile()) << "299999 ms old";
        // The second and third files were leased at 60000 ms, so they are exactly 300000 ms old
        // here: the limit itself already counts as expired, while 299999 a moment ago did not.
        leases.cleanup(360000.0, false);
        EXPECT_FALSE(first.exists()) << "360000 ms old";
        EXPECT_FALSE(second.exists()) << "300000 ms old";
        ASSERT_EQ(leases.leases().size(), 0u);
        // Neither a lease nor a file holds the plain name any more, so it is given out without a
        // number.
        const auto fourth = leases.retain(rendered("d.wav"), "KICK LOOP", 360000.0);
        EXPECT_EQ(fourth.getFileName(), "KICK LOOP.wav") << "the name is free again";
        // The fourth lease has an age of zero, so only the destructor of its owner can remove that
        // file.
        handedOut = { third, fourth };
    }
    for (const auto& file : handedOut)
        EXPECT_FALSE(file.exists()) << "every lease ends with its owner";
}

// In both halves something is already waiting under the name of the drag folder: first a link to
// another place, then a real folder owned by another user. Each time the lease must fall back to
// the render where it lies.
TEST_F(DesktopDragFileLeasesTest, APlantedLinkOrAForeignFolderIsNotUsed)
{
    auto elsewhere = folder.file("elsewhere");
    ASSERT_TRUE(elsewhere.createDirectory());
    // The private folder is made with the right mode, so the planted link is the only thing wrong
    // with the setup.
    ASSERT_TRUE(privateFolder.createDirectory());
    ::chmod(privateFolder.getFullPathName().toRawUTF8(), 0700);
    const auto dragFolder = privateFolder.getChildFile("Nolk Studio Drag Exports");
    ASSERT_EQ(::symlink(elsewhere.getFullPathName().toRawUTF8(), dragFolder.getFullPathName().toRawUTF8()), 0);

    {
        // The block ends this owner before the link is replaced, so the second half starts with no
        // leases left over.
        DesktopDragFileLeases linked(privateFolder);
        const auto render = rendered("a.wav");
        EXPECT_EQ(linked.retain(render, "A", 0.0), render) << "the drag goes on with the render itself";
        EXPECT_EQ(elsewhere.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0) << "nothing written through it";
        // Falling back does not skip the lease. Without one, the render would stay in its folder
        // after the drag with nobody to delete it.
        ASSERT_EQ(linked.leases().size(), 1u);
        linked.cleanup(300000.0, false);
        EXPECT_FALSE(render.exists()) << "leased and deleted like a named file";
    }

    // Deletes the link and not the folder it points to, which makes room for a real folder of the
    // same name.
    ASSERT_TRUE(dragFolder.deleteFile());
    ASSERT_TRUE(dragFolder.createDirectory());
    // Giving a folder away normally needs a privileged user, so elsewhere the test is skipped from
    // here on; the link half has already been checked by then.
    if (::chown(dragFolder.getFullPathName().toRawUTF8(), 65534, 65534) != 0)
        GTEST_SKIP() << "this user cannot give a folder away";
    DesktopDragFileLeases foreign(privateFolder);
    const auto render = rendered("b.wav");
    EXPECT_EQ(foreign.retain(render, "B", 0.0), render);
    // A user able to give the folder away could normally also write into it, so its being empty
    // comes from a check of the owner and not from a refused write.
    EXPECT_EQ(dragFolder.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0);
}

// The path is swapped after the lease was granted, so checks made at that time cannot help: the
// deletion itself must act on the link and leave its target alone.
TEST_F(DesktopDragFileLeasesTest, ALeaseSwappedForALinkRemovesOnlyTheLink)
{
    const auto precious = folder.file("precious.wav");
    ASSERT_TRUE(precious.replaceWithText("keep"));
    DesktopDragFileLeases leases(privateFolder);
    const auto file = leases.retain(rendered("a.wav"), "A", 0.0);
    ASSERT_TRUE(file.deleteFile());
    ASSERT_EQ(::symlink(precious.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()), 0);

    // The lease has an age of zero, so it is the true flag that ends it and not the time.
    leases.cleanup(0.0, true);
    // exists() follows a link to its target, so the link itself is asked about first.
    EXPECT_FALSE(file.isSymbolicLink());
    EXPECT_FALSE(file.exists());
    EXPECT_EQ(precious.loadFileAsString(), "keep");
}

TEST_F(DesktopDragFileLeasesTest, FileNamesKeepOnlyReadableCharactersOfTheLabel)
{
    // A wav ending goes in either case, outer spaces are trimmed, and unwanted characters are
    // removed without a replacement. If nothing is left, a fixed name is used. The last row fixes
    // the order: the accented letter is dropped before the cut to 80, so z becomes character 80;
    // cutting first would have lost it.
    const std::vector<std::pair<std::string, std::string>> cases {
        { "Kick Loop.WAV", "Kick Loop" },
        { "  Vox (take 2)_final-mix.wav  ", "Vox (take 2)_final-mix" },
        { "a/b\\c:d*e?f\"g<h>i|j", "abcdefghij" },
        { "\xc3\xa9\xc3\xa9/\\:*", "Nolk Studio Drag" },
        { "", "Nolk Studio Drag" },
        { std::string(81, 'x'), std::string(80, 'x') },
        { std::string(79, 'y') + "\xc3\xa9z", std::string(79, 'y') + "z" },
    };
    // The labels hold UTF-8 bytes, which juce::String has to be told, as its plain constructor
    // expects ASCII.
    for (const auto& [label, stem] : cases)
        EXPECT_EQ(DesktopDragFileLeases::externalAudioDragFileStem(juce::String::fromUTF8(label.c_str())),
                  juce::String(stem))
            << label;
}

// --- Which drags leave the window as files ---------------------------------------------------

juce::var description(const juce::String& type, std::initializer_list<std::pair<const char*, juce::var>> fields)
{
    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty("type", type);
    for (const auto& [name, value] : fields)
        object->setProperty(name, value);
    // The var takes over the object by counting references, so copies of a description share one
    // object.
    return juce::var(object.release());
}

// Ten descriptions go through one drag object whose renderers only note how they were called. This
// shows both which drags yield a file and which are turned down before anything is rendered.
TEST_F(DesktopDragFileLeasesTest, OnlyTimelineAudioAndPadRendersBecomeFiles)
{
    DesktopDragFileLeases leases(privateFolder);
    std::vector<juce::String> renders;
    nolk::test::CapturingLogger log;
    // Writes a new stub for each call. The same name can serve again because the lease has moved
    // the earlier file away by then.
    const auto succeed = [this](const juce::String& name) {
        nolk::runtime::TimelineAudioClipRenderResult result;
        result.ok = true;
        result.file = rendered(name + ".render");
        result.displayName = name;
        return result;
    };
    DesktopExternalAudioDrag drag({ [&](std::uint64_t id) {
                                       renders.push_back("clip " + juce::String(static_cast<juce::int64>(id)));
                                       return succeed("CLIP");
                                   },
                                    [&](const nolk::runtime::TimelineBounceRenderRequest& request) {
                                        // Notes the range and the number of audio clips, so that
                                        // ids dropped from the request show up as a smaller count.
                                        renders.push_back("bounce " + juce::String(request.startTick) + " "
                                                          + juce::String(request.endTick) + " "
                                                          + juce::String(static_cast<int>(request.audioClipIds.size())));
                                        return succeed("BOUNCE");
                                    },
                                    [&](const nolk::domain::PadTrackId& pad) {
                                        renders.push_back("pad " + juce::String(pad.value()));
                                        // Only the message is set and ok keeps its default, which
                                        // has to be treated as a failure whose message reaches the
                                        // log.
                                        nolk::runtime::TimelineAudioClipRenderResult failed;
                                        failed.message = "the pad is empty";
                                        return failed;
                                    } },
                                  leases, [] { return 1000.0; });

    // The render text is empty where no renderer may be reached at all. The pad row has a text but
    // no file: its renderer is asked and fails.
    struct Case
    {
        juce::var description;
        bool file;
        juce::String render;
    };
    // Ids may come as numbers or as text, and those that are not positive are dropped: 0, "7", 0
    // leaves one clip, while a lone 0 leaves none and so nothing to render. A range from 10 to 10
    // has no length and is refused too.
    const std::vector<Case> cases {
        { description("nolkstudio.sequencer.pattern", { { "patternId", 3 } }), false, {} },
        { juce::var("nolkstudio.timeline.audio-clip"), false, {} },
        { description("nolkstudio.timeline.audio-clip", { { "audioClipId", 12 }, { "label", "TONE" } }), true,
          "clip 12" },
        { description("nolkstudio.timeline.audio-clip", { { "audioClipId", "-4" } }), false, {} },
        { description("nolkstudio.timeline.audio-clip", { { "audioClipId", "42" } }), true, "clip 42" },
        { description("nolkstudio.timeline.bounce",
                      { { "startTick", "0" }, { "endTick", "960" }, { "audioClipIds", juce::Array<juce::var> { 0, "7", 0 } } }),
          true, "bounce 0 960 1" },
        { description("nolkstudio.timeline.bounce",
                      { { "startTick", 0 }, { "endTick", 960 }, { "audioClipIds", juce::Array<juce::var> { 0 } } }),
          false, {} },
        { description("nolkstudio.timeline.bounce",
                      { { "startTick", 0 }, { "endTick", 3840 }, { "audioClipIds", juce::Array<juce::var> { 5, 6 } } }),
          true, "bounce 0 3840 2" },
        { description("nolkstudio.timeline.bounce", { { "startTick", 10 }, { "endTick", 10 } }), false, {} },
        { description("nolkstudio.pad.timeline-render", { { "padTrackId", "pad-track-1-7" } }), false,
          "pad pad-track-1-7" },
    };
    for (const auto& c : cases)
    {
        // Cleared for each row, so that the first entry belongs to the row being checked.
        renders.clear();
        const auto path = drag.renderAndRetain(c.description);
        EXPECT_EQ(path.has_value(), c.file) << juce::JSON::toString(c.description);
        EXPECT_EQ(renders.empty() ? juce::String() : renders.front(), c.render) << juce::JSON::toString(c.description);
        if (path)
        {
            EXPECT_TRUE(juce::File(*path).existsAsFile());
        }
    }
    // Two clips and two bounces gave a file, and the six other rows left no lease behind.
    EXPECT_EQ(leases.leases().size(), 4u);
    EXPECT_EQ(leases.leases()[0].createdMs, 1000.0);
    // A failed render starts nothing and says why; what names nothing renderable says so.
    const auto logged = log.linesStartingWith("Nolk Studio external audio drag: ");
    ASSERT_FALSE(logged.empty());
    EXPECT_EQ(logged.back(), "Nolk Studio external audio drag: the pad is empty");
    // The pad row is the last one and has its own message, so every line before it must be the
    // general one, here from the five rows that never reached a renderer.
    EXPECT_EQ(std::count(logged.begin(), logged.end(),
                         "Nolk Studio external audio drag: Dragged audio source is not available."),
              static_cast<long>(logged.size() - 1));

    // Files are named after the clip's render, a bounce after the selection it was dragged from.
    std::vector<juce::String> names;
    // The leases are listed in the order they were made. The first clip carried the label TONE and
    // is still called CLIP, after its render; the bounces had no label and fell back to the
    // render's name.
    for (const auto& lease : leases.leases())
        names.push_back(lease.file.getFileName());
    EXPECT_EQ(names, (std::vector<juce::String> { "CLIP.wav", "CLIP (2).wav", "BOUNCE.wav", "BOUNCE (2).wav" }));
    // Pad clips alone are enough for a bounce, with no audio clip ids at all. Here the label wins
    // over the render's own name BOUNCE.
    const auto labelled = drag.renderAndRetain(description(
        "nolkstudio.timeline.bounce", { { "startTick", 0 }, { "endTick", 960 }, { "padClipIds", juce::Array<juce::var> { 3 } },
                                        { "label", "BOUNCE 2 CLIPS" } }));
    ASSERT_TRUE(labelled.has_value());
    EXPECT_EQ(juce::File(*labelled).getFileName(), "BOUNCE 2 CLIPS.wav");
}

} // namespace
