// Scans one candidate through the out-of-process scanner, the way the host's scan thread does,
// so that a test can kill the scanning process and see what happens to its worker.
//   <this> <worker executable> <format name> <candidate>
// Exits with 0 when the scanner handled the candidate, else 1.
#include "desktop/pluginhost/OutOfProcessPluginScanner.h"
#include "tests/desktop/StubPluginFormat.h"

int main(int argc, char** argv)
{
    if (argc < 4)
        return 64;
    const juce::File worker(juce::String::fromUTF8(argv[1]));
    nolk::test::StubPluginFormat format(juce::String::fromUTF8(argv[2]));

    auto options = nolk::desktop::defaultPluginScanWorkerOptions();
    options.executable = [worker] { return worker; };
    nolk::desktop::OutOfProcessPluginScanner scanner({}, {}, options);
    juce::OwnedArray<juce::PluginDescription> found;
    return scanner.findPluginTypesFor(format, found, juce::String::fromUTF8(argv[3])) ? 0 : 1;
}
