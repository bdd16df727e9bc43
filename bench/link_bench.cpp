/*
 * Times the phone link at four depths: one sealed chunk, one handshake, a chunked receive and a
 * whole project import. The first two run in memory; the other two go over loopback to a
 * `ReceivingDesktop`, which publishes its port and pairing code once it listens. A `SendingPhone`
 * must pair, then prepare, then send chunks, as later steps travel through the session that
 * pairing sets up. The import benchmark uses the real transfer client instead and takes its stage
 * times from the state listeners of both ends.
 */
#include "link/NolkFrameTransfer.h"
#include "link/NolkPackageFileWriter.h"
#include "link/NolkProjectTransferClient.h"
#include "link/NolkProjectTransferServer.h"
#include "link/NolkRandomSource.h"
#include "link/NolkResumeState.h"
#include "link/NolkSecureEnvelope.h"
#include "link/NolkSecureSession.h"
#include "link/NolkTransferFrame.h"
#include "link/NolkTransferJson.h"
#include "link/NolkTransferManifest.h"
#include "link/NolkTransferUtilities.h"
#include "project/PackageFileSystem.h"
#include "project/ProjectDocument.h"
#include "project/ProjectLibraryService.h"
#include "project/json/JsonValueWriters.h"

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

using namespace nolk::link;

// The phone link moves a package in 1 MiB chunks, each sealed by the phone and opened by the
// desktop; pairing is one handshake. These measure both without the network.

namespace
{
// Seals and opens with the same direction key, so one iteration costs both ends' work on a chunk.
void BM_SealAndOpenChunkEnvelope(benchmark::State& state)
{
    startCryptographicLibrary();
    std::array<std::uint8_t, 32> key {};
    key.fill(0x5a);
    const std::array<std::uint8_t, 4> prefix { 1, 2, 3, 4 };
    const NolkEnvelopeKey direction { key.data(), prefix.data(), "p2d", "3f2b8c1e-0000-4000-8000-000000000001" };

    // The payload is 12 bytes over 1 MiB, 1,048,588 bytes, and the throughput figure counts those
    // 12 bytes too.
    const std::vector<std::uint8_t> chunk(1'048'576 + 12, 0x33);
    // Both buffers live outside the loop, so later iterations can reuse their storage instead of
    // measuring fresh allocations.
    std::vector<std::uint8_t> envelope;
    NolkTransferFrame inner;
    std::string error;
    std::uint64_t sequence = 0;

    for (auto _ : state)
    {
        sealEnvelope(direction, sequence, static_cast<std::uint32_t>(NolkTransferFrameType::chunk), chunk, envelope);
        if (! openEnvelope(direction, sequence, envelope, inner, error))
            state.SkipWithError("the envelope did not open");
        // Sealing and opening must name the same sequence number, so it moves on only after both
        // are done.
        ++sequence;
        benchmark::DoNotOptimize(inner.payload.data());
    }

    // The bytes count once per iteration although they are processed twice, so the rate is that of
    // sealing and opening together.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(chunk.size()));
}
BENCHMARK(BM_SealAndOpenChunkEnvelope)->Unit(benchmark::kMillisecond);

// Both sides of one pairing, from the phone's hello to both being ready.
void BM_FullHandshake(benchmark::State& state)
{
    std::string error;

    for (auto _ : state)
    {
        // Both sessions are built anew for every iteration, so their construction is part of the
        // measured time.
        NolkSecureSession phone(NolkSecureRole::client);
        NolkSecureSession desktop(NolkSecureRole::server);
        juce::var hello, serverHello, clientAuth, serverAuth;
        // Each step fills the message that the next one reads, and both sides get the same code.
        // The chain stops at the first step that fails, so `error` is left as that step set it.
        const bool ready = phone.beginClient("Phone", "1.0", "bonjour", "314159", hello, error)
                        && desktop.acceptClientHello(hello, "3f2b8c1e-0000-4000-8000-000000000001", "Desktop", "314159", serverHello, error)
                        && phone.finishClientChallenge(serverHello, clientAuth, error) && desktop.finishServerAuth(clientAuth, serverAuth, error)
                        && phone.finishClientReady(serverAuth, error);
        if (! ready)
            state.SkipWithError(error.c_str());
    }
}
BENCHMARK(BM_FullHandshake)->Unit(benchmark::kMicrosecond);

constexpr std::size_t receiveChunkBytes = 1'048'576;
// 209,715,200 bytes, a whole number of chunks. The separate flush measurement relies on this, as
// it writes a full chunk at every offset; a package with a shorter tail would make it read past
// the end.
constexpr std::size_t receivePackageBytes = 200 * receiveChunkBytes;
// Upper limit for a single wait, so that a silent peer ends in a failed benchmark instead of a
// hang.
constexpr int guardMs = 60'000;

// Discovery stays out of the measurement.
class SilentAdvertiser final : public NolkLocalNetworkAdvertiser
{
public:
    // Reports success without announcing anything; the phone side gets the port directly from
    // `ReceivingDesktop`.
    bool start(const std::string&, const std::string&, int, const NolkTransferTxtRecords&) override { return running = true; }
    void stop() override { running = false; }
    bool isRunning() const override { return running; }
    std::string lastError() const override { return {}; }

private:
    bool running { false };
};

// An import server in a folder of its own that answers every question with IMPORT.
struct ReceivingDesktop
{
    // Returns once the server has reported a port or the guard time has run out. In the second
    // case `port` stays 0, so a caller has to check it before connecting.
    explicit ReceivingDesktop(std::function<void(const NolkProjectTransferServerState&)> observe = {}) : observer(std::move(observe))
    {
        NolkTransferServerOptions options;
        options.advertiserFactory = [] { return std::make_unique<SilentAdvertiser>(); };
        options.libraryOptions.libraryDirectory = folder.getChildFile("library");
        options.libraryOptions.operationsDirectory = folder.getChildFile("operations");
        server = std::make_unique<NolkProjectTransferServer>(std::move(options));
        // Set before the session starts so that the state carrying the port cannot be missed. The
        // lambda keeps `this`, so the object has to stay where it was built.
        server->stateListener = [this](NolkProjectTransferServerState state) {
            if (observer)
                observer(state);

            // Answered before the mutex is taken: if accepting reports a new state from within the
            // call, this listener runs again on the same thread and would deadlock on a lock it
            // already held.
            if (state.awaitingDecision)
                server->acceptImport();

            // Port and code change under one lock, so the waiting constructor cannot wake between
            // the two and see a port without its code.
            const std::lock_guard<std::mutex> lock(mutex);
            port = state.port;
            code = state.pairingCode;
            changed.notify_all();
        };
        server->startImportSession();
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait_for(lock, std::chrono::milliseconds(guardMs), [this] { return port > 0; });
    }

    ~ReceivingDesktop()
    {
        // The server has to be gone before its library and operations folders are deleted. Leaving
        // it to the member's own destruction would be too late, since that follows this body.
        server.reset();
        folder.deleteRecursively();
    }

    // The random name keeps runs apart, and the constructor body already derives the server's
    // folders from it.
    juce::File folder { juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("nolk-link-bench-" + juce::Uuid().toString()) };
    std::function<void(const NolkProjectTransferServerState&)> observer;
    std::mutex mutex;
    std::condition_variable changed;
    int port { 0 };
    std::string code;
    std::unique_ptr<NolkProjectTransferServer> server;
};

// The phone app's side, reduced to what a resumable transfer needs.
class SendingPhone
{
public:
    // The same handshake as in `BM_FullHandshake`, with each message carried over the socket in
    // plain frames, because the session is not ready before the last step. Connecting and sending
    // do not take `error`, so a failure there can leave it empty.
    bool pair(int port, const std::string& code)
    {
        juce::var hello, serverHello, clientAuth, serverAuth;
        return socket.connect("127.0.0.1", port, guardMs) && session.beginClient("Bench", "1.0", "manual", code, hello, error)
               && sendJson(socket, NolkTransferFrameType::clientHello, hello, cancel)
               && readJson(socket, NolkTransferFrameType::serverHello, serverHello, guardMs, cancel, error)
               && session.finishClientChallenge(serverHello, clientAuth, error)
               && sendJson(socket, NolkTransferFrameType::clientAuth, clientAuth, cancel)
               && readJson(socket, NolkTransferFrameType::serverAuth, serverAuth, guardMs, cancel, error)
               && session.finishClientReady(serverAuth, error);
    }

    bool prepare(const NolkTransferManifest& manifest)
    {
        juce::var answer;
        // The answer must arrive and say `accepted`; an answer without that property counts as a
        // refusal.
        return session.sendJson(socket, NolkTransferFrameType::transferPrepare, manifestToJson(manifest), cancel, error)
               && session.readJson(socket, NolkTransferFrameType::transferPrepareResult, answer, guardMs, cancel, error)
               && jsonBoolProperty(answer, "accepted", false);
    }

    // Stop and wait: each chunk acknowledged before the next goes.
    bool sendChunks(const std::vector<std::uint8_t>& package)
    {
        for (std::size_t offset = 0; offset < package.size(); offset += receiveChunkBytes)
        {
            juce::var ack;
            // Offset and index describe the same position: the fourth chunk has offset 3,145,728
            // and index 3. The minimum shortens the last chunk when the size is not a multiple of
            // the chunk size. An empty package sends nothing and succeeds.
            const auto payload = makeChunkPayload(offset, static_cast<std::uint32_t>(offset / receiveChunkBytes), package.data() + offset,
                                                  std::min(receiveChunkBytes, package.size() - offset));

            if (! session.writeFrame(socket, NolkTransferFrameType::chunk, payload, cancel, error)
                || ! session.readJson(socket, NolkTransferFrameType::chunkAck, ack, guardMs, cancel, error))
                return false;
        }

        return true;
    }

    bool cancelTransfer() { return session.sendJson(socket, NolkTransferFrameType::cancel, nolk::project::makeJsonObject(), cancel, error); }

    std::string error;

private:
    juce::StreamingSocket socket;
    NolkSecureSession session { NolkSecureRole::client };
    std::atomic<bool> cancel { false };
};

// A resumable receive of a 200 MiB package over loopback: every chunk decrypted, written,
// flushed to the disk, recorded in resume.json and acknowledged. The counters give the share
// of the receive that the per-chunk flush and the resume.json rewrite take, measured on
// their own in the same folder with the receiver's own writer and state file.
void BM_ResumableReceiveOverLoopback(benchmark::State& state)
{
    // One desktop serves all iterations, while the phone, with its socket and session, is new in
    // each.
    ReceivingDesktop desktop;
    std::vector<std::uint8_t> package(receivePackageBytes);

    // A fixed multiplicative pattern instead of random data, so the package and its hash are the
    // same in every run. Byte 0 is 0; byte 1 is 2,654,435,761 >> 13 = 324,027, whose low eight
    // bits give 187.
    for (std::size_t i = 0; i < package.size(); ++i)
        package[i] = static_cast<std::uint8_t>((i * 2'654'435'761u) >> 13);

    NolkTransferManifest manifest;
    manifest.protocol = 2;
    manifest.transferId = "bench-transfer";
    manifest.projectName = "Bench";
    manifest.packageBytes = package.size();
    manifest.packageSha256 = sha256Hex(package.data(), package.size());

    double receiveSeconds = 0.0;

    for (auto _ : state)
    {
        // Connecting, the handshake and the transfer question stay out of the measured time.
        state.PauseTiming();
        SendingPhone phone;

        // The port is tested first, so nothing tries to connect when the server never came up.
        if (desktop.port == 0 || ! phone.pair(desktop.port, desktop.code) || ! phone.prepare(manifest))
        {
            state.SkipWithError(("the phone could not start: " + phone.error).c_str());
            break;
        }

        state.ResumeTiming();
        // A clock of its own beside the benchmark's timer, because the counters below need the
        // receive time as a number.
        const auto begin = std::chrono::steady_clock::now();

        if (! phone.sendChunks(package))
        {
            state.SkipWithError(("the package did not arrive: " + phone.error).c_str());
            break;
        }

        receiveSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        // With every chunk acknowledged the phone cancels instead of finishing, so the figure
        // covers receiving and not importing.
        state.PauseTiming();
        phone.cancelTransfer();
        // The timer has to run again before the iteration ends, since the next one begins by
        // pausing it.
        state.ResumeTiming();
    }

    // The same per-chunk work without the network: write, flush, rewrite the state.
    const auto folder = desktop.folder.getChildFile("measure");
    folder.createDirectory();
    NolkPackageFileWriter writer;
    writer.open(folder.getChildFile("package.partial"), NolkPackageFileWriter::Opening::createNew);
    NolkTransferRecord record;
    record.transferId = manifest.transferId;
    record.packageBytes = manifest.packageBytes;
    record.chunkSize = receiveChunkBytes;
    record.packageSha256 = manifest.packageSha256;
    const auto resumeFile = folder.getChildFile("resume.json");
    double flushSeconds = 0.0;
    double stateSeconds = 0.0;

    for (std::size_t offset = 0; offset < package.size(); offset += receiveChunkBytes)
    {
        writer.write(package.data() + offset, receiveChunkBytes);
        // Taken after the write, so the time for handing the bytes to the file falls into neither
        // counter.
        const auto beforeFlush = std::chrono::steady_clock::now();
        writer.flush();
        const auto afterFlush = std::chrono::steady_clock::now();
        // The offset moves on after the flush, so the state file never claims bytes that are not
        // yet flushed. It reads 1,048,576 after the first chunk and 209,715,200 after the last.
        record.committedOffset = offset + receiveChunkBytes;
        replaceResumeFile(resumeFile, resumeStateText(record, folder.getChildFile("package.partial")), *nolk::project::PackageFileSystem::real());
        flushSeconds += std::chrono::duration<double>(afterFlush - beforeFlush).count();
        stateSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - afterFlush).count();
    }

    writer.close();
    const auto perReceive = receiveSeconds / static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(package.size()));
    state.counters["MBps"] = static_cast<double>(package.size()) / 1e6 / perReceive;
    // The flush and state sums cover one package, so they are divided by the average receive and
    // not by the total. Flushes of 0.5 s against an average receive of 2 s give 0.25.
    state.counters["flushShare"] = flushSeconds / perReceive;
    state.counters["stateRewriteShare"] = stateSeconds / perReceive;
}
// Wall time, because the work also happens on the server's side and in waits for the disk, which
// this thread's CPU time would not show.
BENCHMARK(BM_ResumableReceiveOverLoopback)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

constexpr int phoneSamples = 4;
// The size of the whole WAV file, header included: 52,428,800 bytes.
constexpr std::int64_t phoneSampleBytes = 50 * 1'048'576;

// A saved project whose four pads play 50 MiB of noise each (noise does not compress).
juce::File savedPhoneProject(const juce::File& folder)
{
    nolk::project::ProjectLibraryOptions options;
    options.libraryDirectory = folder.getChildFile("phone-library");
    options.operationsDirectory = folder.getChildFile("phone-operations");
    const auto staging = folder.getChildFile("phone-staging");
    auto project = nolk::domain::createDefaultMobileProject();
    project.setName("Bench Song");
    // The fixed seed makes the same noise in every run.
    juce::Random random(76);
    std::vector<std::uint8_t> block(1'048'576);

    for (int pad = 0; pad < phoneSamples; ++pad)
    {
        const auto name = "sample" + std::to_string(pad);
        const auto file = staging.getChildFile("assets/" + name + ".wav");
        file.getParentDirectory().createDirectory();
        // Scoped to one pass of the loop, so the stream is flushed and closed before the package
        // is saved from these files.
        juce::FileOutputStream output(file);
        // 52,428,756 bytes of samples, which divide evenly into 13,107,189 frames of 4 bytes,
        // about 273 s.
        const auto dataBytes = static_cast<std::uint32_t>(phoneSampleBytes - 44);
        // A 44-byte PCM header: stereo, 48 kHz, 16 bits.
        output.write("RIFF", 4);
        // RIFF counts what follows this field: 36 more header bytes and the samples, or the file
        // size less 8. JUCE writes these integers in little-endian order, as the format requires.
        output.writeInt(static_cast<int>(dataBytes + 36));
        output.write("WAVEfmt ", 8);
        output.writeInt(16);
        output.writeShort(1);
        output.writeShort(2);
        output.writeInt(48'000);
        output.writeInt(48'000 * 4);
        output.writeShort(4);
        output.writeShort(16);
        output.write("data", 4);
        output.writeInt(static_cast<int>(dataBytes));

        // The sample data is 44 bytes short of 50 full blocks, so the last pass writes 1,048,532
        // bytes; a full block would make the file longer than its header says.
        for (std::int64_t written = 0; written < dataBytes; written += static_cast<std::int64_t>(block.size()))
        {
            random.fillBitsRandomly(block.data(), block.size());
            output.write(block.data(), static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(block.size()), dataBytes - written)));
        }

        nolk::domain::AudioSampleSource sample;
        // The path is relative to the staging folder and has to match the file written above.
        sample.asset = nolk::domain::AudioAssetReference { "asset-" + name, "assets/" + name + ".wav", name, "wav", "" };
        const auto frames = static_cast<std::int64_t>(dataBytes / 4);
        sample.metadata = nolk::domain::AudioSampleMetadata { 48'000.0, 2, frames, static_cast<double>(frames) / 48'000.0 };
        project.groups()[0].padTracks()[static_cast<std::size_t>(pad)].setAudioSampleSource(sample);
    }

    const auto package = options.libraryDirectory.getChildFile("Bench Song.nolkstudio");
    const nolk::project::ProjectLibraryService library(options);
    library.savePackage(nolk::project::ProjectDocument(project), package, staging, package);
    staging.deleteRecursively();
    return package;
}

using Clock = std::chrono::steady_clock;

double secondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// A 200 MiB project from the phone's package build through the transfer client and the
// import server into the library, over loopback. The counters give the end-to-end rate and
// each stage: build (pack and hash the archive), send (handshake, question and every chunk
// until the desktop verifies), verify (the desktop's SHA-256 of the package, timed on the
// same archive) and import (the rest of the desktop's work until the project is in the
// library).
void BM_PhoneProjectIntoTheLibrary(benchmark::State& state)
{
    const auto workFolder = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("nolk-phone-bench-" + juce::Uuid().toString());
    const auto source = savedPhoneProject(workFolder);
    // The client sends the model as read back from the saved package, so it matches the assets
    // stored there.
    const auto model = nolk::project::ProjectLibraryService().validatePackage(source, "load").document.model();
    double build = 0.0, send = 0.0, verify = 0.0, import = 0.0, total = 0.0;
    std::uint64_t packageBytes = 0;

    for (auto _ : state)
    {
        std::mutex mutex;
        std::condition_variable changed;
        // A default time point means "not reached yet", which lets the listeners keep the first
        // moment of a stage when its state is reported again.
        Clock::time_point started, connecting, verifying, imported, completed;
        bool done = false;
        // Declared after the time points its observer writes to, so it is destroyed before them.
        // The stages are recognised by their exact status text; if that wording changes, the time
        // stays at its default and the stage figures become meaningless.
        ReceivingDesktop desktop([&](const NolkProjectTransferServerState& copy) {
            if (copy.statusText == "Verifying package" && verifying == Clock::time_point {})
                verifying = Clock::now();
            if (copy.importComplete && imported == Clock::time_point {})
                imported = Clock::now();
        });

        NolkTransferClientOptions options;
        options.libraryOptions.operationsDirectory = workFolder.getChildFile("phone-operations");
        // The builder copies the library options here, so they must be set before this line and
        // before `options` is moved into the client.
        options.packageBuilder = [&, builder = NolkProjectPackageBuilder(options.libraryOptions)](const NolkProjectPackageBuildRequest& request) {
            auto result = builder.buildPackage(request);
            // The desktop's verification is this hash of the same bytes.
            const auto before = Clock::now();
            // The digest itself is not needed, just the time it takes.
            sha256FileHex(result.packageFile);
            verify += secondsBetween(before, Clock::now());
            packageBytes = result.packageBytes;
            return result;
        };
        NolkProjectTransferClient client(std::move(options));
        client.stateListener = [&](NolkProjectTransferClientState copy) {
            const std::lock_guard<std::mutex> lock(mutex);
            if (copy.statusText == "CONNECTING" && connecting == Clock::time_point {})
                connecting = Clock::now();
            // Failure ends the wait as well as success; which of the two it was is decided after
            // the wait. PREPARING and CANCELLED are left out, so neither counts as the end of the
            // transfer.
            if (! copy.running && copy.statusText != "PREPARING" && copy.statusText != "CANCELLED")
            {
                completed = Clock::now();
                done = true;
                changed.notify_all();
            }
        };

        NolkProjectTransferClientConfig config;
        config.host = "127.0.0.1";
        config.port = desktop.port;
        config.pairingCode = desktop.code;
        config.package.project = model;
        config.package.packageFolder = source;
        config.package.projectName = "Bench Song";

        // Started once the desktop is already listening, so its start-up is not part of the total.
        started = Clock::now();
        client.startTransfer(config);
        {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait_for(lock, std::chrono::minutes(10), [&] { return done; });
        }
        // The client's end does not show that the desktop has finished, so the session thread is
        // awaited before its state and stage times are read.
        desktop.server->waitForSessionThreadToEnd(guardMs);

        // Both ends have to report success, as the stage times mean nothing for a transfer that
        // stopped halfway.
        if (client.state().statusText != "TRANSFER COMPLETE" || ! desktop.server->state().importComplete)
        {
            state.SkipWithError(("the project did not arrive: " + client.state().detailText).c_str());
            break;
        }

        build += secondsBetween(started, connecting);
        send += secondsBetween(connecting, verifying);
        import += secondsBetween(verifying, imported);
        // The total ends with the client's final state and `import` with the desktop's, so the
        // stages need not add up to it exactly.
        total += secondsBetween(started, completed);
    }

    const auto runs = static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
    // The extra hash ran inside the build call and is the desktop's first step of the import.
    build -= verify;
    import -= verify;
    // The total loses one hash, the extra one, and keeps the desktop's own. With connecting at 10
    // s, verifying at 40, imported at 46, completed at 46.5 and a hash of 2 s, the result is build
    // 8, send 30, verify 2, import 4 and total 44.5.
    total -= verify;
    // Decimal megabytes of the built package, over the average end-to-end time.
    state.counters["MBps"] = static_cast<double>(packageBytes) / 1e6 / (total / runs);
    state.counters["buildSeconds"] = build / runs;
    state.counters["sendSeconds"] = send / runs;
    state.counters["verifySeconds"] = verify / runs;
    state.counters["importSeconds"] = import / runs;
    state.counters["packageMB"] = static_cast<double>(packageBytes) / 1e6;
    // Deleted after the loop, because every iteration builds from the saved project in this
    // folder.
    workFolder.deleteRecursively();
}
BENCHMARK(BM_PhoneProjectIntoTheLibrary)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
} // namespace
