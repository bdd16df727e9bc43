/*
 * Runs the diagnostics session of the application: a log file, a marker that tells the next start
 * how this one ended, and zip bundles for support. The public class owns the heartbeat timer and
 * forwards the work to Impl, which holds the session state. A start takes the instance lock, picks
 * the paths by its outcome, rotates the old log, opens the new one, reads the old marker and only
 * then writes its own. Updates and heartbeats rewrite that marker as not cleanly ended, and
 * shutdown alone turns it into a clean one.
 */
#include "desktop/shell/DesktopDiagnosticsService.h"

#include "desktop/shell/DesktopApplicationFolder.h"
#include "desktop/shell/DesktopDiagnosticsFileRotation.h"
#include "desktop/shell/DesktopDiagnosticsLocations.h"
#include "desktop/shell/DesktopSessionMarker.h"
#include "desktop/shell/DesktopSupportBundleWriter.h"
#include "platform/ExclusiveFileLock.h"
#include "sequencer/JsonTextWriter.h"

namespace nolk::desktop
{
namespace
{
// 1 MiB. juce::FileLogger applies the limit when it opens an existing file, by trimming it; it
// does not cap what the session then writes.
constexpr juce::int64 loggerInitialSizeLimitBytes = 1048576;

juce::String boolText(bool value)
{
    return value ? "true" : "false";
}
} // namespace

// Outlives single sessions: start() and shutdown() may alternate on the same object, so start()
// resets what belongs to one session.
class DesktopDiagnosticsService::Impl
{
public:
    explicit Impl(Environment env) : environment(std::move(env))
    {
        // Calling an empty std::function throws, so a missing clock is filled in once and the
        // later calls need no check.
        if (! environment.now)
            environment.now = [] { return juce::Time::getCurrentTime(); };
        // Gives the path accessors something to return before the first start(). There is no stamp
        // yet, so the archive name built here is dropped again below.
        locations = DesktopDiagnosticsLocations::forMainInstance(environment.logsDirectory,
                                                                 environment.supportDirectory, {});
        locations.sessionArchiveLog = juce::File();
    }

    bool isStarted() const noexcept { return sessionId.isNotEmpty(); }

    // Expects that no session is running; the public start() sees to that by calling shutdown()
    // first.
    void start(const StartupInfo& info)
    {
        startup = info;
        sessionId = juce::Uuid().toString();
        startedAt = environment.now();
        runtimeState = {};
        previousSessionUnclean = false;
        safeMode = false;
        previousSessionId = {};
        previousUncleanMarker = juce::File();

        const auto stamp = timestampForFilename(startedAt);
        const auto lockOutcome =
            instanceLock.tryAcquire(DesktopDiagnosticsLocations::instanceLockFile(environment.logsDirectory));
        // Only a lock held elsewhere makes this a further instance. With every other outcome the
        // session goes on as the main one.
        secondaryInstance = lockOutcome == platform::ExclusiveFileLock::Outcome::heldElsewhere;
        locations = secondaryInstance
                        ? DesktopDiagnosticsLocations::forFurtherInstance(environment.logsDirectory,
                                                                          environment.supportDirectory, stamp)
                        : DesktopDiagnosticsLocations::forMainInstance(environment.logsDirectory,
                                                                       environment.supportDirectory, stamp);

        locations.logsDirectory.createDirectory();
        locations.supportDirectory.createDirectory();
        locations.sessionArchivesFolder().createDirectory();
        // Has to happen before the logger opens currentLog, or the file would be moved while in
        // use. A further instance skips it, since previousLog is a path it shares with the main
        // one.
        if (! secondaryInstance)
            rotateCurrentLog(locations);
        // Runs after the rotation so that the log just archived counts too: with 8 archives
        // already there, it makes 9 and the oldest goes.
        removeOldSessionArchives();

        fileLogger = std::make_unique<juce::FileLogger>(locations.currentLog, "Nolk Studio desktop diagnostics",
                                                        loggerInitialSizeLimitBytes);
        // Text sent to juce::Logger::writeToLog anywhere in the process now lands in this file.
        // JUCE does not take ownership of the logger, so shutdown() must detach it before deleting
        // it.
        juce::Logger::setCurrentLogger(fileLogger.get());

        locations.sessionMarkersFolder().createDirectory();
        // The main marker still holds what the last session wrote, so it must be read before
        // writeSessionMarker() below replaces it. A further instance has a stamped marker of its
        // own and inspects nothing.
        if (secondaryInstance)
            log("Nolk Studio diagnostics: another instance owns the main log and session marker");
        else
            inspectPreviousSession(stamp);

        logStartupSummary();
        // Not clean from the first moment: if the process dies, the marker stays like this and the
        // next start sees an unclean end.
        writeSessionMarker(false, "running");
    }

    // The clean marker is written first, because writeSessionMarker() does nothing once sessionId
    // is empty. On a second call the id is empty and the logger gone, so neither marker nor log is
    // touched.
    void shutdown()
    {
        if (isStarted())
            writeSessionMarker(true, "clean-shutdown");

        if (fileLogger != nullptr)
        {
            fileLogger->logMessage("Nolk Studio diagnostics: shutdown");
            // Other code may have installed its own logger since start(); that one is left in
            // place.
            if (juce::Logger::getCurrentLogger() == fileLogger.get())
                juce::Logger::setCurrentLogger(nullptr);
            fileLogger.reset();
        }

        sessionId = {};
        // Released last, after the final writes to marker and log, so that another instance cannot
        // take over the main files while they are still being written.
        instanceLock.release();
    }

    // Rewrites the whole marker from the current state. Without a session it returns at once, so a
    // call before start() or after shutdown() leaves the file as it is.
    void writeSessionMarker(bool cleanExit, const juce::String& status)
    {
        if (! isStarted())
            return;

        DesktopSessionMarkerContent content;
        content.sessionId = sessionId;
        content.startedAt = startedAt;
        content.writtenAt = environment.now();
        content.cleanExit = cleanExit;
        content.status = status;
        content.safeModeRequested = safeMode;
        writeSessionMarkerFile(locations.currentSessionMarker, sessionMarkerText(content, startup, runtimeState));
    }

    juce::String runningStatus() const { return safeMode ? "safe-mode-requested" : "running"; }

    // Goes to the session's own logger even if the process-wide one has been replaced. Lines are
    // dropped while no session runs.
    void log(const juce::String& line)
    {
        if (fileLogger != nullptr)
            fileLogger->logMessage(line);
    }

    juce::File exportSupportBundle(const SupportBundleData& data)
    {
        if (! isStarted())
            return {};

        // Refreshed first, so that the session.json read into the bundle shows the state at the
        // time of the export.
        writeSessionMarker(false, runningStatus());

        const auto bundles = locations.bundlesFolder();
        bundles.createDirectory();
        // previousSessionId is set only after an unclean end, and then the bundle is named after
        // that session instead of the running one. The name takes the first 8 characters of the
        // id, followed by a new stamp.
        const auto namingId = previousSessionId.isNotEmpty() ? previousSessionId : sessionId;
        const auto bundle = bundles.getChildFile("nolkstudio-support-" + namingId.substring(0, 8) + "-"
                                                 + timestampForFilename(environment.now()) + ".zip");

        // The entries are read before the two log lines below are written, so a bundle's own log
        // does not mention its export.
        if (! writeSupportBundle(bundleEntries(data), data.secrets, bundle))
            return {};

        log("Nolk Studio diagnostics: support bundle exported");
        log("  supportBundle=" + bundle.getFullPathName());
        return bundle;
    }

    int clearOldDiagnostics()
    {
        int deleted = 0;
        // Counts only files that were really deleted; one that cannot be deleted is passed over.
        const auto deleteAllBut = [&deleted](const juce::File& folder, const juce::String& wildcard,
                                             const juce::File& keep) {
            for (const auto& file : folder.findChildFiles(juce::File::findFiles, false, wildcard))
                if (file != keep && file.deleteFile())
                    ++deleted;
        };

        // A further instance logs straight into the archives folder, so there its open log is the
        // file to spare. The main instance spares the log it archived at this start.
        deleteAllBut(locations.sessionArchivesFolder(), "nolkstudio-*.log",
                     secondaryInstance ? locations.currentLog : locations.sessionArchiveLog);
        deleteAllBut(locations.sessionMarkersFolder(), "previous-unclean-session-*.json", previousUncleanMarker);
        deleteAllBut(locations.sessionMarkersFolder(), "instance-session-*.json", locations.currentSessionMarker);
        // An empty file equals none of those found, so every bundle goes, including one exported
        // in this session.
        deleteAllBut(locations.bundlesFolder(), "nolkstudio-support-*.zip", {});

        log("Nolk Studio diagnostics: cleared old diagnostics count=" + juce::String(deleted));
        return deleted;
    }

    juce::Array<juce::File> diagnosticSessionFiles() const
    {
        juce::Array<juce::File> files;
        if (locations.currentSessionMarker.existsAsFile())
            files.add(locations.currentSessionMarker);
        // The pattern also matches the running session's marker, which is skipped here because it
        // was added above. The unclean copies and the markers of further instances come in this
        // way.
        for (const auto& file : locations.sessionMarkersFolder().findChildFiles(juce::File::findFiles, false, "*.json"))
            if (file != locations.currentSessionMarker)
                files.add(file);
        sortNewestFirst(files);
        return files;
    }

    juce::Array<juce::File> supportBundleFiles() const
    {
        auto files = locations.bundlesFolder().findChildFiles(juce::File::findFiles, false, "nolkstudio-support-*.zip");
        sortNewestFirst(files);
        return files;
    }

    void removeOldSessionArchives()
    {
        removeOldestFilesBeyond(locations.sessionArchivesFolder(), "nolkstudio-*.log", maximumSessionArchives);
    }

    Environment environment;
    DesktopDiagnosticsLocations locations;
    // Held from start() to shutdown() by the instance that owns the main log and marker.
    platform::ExclusiveFileLock instanceLock;
    bool secondaryInstance = false;
    // Empty unless the last session ended uncleanly and its marker could be copied.
    juce::File previousUncleanMarker;
    // Non-empty exactly while a session runs; isStarted() relies on it.
    juce::String sessionId;
    StartupInfo startup;
    juce::String previousSessionId;
    juce::Time startedAt;
    // The last state handed in, kept so that each heartbeat can write it again.
    SessionRuntimeState runtimeState;
    std::unique_ptr<juce::FileLogger> fileLogger;
    bool previousSessionUnclean = false;
    bool safeMode = false;

private:
    void inspectPreviousSession(const juce::String& stamp)
    {
        // Without a verdict, or after a clean exit, the fields keep the values that start() reset
        // them to.
        const auto verdict = inspectPreviousSessionMarker(locations.currentSessionMarker);
        if (! verdict.has_value() || verdict->exitedCleanly)
            return;

        previousSessionUnclean = true;
        previousSessionId = verdict->sessionId;
        // The copy preserves the old marker, which start() is about to overwrite. It has the same
        // stamp as the log archived at this start, so the two files of the failed session can be
        // matched by name.
        const auto copy = locations.sessionMarkersFolder().getChildFile("previous-unclean-session-" + stamp + ".json");
        if (locations.currentSessionMarker.copyFileTo(copy))
            previousUncleanMarker = copy;

        log("Nolk Studio diagnostics: previous session did not exit cleanly");
        log("  previousSessionId=" + previousSessionId);
        log("  previousSessionMarker=" + copy.getFullPathName());
    }

    void logStartupSummary()
    {
        log("Nolk Studio diagnostics: startup");
        log("  application=" + startup.applicationName);
        log("  appVersion=" + startup.applicationVersion);
        log("  desktopBuildVersion=" + startup.desktopBuildVersion);
        log("  buildConfiguration=" + buildConfigurationName());
        log("  platform=" + platformName());
        log("  os=" + juce::SystemStats::getOperatingSystemName());
        log("  juceVersion=" + juce::SystemStats::getJUCEVersion());
        log("  cpuVendor=" + juce::SystemStats::getCpuVendor());
        log("  cpuModel=" + juce::SystemStats::getCpuModel());
        log("  logicalCpus=" + juce::String(juce::SystemStats::getNumCpus()));
        log("  physicalCpus=" + juce::String(juce::SystemStats::getNumPhysicalCpus()));
        log("  cpuMhz=" + juce::String(juce::SystemStats::getCpuSpeedInMegahertz()));
        // Records only whether there was a command line, not its text, since this log goes into
        // support bundles.
        log("  commandLinePresent=" + boolText(startup.commandLine.isNotEmpty()));
        log("  logsDirectory=" + locations.logsDirectory.getFullPathName());
        log("  supportDirectory=" + locations.supportDirectory.getFullPathName());
        log("  currentLog=" + locations.currentLog.getFullPathName());
        log("  previousLog=" + locations.previousLog.getFullPathName());
        log("  sessionArchiveLog=" + locations.sessionArchiveLog.getFullPathName());
        log("  currentSessionMarker=" + locations.currentSessionMarker.getFullPathName());
        log("  previousSessionDidNotExitCleanly=" + boolText(previousSessionUnclean));
        if (previousUncleanMarker.existsAsFile())
            log("  previousUncleanSessionMarker=" + previousUncleanMarker.getFullPathName());
    }

    // Collects the bundle's contents in memory. A file that is missing or cannot be read is left
    // out, so the export goes on with the rest.
    std::vector<DesktopSupportBundleEntry> bundleEntries(const SupportBundleData& data) const
    {
        std::vector<DesktopSupportBundleEntry> entries;
        const auto addFile = [&entries](const juce::String& name, const juce::File& file) {
            if (! file.existsAsFile())
                return;
            DesktopSupportBundleEntry entry { name, {}, file.getLastModificationTime() };
            if (file.loadFileAsData(entry.content))
                entries.push_back(std::move(entry));
        };
        const auto addJson = [this, &entries](const juce::String& name, const juce::var& value) {
            // Values the caller left unset get no entry; a basic export therefore has none of the
            // JSON files below except the session marker.
            if (value.isVoid() || value.isUndefined())
                return;
            const auto text = sequencer::writeJsonText(value, sequencer::JsonLayout::oneLine);
            entries.push_back({ name, juce::MemoryBlock(text.data(), text.size()), environment.now() });
        };

        // The entry name is fixed, even for a further instance whose log has a stamped name on
        // disk.
        addFile("logs/nolkstudio-current.log", locations.currentLog);
        addFile("logs/nolkstudio-previous.log", locations.previousLog);
        if (locations.sessionArchiveLog != juce::File())
            addFile("logs/" + locations.sessionArchiveLog.getFileName(), locations.sessionArchiveLog);
        addFile("session.json", locations.currentSessionMarker);
        if (previousUncleanMarker != juce::File())
        {
            // The same marker goes in twice: under its stamped name, and under a fixed one that
            // can be found without knowing the stamp.
            addFile("sessions/" + previousUncleanMarker.getFileName(), previousUncleanMarker);
            addFile("crash-marker.json", previousUncleanMarker);
        }
        addJson("diagnostic-summary.json", data.diagnosticSummary);
        addJson("audio-midi-status.json", data.audioMidiStatus);
        addJson("undo-history.json", data.undoHistory);
        addJson("mcp-tool-calls.json", data.mcpToolCalls);
        addJson("vst-scan-summary.json", data.vstScanSummary);
        for (const auto& [name, file] : data.extraFiles)
            addFile(name, file);
        return entries;
    }
};

// The current log lies directly in the application folder and its archives in "sessions" below it,
// while markers go to "Diagnostics/sessions" and bundles to "Diagnostics/bundles".
DesktopDiagnosticsService::Environment DesktopDiagnosticsService::defaultEnvironment()
{
    const auto folder = desktopApplicationFolder();
    return { .logsDirectory = folder,
             .supportDirectory = folder.getChildFile("Diagnostics"),
             .now = [] { return juce::Time::getCurrentTime(); } };
}

DesktopDiagnosticsService::DesktopDiagnosticsService() : DesktopDiagnosticsService(defaultEnvironment())
{
}

DesktopDiagnosticsService::DesktopDiagnosticsService(Environment environment)
    : impl(std::make_unique<Impl>(std::move(environment)))
{
}

// Ends a session that is still running as a clean one; impl is still alive here, because members
// are destroyed after this body.
DesktopDiagnosticsService::~DesktopDiagnosticsService()
{
    shutdown();
}

// When a session is running, shutdown() marks it clean and gives up the lock first, so the new
// start can take the lock again and does not see an unclean end. The heartbeat begins once the
// first marker is written.
void DesktopDiagnosticsService::start(const StartupInfo& startupInfo)
{
    shutdown();
    impl->start(startupInfo);
    startTimer(heartbeatIntervalMs);
}

void DesktopDiagnosticsService::shutdown()
{
    stopTimer();
    impl->shutdown();
}

// The state is stored even without a session, but start() resets it, so it has to be sent after
// start() to reach a marker.
void DesktopDiagnosticsService::updateSessionRuntimeState(const SessionRuntimeState& state)
{
    impl->runtimeState = state;
    impl->writeSessionMarker(false, "running");
}

juce::File DesktopDiagnosticsService::exportSupportBundle(const SupportBundleData& data)
{
    return impl->exportSupportBundle(data);
}

// Empty data leaves just the logs and markers that the service itself knows.
juce::File DesktopDiagnosticsService::exportBasicSupportBundle()
{
    return exportSupportBundle({});
}

int DesktopDiagnosticsService::clearOldDiagnostics()
{
    return impl->clearOldDiagnostics();
}

juce::Array<juce::File> DesktopDiagnosticsService::diagnosticSessionFiles() const
{
    return impl->diagnosticSessionFiles();
}

juce::Array<juce::File> DesktopDiagnosticsService::supportBundleFiles() const
{
    return impl->supportBundleFiles();
}

// The flag is set before the marker is written, because the marker takes its value from it. It
// stays set until the next start().
void DesktopDiagnosticsService::markSafeModeRequested()
{
    impl->safeMode = true;
    impl->log("Nolk Studio diagnostics: safe mode requested from crash recovery");
    impl->writeSessionMarker(false, "safe-mode-requested");
}

// Every 15 seconds the marker gets a new writtenAt, so after a crash its time shows roughly when
// the process was last alive.
void DesktopDiagnosticsService::timerCallback()
{
    impl->writeSessionMarker(false, "running");
}

const juce::String& DesktopDiagnosticsService::sessionId() const noexcept
{
    return impl->sessionId;
}

// Stays false in a further instance, which never reads the main marker.
bool DesktopDiagnosticsService::previousSessionDidNotExitCleanly() const noexcept
{
    return impl->previousSessionUnclean;
}

const juce::String& DesktopDiagnosticsService::previousSessionId() const noexcept
{
    return impl->previousSessionId;
}

bool DesktopDiagnosticsService::safeModeRequested() const noexcept
{
    return impl->safeMode;
}

// Decided once in start(); it does not change when the owning instance exits later.
bool DesktopDiagnosticsService::isSecondaryInstance() const noexcept
{
    return impl->secondaryInstance;
}

// This and the path accessors below return references to fields that start() assigns anew, so a
// caller who needs the old path must copy it.
const juce::File& DesktopDiagnosticsService::logsDirectory() const noexcept
{
    return impl->locations.logsDirectory;
}

const juce::File& DesktopDiagnosticsService::supportDirectory() const noexcept
{
    return impl->locations.supportDirectory;
}

const juce::File& DesktopDiagnosticsService::currentLogFile() const noexcept
{
    return impl->locations.currentLog;
}

const juce::File& DesktopDiagnosticsService::previousLogFile() const noexcept
{
    return impl->locations.previousLog;
}

// The path may name a file that does not exist, as when the main instance found no log to move.
const juce::File& DesktopDiagnosticsService::sessionArchiveLogFile() const noexcept
{
    return impl->locations.sessionArchiveLog;
}

const juce::File& DesktopDiagnosticsService::currentSessionMarkerFile() const noexcept
{
    return impl->locations.currentSessionMarker;
}

const juce::File& DesktopDiagnosticsService::previousUncleanSessionMarkerFile() const noexcept
{
    return impl->previousUncleanMarker;
}

juce::String DesktopDiagnosticsService::isoTimestamp(juce::Time time)
{
    return time.toISO8601(true);
}

juce::String DesktopDiagnosticsService::buildConfigurationName()
{
    return "Release";
}

juce::String DesktopDiagnosticsService::platformName()
{
    return "Linux";
}

juce::String DesktopDiagnosticsService::safeArchiveName(const juce::String& name)
{
    return supportBundleEntryName(name);
}

void DesktopDiagnosticsService::removeOldSessionArchives()
{
    impl->removeOldSessionArchives();
}

} // namespace nolk::desktop
