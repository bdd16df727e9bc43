/*
 * Works out from the file name of the loaded library how this copy of a test plug-in is to behave,
 * and carries out a fault when asked. The first call of testPluginBehaviour finds the library's
 * name, compares what follows the base name with the variants table, and stores the result. Later
 * calls return that same constant object, so the behaviour cannot change while the library stays
 * loaded. act keeps no state: the caller passes the fault set for the moment it is in.
 */
#include "TestPluginBehaviour.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <dlfcn.h>
#include <stdexcept>
#include <thread>

namespace nolk::testplugin
{
namespace
{

struct Variant
{
    const char* suffix;
    void (*apply)(TestPluginBehaviour&);
};

// The suffixes tests/plugins/CMakeLists.txt gives the renamed copies.
const Variant variants[] = {
    { "Crash On Load", [](TestPluginBehaviour& b) { b.onConstruct = TestPluginFault::crash; } },
    { "Hang On Load", [](TestPluginBehaviour& b) { b.onConstruct = TestPluginFault::hang; } },
    { "Crash On Prepare", [](TestPluginBehaviour& b) { b.onPrepare = TestPluginFault::crash; } },
    { "Hang On Prepare", [](TestPluginBehaviour& b) { b.onPrepare = TestPluginFault::hang; } },
    { "Throw On Process", [](TestPluginBehaviour& b) { b.onProcess = TestPluginFault::throwError; } },
    { "Throw On Set State", [](TestPluginBehaviour& b) { b.onSetState = TestPluginFault::throwError; } },
    { "Throw On Get State", [](TestPluginBehaviour& b) { b.onGetState = TestPluginFault::throwError; } },
    { "Latency 512", [](TestPluginBehaviour& b) { b.latencySamples = 512; } },
    { "Slow Process", [](TestPluginBehaviour& b) { b.processDelayMs = 300; } },
    { "Throw On Sound", [](TestPluginBehaviour& b) { b.onSoundProcess = TestPluginFault::throwError; } },
    { "Throw On Note 69", [](TestPluginBehaviour& b) { b.throwOnNote = 69; } },
    { "Non Finite On Note", [](TestPluginBehaviour& b) { b.nonFiniteOnNote = true; } },
    { "Abort On Concurrent Process",
      [](TestPluginBehaviour& b) {
          b.abortOnConcurrentProcess = true;
          b.processDelayMs = 1;
      } },
    { "No Editor", [](TestPluginBehaviour& b) { b.hasEditor = false; } },
    { "Blank Name", [](TestPluginBehaviour& b) { b.name.clear(); } },
    // Passes a probe (two creations in its child) and the first window of a process, then
    // fails while the second window builds its editor.
    { "Throw On Fourth Editor", [](TestPluginBehaviour& b) { b.throwOnEditorCreation = 4; } },
};

// The name of the bundle this code was loaded from: the host loads
// "<name>.vst3/Contents/<machine>-linux/<name>.so".
std::string bundleName()
{
    Dl_info info {};
    // Passing the address of a function in this library makes dladdr report this library's path,
    // not the host's. A result of 0 means the lookup failed, and the plain base name then selects
    // no variant.
    if (dladdr(reinterpret_cast<void*>(&bundleName), &info) == 0 || info.dli_fname == nullptr)
        return NOLK_TEST_PLUGIN_BASE_NAME;
    std::string file(info.dli_fname);
    if (const auto slash = file.find_last_of('/'); slash != std::string::npos)
        file.erase(0, slash + 1);
    // Cuts from the last dot only: "Test Gain Latency 512.so" becomes "Test Gain Latency 512".
    if (const auto dot = file.find_last_of('.'); dot != std::string::npos)
        file.erase(dot);
    return file;
}

TestPluginBehaviour behaviourFromBundleName()
{
    TestPluginBehaviour behaviour;
    behaviour.name = bundleName();
    // The trailing space belongs to the prefix, so the plain base name does not match and keeps
    // the defaults.
    const std::string prefix = std::string(NOLK_TEST_PLUGIN_BASE_NAME) + " ";
    if (behaviour.name.rfind(prefix, 0) == 0)
    {
        // This has to be a copy, since a variant may clear behaviour.name while the loop is still
        // comparing. A suffix that equals no row exactly, case included, leaves the defaults.
        const auto suffix = behaviour.name.substr(prefix.size());
        for (const auto& variant : variants)
            if (suffix == variant.suffix)
                variant.apply(behaviour);
    }
    return behaviour;
}

} // namespace

const TestPluginBehaviour& testPluginBehaviour()
{
    static const TestPluginBehaviour behaviour = behaviourFromBundleName();
    return behaviour;
}

void act(TestPluginFault fault, const char* where)
{
    switch (fault)
    {
    case TestPluginFault::none:
        return;
    case TestPluginFault::crash:
        // raise returns if the signal is ignored or a handler returns; abort then still ends the
        // process and keeps control from falling into the hang case.
        std::raise(SIGSEGV);
        std::abort();
    case TestPluginFault::hang:
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    case TestPluginFault::throwError:
        throw std::runtime_error(std::string("Test plug-in failed in ") + where);
    }
}

} // namespace nolk::testplugin

const char* nolkTestPluginName() noexcept
{
    // The pointer stays valid after the call because it points into the constant static behaviour.
    return nolk::testplugin::testPluginBehaviour().name.c_str();
}
