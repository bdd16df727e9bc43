// Preparation through the host with the real application as the probe worker: the probe cache,
// slots and their reuse, the clamps, instruments, release, state capture, the load status, and
// the refusals that keep a plug-in out of the application.
#include "desktop/pluginhost/ExternalPluginDescriptionRules.h"
#include "desktop/pluginhost/OutOfProcessPluginProbe.h"
#include "tests/desktop/PluginHostTestFixture.h"
#include "tests/desktop/TestPluginBundles.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/TestProcesses.h"

#include <atomic>
#include <thread>

#include <unistd.h>

namespace nolk::test
{
namespace
{
using desktop::ExternalPluginLoadResult;

const ExternalPluginLoadResult ready { true, "PLUGIN READY" };

// Every preparation here ends in a real child process unless a cached result or a live instance
// answers it. Tests count those children by their log lines, so they clear the log before the step
// they measure; without that, earlier probes would be counted again.
class ExternalPluginPreparationTest : public PluginHostTest
{
protected:
    // Both plug-ins must be in the known list before a test prepares them, because an identifier
    // that is not listed is refused before a child starts. The descriptions are members with
    // initialisers, so they are already filled when this body runs.
    ExternalPluginPreparationTest()
    {
        addKnown(gain);
        addKnown(synth);
        impl().probeWorker.executable = [] { return juce::File(NOLK_STUDIO_EXECUTABLE); };
    }

    // The defaults describe an ordinary stereo insert at bank 0, position 0, with 48 kHz and
    // blocks of 512, so a test names only what it varies. The call goes to the implementation,
    // where the place, the configuration and the instrument flag can all be set by hand.
    ExternalPluginLoadResult prepare(const std::string& effectId, const domain::ExternalPluginInsertState& state,
                                     int bank = 0, int position = 0, double rate = 48000.0, int block = 512,
                                     int outputs = 2, bool instrument = false)
    {
        return impl().prepareExternalPluginInsert(bank, position, effectId, state, rate, 1, block, outputs,
                                                  instrument);
    }

    // A known copy of Test Gain with its own behaviour, and its state.
    domain::ExternalPluginInsertState knownVariant(const juce::String& variant)
    {
        // List entry and returned state come from the same description, so their identifiers
        // agree. A state whose identifier is not in the list would be refused as not found, and
        // the variant's own behaviour would not be reached.
        const auto description = readDescription(variantBundle(variant));
        addKnown(description);
        return desktop::stateFromDescription(description);
    }

    // Counts children started since the log was last cleared, whatever became of them: one that
    // timed out counts like one that succeeded. Zero means that the preparation was answered or
    // refused without a child.
    std::size_t probesStarted() const
    {
        return log.linesStartingWith("Nolk Studio VST runtime: probe worker start ").size();
    }
    // Matching is by prefix, so a caller gives the event and as many leading fields as matter, and
    // the fields after them may hold anything.
    std::size_t linesStarting(const juce::String& event) const
    {
        return log.linesStartingWith("Nolk Studio VST runtime: " + event).size();
    }

    // The pointer stays with the slot and not with the plug-in in it. After a release the same
    // slot can be taken by another effect id, so look it up again instead of keeping it across a
    // release. An id without a slot gives null.
    desktop::ExternalPluginSlot* slotOf(const std::string& effectId)
    {
        for (auto& slot : impl().slots)
            if (slot.effectId == effectId)
                return &slot;
        return nullptr;
    }

    // The distance from the start of the slot array is the index, so the third slot gives 2. An
    // effect id without a slot gives -1, which no real slot can have.
    int slotIndexOf(const std::string& effectId)
    {
        const auto* slot = slotOf(effectId);
        return slot == nullptr ? -1 : static_cast<int>(slot - impl().slots.data());
    }

    // Copies the keys out, so that a test can look at them without depending on what the cache
    // stores beside them.
    std::vector<std::string> probeKeys()
    {
        std::vector<std::string> keys;
        for (const auto& [key, result] : impl().probeCache)
            keys.push_back(key);
        return keys;
    }

    // The name ends in the effective user id, so the path has to be built at run time and differs
    // between the accounts that run the tests.
    juce::File privateTemporaryFolder() const
    {
        return folder.file("tmp/nolk-" + juce::String(static_cast<juce::int64>(::geteuid())));
    }

    // Members are initialised in the order they are declared, so the two descriptions must stay
    // above the two states that are made from them.
    const juce::PluginDescription gain = readDescription(juce::File(NOLK_TEST_GAIN_VST3));
    const juce::PluginDescription synth = readDescription(juce::File(NOLK_TEST_SYNTH_VST3));
    const domain::ExternalPluginInsertState gainState = desktop::stateFromDescription(gain);
    const domain::ExternalPluginInsertState synthState = desktop::stateFromDescription(synth);
};

// One effect id is prepared four times. The first call probes and creates, the second only adds a
// place in the table, the third only stores a new state, and the fourth replaces the instance
// because the plug-in itself is another one.
TEST_F(ExternalPluginPreparationTest, AProbedPluginIsReadyPublishedAndNeverProbedTwiceForTheSameKey)
{
    ASSERT_EQ(prepare("fx-1", gainState, 0, 5), ready);
    EXPECT_EQ(probesStarted(), 1u);
    EXPECT_EQ(linesStarting("probe worker done plugin=Test Gain debugger=0"), 1u);
    auto* slot = slotOf("fx-1");
    ASSERT_EQ(slot, &impl().slots[0]);
    EXPECT_EQ(impl().realtimeSlots.find(0, 5), slot);
    EXPECT_TRUE(slot->prepared);
    // The slot owns the plug-in through its instance member, while the atomic pointer is what
    // publishes it to the audio side. Both must name the same object once a preparation succeeds.
    EXPECT_EQ(slot->realtimeProcessor.load(), slot->instance.get());
    EXPECT_NE(slot->effectIdHash.load(), 0u);
    EXPECT_EQ(slot->processBuffer.getNumChannels(), 2);
    EXPECT_EQ(slot->processBuffer.getNumSamples(), 512);
    EXPECT_EQ(host.loadStatusForEffectId("fx-1"), ready);
    // Kept only to compare addresses: an equal pointer after the next two preparations shows that
    // the live plug-in was not created again. It must not be dereferenced once the instance has
    // been replaced.
    auto* const firstInstance = slot->instance.get();

    log.clear();
    EXPECT_EQ(prepare("fx-1", gainState, 1, 7), ready);
    EXPECT_EQ(probesStarted(), 0u);
    EXPECT_EQ(linesStarting("prepare begin"), 0u);
    EXPECT_EQ(linesStarting("create begin"), 0u);
    // Table entries point at slots, so one loaded plug-in can be published at a second place
    // without a second instance.
    EXPECT_EQ(impl().realtimeSlots.find(1, 7), slot);
    EXPECT_EQ(slot->instance.get(), firstInstance);

    // A new saved state is only remembered: the live instance keeps its own, and nothing is
    // probed for it.
    log.clear();
    auto changedState = gainState;
    changedState.stateBase64 = "AAAAPg==";
    EXPECT_EQ(prepare("fx-1", changedState, 0, 5), ready);
    EXPECT_EQ(probesStarted(), 0u);
    EXPECT_EQ(slot->instance.get(), firstInstance);
    EXPECT_EQ(slot->state.stateBase64, "AAAAPg==");
    EXPECT_EQ(slot->instance->getParameters()[0]->getValue(), 0.5f);

    // A new plug-in under the same effect id replaces the instance in the same slot.
    log.clear();
    const auto other = knownVariant("No Editor");
    EXPECT_EQ(prepare("fx-1", other, 0, 5), ready);
    // The slot's address is unchanged although its plug-in is new, so what refers to the slot
    // stays valid across the replacement, while a pointer to the old instance does not.
    EXPECT_EQ(slotOf("fx-1"), slot);
    EXPECT_EQ(slot->state.identifier, other.identifier);
    EXPECT_EQ(linesStarting("create begin effect=fx-1 plugin=Test Gain No Editor"), 1u);
    EXPECT_EQ(slot->instance->getName(), "Test Gain No Editor");
}

// Effect ids fx-0 to fx-31 fill the 32 slots in order, so fx-4 sits in slot 4. One more id is
// refused until a release makes room, and then takes the lowest free slot, here 3 rather than 10.
TEST_F(ExternalPluginPreparationTest, The33rdEffectIdWaitsForASlotThatRetentionFrees)
{
    std::vector<std::string> ids;
    for (int n = 0; n < 32; ++n)
    {
        ids.push_back("fx-" + std::to_string(n));
        ASSERT_EQ(prepare(ids.back(), gainState, 0, n), ready) << n;
    }
    // All 32 preparations share plug-in, state, rate, block and layout, so the first probe's
    // cached result serves the other 31.
    EXPECT_EQ(probesStarted(), 1u) << "one key for all of them";

    const ExternalPluginLoadResult noSlot { false, "NO FREE EXTERNAL PLUGIN SLOT" };
    EXPECT_EQ(prepare("fx-late", gainState), noSlot);
    EXPECT_EQ(host.loadStatusForEffectId("fx-late"), noSlot);
    EXPECT_EQ(linesStarting("prepare skipped no-slot effect=fx-late plugin=Test Gain"), 1u);

    auto kept = ids;
    // The higher index is erased first. Erasing index 3 first would move fx-10 down to index 9,
    // and the second erase would then remove fx-11.
    kept.erase(kept.begin() + 10);
    kept.erase(kept.begin() + 3);
    // The list names what stays: an effect id missing from it loses its instance, its slot and its
    // places in the table, while fx-4 keeps all three.
    host.retainExternalPluginInserts(kept);
    EXPECT_EQ(impl().realtimeSlots.find(0, 3), nullptr);
    EXPECT_EQ(impl().realtimeSlots.find(0, 10), nullptr);
    EXPECT_EQ(impl().realtimeSlots.find(0, 4), &impl().slots[4]);
    EXPECT_TRUE(impl().slots[10].isFree());
    EXPECT_EQ(impl().slots[10].instance, nullptr);

    EXPECT_EQ(prepare("fx-late", gainState), ready);
    EXPECT_EQ(slotIndexOf("fx-late"), 3);

    // An empty list keeps nothing, so this is the way to release every hosted plug-in at once.
    host.retainExternalPluginInserts({});
    for (const auto& slot : impl().slots)
    {
        EXPECT_TRUE(slot.isFree());
        EXPECT_EQ(slot.instance, nullptr);
    }
    for (int position = 0; position < 32; ++position)
        EXPECT_EQ(impl().realtimeSlots.find(0, position), nullptr);
}

// The clamped values are read from the cache key, which holds the configuration the child was
// asked for. Zero rate, block and outputs become 1, twelve outputs become 8, an insert gets as
// many inputs as outputs, and an instrument gets none.
TEST_F(ExternalPluginPreparationTest, TheConfigurationIsClampedBeforeItIsProbed)
{
    struct Case
    {
        const char* name;
        double rate;
        int block;
        int outputs;
        bool instrument;
        std::string keyPart;
    };
    const Case cases[] = {
        { "nothing at all", 0.0, 0, 0, false, "|probe-v3|rate=1.0|block=1|inputs=1|outputs=1|instrument=0|" },
        { "12 outputs", 48000.0, 512, 12, false, "|probe-v3|rate=48000.0|block=512|inputs=8|outputs=8|instrument=0|" },
        { "an instrument", 44100.0, 256, 2, true, "|probe-v3|rate=44100.0|block=256|inputs=0|outputs=2|instrument=1|" },
    };
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.name);
        // With the cache emptied for each case, the single key found afterwards must be this
        // case's own. The outcome of the preparation is ignored on purpose: a configuration the
        // plug-in rejects still leaves its key, and only the key matters here.
        impl().probeCache.clear();
        prepare("fx-clamped", testCase.instrument ? synthState : gainState, 0, 0, testCase.rate, testCase.block,
                testCase.outputs, testCase.instrument);
        const auto keys = probeKeys();
        ASSERT_EQ(keys.size(), 1u);
        EXPECT_NE(keys[0].find(testCase.keyPart), std::string::npos) << keys[0];
        const auto& state = testCase.instrument ? synthState : gainState;
        // Searching backwards from position 0 can match only at the very start, so the result 0
        // means that the key begins with these fields and anything else is a mismatch.
        EXPECT_EQ(keys[0].rfind(state.formatName + "|" + state.identifier + "|" + state.fileOrIdentifier + "|"
                                    + state.version + "|probe-v3", 0),
                  0u)
            << keys[0];
        EXPECT_NE(keys[0].find("|state=0:"), std::string::npos) << keys[0];
    }
}

// Bank 0 and position 3 are passed but must have no effect. An instrument is rendered by its
// effect id, and an entry in the insert table would let an insert call reach it.
TEST_F(ExternalPluginPreparationTest, AnInstrumentIsPreparedWithoutInputsAndNeverEntersTheInsertTable)
{
    EXPECT_EQ(prepare("pad-instrument:a", synthState, 0, 3, 48000.0, 512, 2, true), ready);
    auto* slot = slotOf("pad-instrument:a");
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->preparedInputChannels, 0);
    EXPECT_EQ(slot->instrumentBuffer.getNumChannels(), 2);
    EXPECT_EQ(slot->instrumentBuffer.getNumSamples(), 512);
    EXPECT_EQ(slot->realtimeProcessor.load(), slot->instance.get());
    for (int bank = 0; bank < 3; ++bank)
        for (int position = 0; position < 32; ++position)
            EXPECT_EQ(impl().realtimeSlots.find(bank, position), nullptr);
}

// Priming takes neither a rate nor a block size, so the first preparation sets up what it must
// reuse: 44.1 kHz, blocks of 256 and two outputs. With the same plug-in and state the cache key is
// the same too, and no child is needed.
TEST_F(ExternalPluginPreparationTest, PrimingUsesTheLastConfigurationWithoutAPlaceInTheTable)
{
    ASSERT_EQ(prepare("fx-1", gainState, 0, 0, 44100.0, 256, 2), ready);
    log.clear();
    EXPECT_EQ(host.primeExternalPluginInsert("fx-primed", gainState), ready);
    const auto* slot = slotOf("fx-primed");
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->preparedSampleRate, 44100.0);
    EXPECT_EQ(slot->preparedBlockSize, 256);
    EXPECT_EQ(impl().realtimeSlots.find(0, 1), nullptr);
    EXPECT_EQ(linesStarting("prime done effect=fx-primed loaded=1 message=PLUGIN READY"), 1u);
    EXPECT_EQ(probesStarted(), 0u);
}

// Status and instance live apart: asking about an unknown id records nothing, and releasing an
// instance leaves its last status in place. A recorded "ready" therefore does not prove that the
// plug-in is still loaded.
TEST_F(ExternalPluginPreparationTest, LoadStatusAndCaptureOfEffectIdsWithoutAnInstance)
{
    const ExternalPluginLoadResult notLoaded { false, "PLUGIN NOT LOADED" };
    EXPECT_EQ(host.loadStatusForEffectId("never-seen"), notLoaded);
    EXPECT_FALSE(host.captureStateForEffectId("never-seen").has_value());
    EXPECT_FALSE(host.captureStateForEffectId("").has_value());
    EXPECT_TRUE(impl().loadStatus.empty()) << "a capture of nothing records nothing";

    ASSERT_EQ(prepare("fx-1", gainState), ready);
    host.retainExternalPluginInserts({});
    EXPECT_FALSE(host.captureStateForEffectId("fx-1").has_value());
    EXPECT_EQ(host.loadStatusForEffectId("fx-1"), ready) << "the last outcome stays recorded";

    const ExternalPluginLoadResult invalid { false, "INVALID PLUGIN INSERT" };
    EXPECT_EQ(prepare("fx-2", {}), invalid);
    EXPECT_EQ(host.loadStatusForEffectId("fx-2"), invalid);
    // An empty effect id is refused with the same message as an empty state, but is not entered in
    // the status map, where no insert could claim the entry.
    EXPECT_EQ(prepare("", gainState), invalid);
    EXPECT_EQ(impl().loadStatus.count(""), 0u);
}

TEST_F(ExternalPluginPreparationTest, AStateCapturedAtAQuarterLoadsAtAQuarterUnderANewEffectId)
{
    ASSERT_EQ(prepare("fx-1", gainState), ready);
    // The live parameter starts at 0.5. Moving it to 0.25 makes the two distinguishable, so a copy
    // that reads 0.25 can have got it only from the captured state.
    slotOf("fx-1")->instance->getParameters()[0]->setValueNotifyingHost(0.25f);

    const auto captured = host.captureStateForEffectId("fx-1");
    ASSERT_TRUE(captured.has_value());
    EXPECT_NE(captured->stateBase64, "");
    EXPECT_EQ(captured->identifier, gainState.identifier);

    log.clear();
    ASSERT_EQ(prepare("fx-copy", *captured, 0, 1), ready);
    // The saved state is part of the cache key, so the captured state misses the entry made for
    // the original one. This differs from giving a new state to a loaded effect id, which is
    // stored without a probe.
    EXPECT_EQ(probesStarted(), 1u) << "a new state is probed first";
    EXPECT_EQ(slotOf("fx-copy")->instance->getParameters()[0]->getValue(), 0.25f);
}

TEST_F(ExternalPluginPreparationTest, AFailedCaptureIsRecordedAndReportedOnceOnTheMessageThread)
{
    const auto thrower = knownVariant("Throw On Get State");
    // The variant prepares normally and throws when its state is read, so the failure below
    // belongs to the capture alone.
    ASSERT_EQ(prepare("fx-1", thrower), ready);
    std::vector<std::pair<std::string, ExternalPluginLoadResult>> reports;
    host.setPluginProblemCallback([&](std::string effectId, ExternalPluginLoadResult result) {
        EXPECT_TRUE(juce::MessageManager::getInstance()->isThisTheMessageThread());
        reports.emplace_back(std::move(effectId), std::move(result));
    });

    // The exception is turned into an empty result and a recorded status. The status can be read
    // at once, while the callback waits for the message loop.
    EXPECT_FALSE(host.captureStateForEffectId("fx-1").has_value());
    const ExternalPluginLoadResult failure { false,
                                             "PLUGIN STATE CAPTURE FAILED: Test plug-in failed in getStateInformation" };
    EXPECT_EQ(host.loadStatusForEffectId("fx-1"), failure);
    EXPECT_TRUE(reports.empty()) << "reported later, never inside the call";
    EXPECT_EQ(linesStarting("getStateInformation exception effect=fx-1 plugin=Test Gain Throw On Get State message="
                            "Test plug-in failed in getStateInformation"),
              1u);

    // Running the queued messages delivers the report. The count must be exactly one afterwards:
    // none would mean a lost report, two a repeated one.
    ASSERT_TRUE(dispatchPendingMessages());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].first, "fx-1");
    EXPECT_EQ(reports[0].second, failure);
}

// The state still names Test Gain's real file and only its identifier is foreign, so the refusal
// must rest on the identifier. No slot is claimed either.
TEST_F(ExternalPluginPreparationTest, AnUnknownIdentifierNeverReachesAChildWhateverFileItNames)
{
    auto stranger = gainState;
    stranger.identifier = "VST3-Not Scanned-1-2";
    stranger.name = "Not Scanned";
    EXPECT_EQ(prepare("fx-1", stranger), (ExternalPluginLoadResult { false, "PLUGIN DESCRIPTION NOT FOUND" }));
    EXPECT_EQ(host.loadStatusForEffectId("fx-1"),
              (ExternalPluginLoadResult { false, "PLUGIN DESCRIPTION NOT FOUND" }));
    EXPECT_EQ(probesStarted(), 0u);
    EXPECT_EQ(slotOf("fx-1"), nullptr);
    EXPECT_TRUE(privateTemporaryFolder().findChildFiles(juce::File::findFilesAndDirectories, true).isEmpty());

    // A known identifier with another file probes the scanned file, not the state's.
    auto moved = gainState;
    // The file in a state is not what gets opened. If it were, this variant would be loaded in the
    // child and the preparation would not end ready.
    moved.fileOrIdentifier = variantBundle("Crash On Load").getFullPathName().toStdString();
    EXPECT_EQ(prepare("fx-2", moved), ready);
    // The space at the end closes the file field, so a longer path that merely begins with Test
    // Gain's would not be counted.
    EXPECT_EQ(linesStarting("probe worker start plugin=Test Gain file=" + juce::String(NOLK_TEST_GAIN_VST3) + " "),
              1u);
}

TEST_F(ExternalPluginPreparationTest, APluginThatHangsIsTriedOnceAndThenQuarantined)
{
    const auto hanger = knownVariant("Hang On Prepare");
    // Time for the probe worker moves only when it sleeps: a sleep of 50 adds 50 ms to this clock
    // but takes about one real millisecond. The whole timeout passes quickly, while the child
    // still gets some real time to run.
    double clockMs = 0.0;
    impl().probeWorker.nowMs = [&clockMs] { return clockMs; };
    impl().probeWorker.sleep = [&clockMs](int milliseconds) {
        clockMs += milliseconds;
        juce::Thread::sleep(1);
    };

    EXPECT_EQ(prepare("fx-1", hanger), (ExternalPluginLoadResult { false, "PLUGIN PROBE TIMED OUT" }));
    EXPECT_EQ(probesStarted(), 1u);
    const auto hangerFile = variantBundle("Hang On Prepare").getFullPathName();
    EXPECT_EQ(host.scanQuarantineKeys(), juce::StringArray("VST3\t" + hangerFile));
    EXPECT_TRUE(host.scanLogFile().loadFileAsString().contains(
        "worker quarantined format=VST3 plugin=" + hangerFile + " reason=probe timeout"));

    const ExternalPluginLoadResult quarantined { false, "PLUGIN QUARANTINED" };
    // Since the clock advances only inside the worker's sleep, an unchanged value after ten more
    // preparations shows that none of them waited.
    const auto clockAfterFirst = clockMs;
    for (int publication = 0; publication < 10; ++publication)
        EXPECT_EQ(prepare("fx-1", hanger), quarantined);
    EXPECT_EQ(probesStarted(), 1u);
    EXPECT_EQ(clockMs, clockAfterFirst) << "no child waited for";

    // A second host on the same properties refuses the plug-in as well, so the quarantine outlives
    // the host that recorded it. The second host needs the plug-in in its own known list first, or
    // it would answer "not found" instead.
    desktop::DesktopExternalPluginHost second { properties, theme };
    auto& secondImpl = desktop::DesktopExternalPluginHostTestAccess::impl(second);
    secondImpl.knownPlugins.addType(readDescription(variantBundle("Hang On Prepare")));
    EXPECT_EQ(secondImpl.prepareExternalPluginInsert(0, 0, "fx-1", hanger, 48000.0, 1, 512, 2, false), quarantined);
    EXPECT_EQ(probesStarted(), 1u);
}

TEST_F(ExternalPluginPreparationTest, AUsersRescanTriesAProbeQuarantinedPluginAgainAndKeepsAScanCrashOut)
{
    const auto hanger = knownVariant("Hang On Prepare");
    const auto hangerFile = variantBundle("Hang On Prepare").getFullPathName();
    double clockMs = 0.0;
    impl().probeWorker.nowMs = [&clockMs] { return clockMs; };
    impl().probeWorker.sleep = [&clockMs](int milliseconds) {
        clockMs += milliseconds;
        juce::Thread::sleep(1);
    };
    const ExternalPluginLoadResult timedOut { false, "PLUGIN PROBE TIMED OUT" };
    ASSERT_EQ(prepare("fx-1", hanger), timedOut);
    // This entry is made by hand with the scan as its cause, so that one rescan can be seen to
    // treat the two causes differently: the probe entry is lifted and the scan entry stays.
    impl().quarantineScanCandidate("VST3", "/plugins/Crashes On Scan.vst3", "crashed exit 139");
    using Cause = desktop::PluginQuarantineCause;
    using Entry = desktop::PluginQuarantineEntry;
    EXPECT_EQ(host.quarantinedPlugins(),
              (std::vector<Entry> { { "VST3", hangerFile, "probe timeout", Cause::probe },
                                    { "VST3", "/plugins/Crashes On Scan.vst3", "crashed exit 139", Cause::scan } }));

    // The user's rescan, with a worker that finds nothing: the scan empties the known list, so
    // the plug-in is listed again as a rescan over its folder would list it.
    impl().scanWorkerExecutable = juce::File(NOLK_SCAN_WORKER_STAND_IN);
    // The callback shares ownership of the flag. If an assertion ends the test early, a status
    // that arrives later still writes to live memory and not to a local that is gone.
    const auto finished = std::make_shared<bool>(false);
    host.scanKnownPluginsAsync([finished](desktop::ExternalPluginScanStatus status) { *finished = ! status.active; });
    ASSERT_TRUE(dispatchMessagesUntil([&] { return *finished; }, std::chrono::minutes(1)));
    EXPECT_EQ(host.scanQuarantineKeys(), juce::StringArray("VST3\t/plugins/Crashes On Scan.vst3"));
    addKnown(readDescription(variantBundle("Hang On Prepare")));

    EXPECT_EQ(prepare("fx-1", hanger), timedOut) << "probed again, not refused as quarantined";
    // The log was not cleared in between, so this is the first probe plus the one after the
    // rescan.
    EXPECT_EQ(probesStarted(), 2u);
    EXPECT_EQ(host.quarantinedPlugins().size(), 2u) << "and quarantined again";
}

TEST_F(ExternalPluginPreparationTest, AConfigurationTheProbeRejectsIsKeptButNotQuarantined)
{
    // Test Gain is stereo only: four outputs are refused in the child.
    const auto first = prepare("fx-1", gainState, 0, 0, 48000.0, 512, 4);
    // Four outputs also ask for four inputs, hence 4/4 against the plug-in's 2/2. The child
    // answered in good order, and such an answer is cached for its key without quarantining the
    // plug-in.
    EXPECT_EQ(first, (ExternalPluginLoadResult { false, "PLUGIN PROBE FAILED: LAYOUT-MISMATCH expected 4/4 got 2/2" }));
    EXPECT_EQ(prepare("fx-1", gainState, 0, 0, 48000.0, 512, 4), first);
    EXPECT_EQ(probesStarted(), 1u);
    EXPECT_TRUE(host.scanQuarantineKeys().isEmpty());
    EXPECT_EQ(slotOf("fx-1"), nullptr) << "a failed probe claims no slot";
    // Two outputs make a different key, so the cached refusal for four does not stand in the way.
    EXPECT_EQ(prepare("fx-1", gainState), ready) << "the plug-in itself is fine";
}

// A scan holds the known list while each candidate's child runs, up to 30 s for one that hangs.
// Routing changes prepare every hosted insert again meanwhile, on the message thread, while the
// track with the insert plays.
TEST_F(ExternalPluginPreparationTest, ALoadedPluginIsPreparedAgainWhileAScanHangsOnACandidate)
{
    ASSERT_EQ(prepare("fx-1", gainState, 0, 0), ready);

    const auto started = folder.file("candidate started");
    const auto release = folder.file("release candidate");
    const auto plugins = folder.file("plugins");
    ASSERT_TRUE(plugins.createDirectory());
    ASSERT_TRUE(plugins.getChildFile("Hanging.vst3")
                    .replaceWithText("touch " + started.getFullPathName() + "\nwait-for " + release.getFullPathName()
                                     + "\nresult\n<NOLKSTUDIO_PLUGIN_SCAN_RESULT status=\"ok\"/>"));
    host.addCustomScanPath(plugins);
    impl().scanWorkerExecutable = juce::File(NOLK_SCAN_WORKER_STAND_IN);
    const auto scanFinished = std::make_shared<bool>(false);
    host.scanKnownPluginsAsync([scanFinished](desktop::ExternalPluginScanStatus status) { *scanFinished = ! status.active; });
    // The preparations must not begin before this file exists, or they could finish before the
    // scan had reached its candidate and would prove nothing.
    ASSERT_TRUE(waitUntil([&] { return started.exists(); }, std::chrono::minutes(1)));
    // Only so that a preparation that waits for the scan ends at all.
    std::thread releaser([&] {
        // After 40 seconds the file is created in any case. A preparation that waits for the scan
        // then returns, and the check on this file fails instead of the test hanging.
        waitUntil([&] { return release.exists(); }, std::chrono::seconds(40));
        release.create();
    });

    // The audio thread plays the insert wherever the table has it.
    std::atomic<bool> playing { true };
    std::atomic<int> blocksAtNewPlace { 0 };
    std::thread audio([&] {
        // The buffer holds 256 samples so that it fits both block sizes used here, 512 and then
        // 256. A longer one would be refused and take the plug-in off the audio path.
        juce::AudioBuffer<float> buffer(2, 256);
        while (playing)
        {
            buffer.clear();
            impl().processExternalPluginInsert(0, 0, "fx-1", buffer);
            if (impl().processExternalPluginInsert(1, 4, "fx-1", buffer))
                ++blocksAtNewPlace;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });

    // A routing change (new place in the table), then a new block size.
    log.clear();
    const auto before = juce::Time::getMillisecondCounterHiRes();
    EXPECT_EQ(prepare("fx-1", gainState, 1, 4), ready);
    // The duration is only recorded with the test result. A limit on it would depend on the
    // machine, so the check that follows uses the release file instead.
    RecordProperty("routingChangeMs", static_cast<int>(juce::Time::getMillisecondCounterHiRes() - before));
    EXPECT_EQ(prepare("fx-1", gainState, 1, 4, 48000.0, 256), ready);
    EXPECT_FALSE(release.exists()) << "the preparations waited for the hanging candidate";
    EXPECT_TRUE(waitUntil([&] { return blocksAtNewPlace > 0; }, std::chrono::seconds(10)));
    // The loop has to end before the join, and the thread must be joined before the locals it
    // captured by reference go away.
    playing = false;
    audio.join();
    EXPECT_TRUE(impl().scanRunning.load());
    EXPECT_EQ(probesStarted(), 0u);
    EXPECT_EQ(linesStarting("create begin"), 0u);
    EXPECT_EQ(impl().realtimeSlots.find(1, 4), slotOf("fx-1"));

    // Creating the file ends both waits, the candidate's and the helper thread's, so the join
    // returns promptly. The scan is then followed to its end, so that it does not run on past the
    // test.
    release.create();
    releaser.join();
    EXPECT_TRUE(dispatchMessagesUntil([&] { return *scanFinished; }, std::chrono::minutes(1)));
}

// A new block size (the device's buffer changed) reaches every hosted insert on the message
// thread: a loaded instance takes it without a child process; one created anew is probed first.
TEST_F(ExternalPluginPreparationTest, ALoadedPluginTakesANewConfigurationWithoutAnotherProbe)
{
    ASSERT_EQ(prepare("fx-1", gainState, 0, 0, 48000.0, 512), ready);
    ASSERT_EQ(probesStarted(), 1u);
    auto* const slot = slotOf("fx-1");
    auto* const instance = slot->instance.get();

    log.clear();
    // First the block size changes, then the rate. Each change prepares the live instance again,
    // which gives two "prepare begin" lines, one unchanged address and no child.
    EXPECT_EQ(prepare("fx-1", gainState, 0, 0, 48000.0, 256), ready);
    EXPECT_EQ(prepare("fx-1", gainState, 0, 0, 44100.0, 256), ready);
    EXPECT_EQ(probesStarted(), 0u);
    EXPECT_EQ(linesStarting("prepare begin"), 2u);
    EXPECT_EQ(slot->instance.get(), instance);
    EXPECT_EQ(slot->preparedBlockSize, 256);
    EXPECT_EQ(slot->preparedSampleRate, 44100.0);
    EXPECT_EQ(slot->processBuffer.getNumSamples(), 256);
    EXPECT_EQ(impl().realtimeSlots.find(0, 0), slot);

    // A new channel layout is probed: the child refuses four outputs of a stereo plug-in.
    const auto refused = prepare("fx-1", gainState, 0, 0, 44100.0, 256, 4);
    EXPECT_EQ(refused, (ExternalPluginLoadResult { false, "PLUGIN PROBE FAILED: LAYOUT-MISMATCH expected 4/4 got 2/2" }));
    EXPECT_EQ(probesStarted(), 1u);

    // Released and loaded again, it is probed before it is created.
    host.retainExternalPluginInserts({});
    log.clear();
    // With the instance gone, the rule for loaded plug-ins no longer applies. A block of 128 has
    // not been used before, so no cached result answers and a child has to run.
    EXPECT_EQ(prepare("fx-1", gainState, 0, 0, 48000.0, 128), ready);
    EXPECT_EQ(probesStarted(), 1u);
}

TEST_F(ExternalPluginPreparationTest, UnderADebuggerAProbedPluginIsNotLoaded)
{
    // Replacing the check makes the test independent of how it is run. The probe itself still
    // succeeds, as the message says, and only loading into the application is refused, before a
    // slot is taken.
    impl().debuggerAttached = [] { return true; };
    const ExternalPluginLoadResult refused {
        false, "PLUGIN PROBE OK, BUT DEBUGGER IS ATTACHED. RUN NOLK STUDIO WITHOUT A DEBUGGER TO LOAD THIS PLUGIN."
    };
    EXPECT_EQ(prepare("fx-1", gainState), refused);
    EXPECT_EQ(host.loadStatusForEffectId("fx-1"), refused);
    EXPECT_EQ(slotOf("fx-1"), nullptr);
}

} // namespace
} // namespace nolk::test
