// The plug-in scan of the host: the background scan, the synchronous rescan and the stored
// known list. The work on each candidate is the out-of-process scanner's.
#include "desktop/pluginhost/DesktopExternalPluginHostImpl.h"

#include "desktop/pluginhost/ExternalPluginLog.h"
#include "desktop/pluginhost/ExternalPluginLogText.h"

namespace nolk::desktop
{

// Without a stored list the known plug-ins stay as they are; with one they are replaced, not
// merged.
void DesktopExternalPluginHost::Impl::loadKnownPluginList()
{
    if (const auto xml = scanSettings.loadKnownPluginListXml())
    {
        const juce::ScopedLock lock(knownListLock);
        knownPlugins.recreateFromXml(*xml);
        // Has to run while knownListLock is still held, so that what is published matches the list
        // just read.
        publishKnownTypesLocked();
    }
}

// The lock is held until the XML is handed on, so a scan cannot change the list while it is being
// written out.
void DesktopExternalPluginHost::Impl::storeKnownPluginList()
{
    if (properties.getUserSettings() == nullptr)
        return;
    const juce::ScopedLock lock(knownListLock);
    if (const auto xml = knownPlugins.createXml())
        scanSettings.storeKnownPluginListXml(*xml);
}

// Posts the status to the message thread and returns at once, so a callback may run after the scan
// has moved on. Callback and status are moved into the message, which therefore refers to nothing
// on the scan thread's stack.
void DesktopExternalPluginHost::Impl::emitScanStatus(std::function<void(ExternalPluginScanStatus)> onStatus,
                                                     ExternalPluginScanStatus status)
{
    if (!onStatus)
        return;
    juce::MessageManager::callAsync([onStatus = std::move(onStatus), status = std::move(status)] { onStatus(status); });
}

void DesktopExternalPluginHost::Impl::scanKnownPluginsAsync(std::function<void(ExternalPluginScanStatus)> onStatus)
{
    // The exchange both tests and claims the flag, so of two callers at the same moment only one
    // starts a scan and the other is told that one is running.
    if (scanRunning.exchange(true))
    {
        emitScanStatus(std::move(onStatus), { true, 0.0f, 0, "SCAN ALREADY RUNNING" });
        return;
    }
    scanCancelRequested = false;
    // A finished scan leaves its thread joinable, and assigning a new thread over a joinable one
    // ends the program. The wait is short, because scanRunning is cleared near the end of the
    // scan.
    if (scanThread.joinable())
        scanThread.join();
    liftProbeQuarantine();
    scanThread = std::thread([this, onStatus = std::move(onStatus)] { runPluginScan(onStatus); });
}

// Blocks until the scan thread has ended. The request is seen between two files, so the plug-in
// being scanned is finished first. The caller must not hold formatLock or knownListLock, which the
// thread may still need, and must not be the scan thread itself.
void DesktopExternalPluginHost::Impl::stopPluginScan()
{
    scanCancelRequested = true;
    if (scanThread.joinable())
        scanThread.join();
}

void DesktopExternalPluginHost::Impl::runPluginScan(std::function<void(ExternalPluginScanStatus)> onStatus)
{
    const auto label = desktop::scanFormatModeLabel(loadScanFormatMode());
    logPluginScan("start requested mode=" + label);
    emitScanStatus(onStatus, { true, 0.0f, 0, "STARTING " + label + " PLUGIN SCAN" });

    scanFormats(false, onStatus);

    // Read once, so that storing, log line and final status agree even if a stop request arrives
    // in between. A stopped scan has an incomplete list, which is therefore not written over the
    // stored one.
    const bool stopped = scanCancelRequested;
    if (!stopped)
    {
        logPluginScan("store known plugin list");
        storeKnownPluginList();
    }
    int known = 0;
    {
        const juce::ScopedLock lock(knownListLock);
        known = knownPlugins.getNumTypes();
    }
    // Cleared before the final status is posted, so a callback that starts the next scan is not
    // refused as already running.
    scanRunning = false;
    logPluginScan(juce::String(stopped ? "stopped" : "complete") + " known=" + juce::String(known));
    emitScanStatus(onStatus, { false, 1.0f, known, stopped ? "SCAN STOPPED" : "SCAN COMPLETE" });
}

// Forgets failed probes and keeps the successful ones, so only plug-ins that failed before are
// probed afresh. erase returns the next entry, which keeps the loop valid while it removes.
void DesktopExternalPluginHost::Impl::liftProbeQuarantine()
{
    scanSettings.liftProbeQuarantine();
    const juce::ScopedLock lock(probeCacheLock);
    for (auto entry = probeCache.begin(); entry != probeCache.end();)
        entry = entry->second.ok ? std::next(entry) : probeCache.erase(entry);
}

void DesktopExternalPluginHost::Impl::refreshKnownPlugins()
{
    logPluginScan("sync refresh requested");
    liftProbeQuarantine();
    // scanFormats takes this lock again, which works because a juce::CriticalSection is
    // re-entrant. Holding it here keeps another scan from coming between this scan and the storing
    // of its result, and makes the call wait for a background scan in progress.
    const juce::ScopedLock formats(formatLock);
    scanFormats(true, {});
    storeKnownPluginList();
    const juce::ScopedLock lock(knownListLock);
    logPluginScan("sync refresh complete known=" + juce::String(knownPlugins.getNumTypes()));
}

// Rebuilds the known list from nothing, format by format. Both locks are held for the whole scan
// and taken in the order formatLock, then knownListLock; code that needs both must keep that order
// or risk a deadlock. A synchronous scan ignores stop requests.
void DesktopExternalPluginHost::Impl::scanFormats(bool synchronous,
                                                  const std::function<void(ExternalPluginScanStatus)>& onStatus)
{
    const auto mode = loadScanFormatMode();
    const auto label = desktop::scanFormatModeLabel(mode);
    const auto stopRequested = [this, synchronous] { return !synchronous && scanCancelRequested.load(); };
    const juce::String prefix = synchronous ? "sync " : "";

    const juce::ScopedLock formats(formatLock);
    const juce::ScopedLock known(knownListLock);
    // Starting empty drops plug-ins that are no longer installed, and clearing the blacklist gives
    // files on it another try.
    knownPlugins.clear();
    knownPlugins.clearBlacklistedFiles();
    const auto pedal = deadMansPedalFile();
    logPluginScan(prefix + "dead-mans-pedal=" + pedal.getFullPathName());

    int scannable = 0;
    for (auto* format : formatManager.getFormats())
        if (format != nullptr && shouldScanPluginFormat(*format, mode))
            ++scannable;
    // At least 1, because the progress is divided by it even if no format qualifies.
    const int divisor = std::max(1, scannable);
    if (!synchronous)
        logPluginScan("scannable-format-count=" + juce::String(divisor));

    int finishedFormats = 0;
    for (int index = 0; index < formatManager.getNumFormats(); ++index)
    {
        if (stopRequested())
        {
            logPluginScan("stop requested before next format");
            break;
        }
        auto* format = formatManager.getFormat(index);
        const auto where = synchronous ? juce::String() : "index=" + juce::String(index) + " ";
        if (format == nullptr)
        {
            if (!synchronous)
                logPluginScan("null format skipped index=" + juce::String(index));
            continue;
        }
        if (!shouldScanPluginFormat(*format, mode))
        {
            logPluginScan(prefix + "format skipped " + where + "name=" + format->getName());
            continue;
        }

        const auto searchPath = searchPathForFormat(*format);
        logPluginScan(prefix + "format begin " + where + "mode=" + label + " name=" + format->getName()
                      + (synchronous ? juce::String() : " paths=" + searchPath.toString()));
        juce::PluginDirectoryScanner scanner(knownPlugins, *format, searchPath, true, pedal, false);
        for (bool keepScanning = true; keepScanning && !stopRequested();)
        {
            const auto next = scanner.getNextPluginFileThatWillBeScanned();
            if (next.isEmpty())
                break;
            const auto knownBefore = knownPlugins.getNumTypes();
            if (synchronous)
            {
                logPluginScan("sync next plugin=" + next);
            }
            else
            {
                // Each scannable format is an equal share of the bar. With two formats, one
                // finished and the second half done, this gives (0.5 + 1) / 2 = 0.75.
                const auto progress = juce::jlimit(0.0f, 1.0f, (scanner.getProgress() + finishedFormats) / divisor);
                logPluginScan("next progress=" + juce::String(progress, 3) + " known=" + juce::String(knownBefore)
                              + " plugin=" + next);
                emitScanStatus(onStatus, { true, progress, knownBefore, "SCANNING " + next });
            }
            // Written before the plug-in is touched, so if the call never returns, the last log
            // line names the plug-in.
            logPluginScan(prefix + "scanNextFile begin plugin=" + next);
            juce::String scannedName;
            keepScanning = scanner.scanNextFile(true, scannedName);
            logPluginScan(prefix + "scanNextFile done keepScanning=" + detail::onOrOff(keepScanning)
                          + " scannedName=" + scannedName
                          + (synchronous ? juce::String() : " known=" + juce::String(knownPlugins.getNumTypes())));
        }
        // Also reached after a stop request, so a custom scanner set on the list still learns that
        // this run over the format has ended.
        knownPlugins.scanFinished();
        if (!synchronous && !scanner.getFailedFiles().isEmpty())
            logPluginScan("format failed-files=" + scanner.getFailedFiles().joinIntoString(" | "));
        logPluginScan(prefix + "format end " + where + "known=" + juce::String(knownPlugins.getNumTypes()));
        ++finishedFormats;
    }
    // Readers that did not wait for the scan see its outcome from now on.
    publishKnownTypesLocked();
}

} // namespace nolk::desktop
