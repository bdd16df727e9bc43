#pragma once

#include <string>

namespace nolk::testplugin
{

// What a test plug-in does at one moment of its life.
enum class TestPluginFault
{
    none,
    crash,     // the process dies of a segmentation fault
    hang,      // never returns
    throwError // throws std::runtime_error
};

// How this copy of a test plug-in behaves, chosen from its bundle's name when it loads: the
// plain bundle ("Test Gain.vst3") behaves well, a copy named after it with a variant suffix
// ("Test Gain Throw On Set State.vst3") behaves as that variant says.
struct TestPluginBehaviour
{
    std::string name;
    TestPluginFault onConstruct { TestPluginFault::none };
    TestPluginFault onPrepare { TestPluginFault::none };
    TestPluginFault onProcess { TestPluginFault::none };
    // Only for a block that comes out not silent, so a probe (which plays silence) passes.
    TestPluginFault onSoundProcess { TestPluginFault::none };
    // Throws for a block whose MIDI starts this note (the probe plays note 60); -1 for none.
    int throwOnNote { -1 };
    // The block that starts a note (for an effect: the first with sound after silence) comes
    // out with a NaN as its first sample and an infinity as its second.
    bool nonFiniteOnNote { false };
    // Aborts the process when two threads are inside processBlock of one instance at once.
    bool abortOnConcurrentProcess { false };
    TestPluginFault onSetState { TestPluginFault::none };
    TestPluginFault onGetState { TestPluginFault::none }; // only while prepared
    int latencySamples { 0 };
    int processDelayMs { 0 };
    bool hasEditor { true };
    // Which editor creation of this process throws (1 = the first); 0 for none. A host's
    // hasEditor query builds an editor view too, so one window costs two creations.
    int throwOnEditorCreation { 0 };
};

const TestPluginBehaviour& testPluginBehaviour();

// Carries out the fault; `where` names the call in the error's message ("Test plug-in failed in
// setStateInformation").
void act(TestPluginFault fault, const char* where);

} // namespace nolk::testplugin
