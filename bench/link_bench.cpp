#include "link/NolkRandomSource.h"
#include "link/NolkSecureEnvelope.h"
#include "link/NolkSecureSession.h"
#include "link/NolkTransferFrame.h"

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

using namespace nolk::link;

// The phone link moves a package in 1 MiB chunks, each sealed by the phone and opened by the
// desktop; pairing is one handshake. These measure both without the network.

namespace
{
void BM_SealAndOpenChunkEnvelope(benchmark::State& state)
{
    startCryptographicLibrary();
    std::array<std::uint8_t, 32> key {};
    key.fill(0x5a);
    const std::array<std::uint8_t, 4> prefix { 1, 2, 3, 4 };
    const NolkEnvelopeKey direction { key.data(), prefix.data(), "p2d", "3f2b8c1e-0000-4000-8000-000000000001" };

    const std::vector<std::uint8_t> chunk(1'048'576 + 12, 0x33);
    std::vector<std::uint8_t> envelope;
    NolkTransferFrame inner;
    std::string error;
    std::uint64_t sequence = 0;

    for (auto _ : state)
    {
        sealEnvelope(direction, sequence, static_cast<std::uint32_t>(NolkTransferFrameType::chunk), chunk, envelope);
        if (! openEnvelope(direction, sequence, envelope, inner, error))
            state.SkipWithError("the envelope did not open");
        ++sequence;
        benchmark::DoNotOptimize(inner.payload.data());
    }

    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(chunk.size()));
}
BENCHMARK(BM_SealAndOpenChunkEnvelope)->Unit(benchmark::kMillisecond);

// Both sides of one pairing, from the phone's hello to both being ready.
void BM_FullHandshake(benchmark::State& state)
{
    std::string error;

    for (auto _ : state)
    {
        NolkSecureSession phone(NolkSecureRole::client);
        NolkSecureSession desktop(NolkSecureRole::server);
        juce::var hello, serverHello, clientAuth, serverAuth;
        const bool ready = phone.beginClient("Phone", "1.0", "bonjour", "314159", hello, error)
                        && desktop.acceptClientHello(hello, "3f2b8c1e-0000-4000-8000-000000000001", "Desktop", "314159", serverHello, error)
                        && phone.finishClientChallenge(serverHello, clientAuth, error) && desktop.finishServerAuth(clientAuth, serverAuth, error)
                        && phone.finishClientReady(serverAuth, error);
        if (! ready)
            state.SkipWithError(error.c_str());
    }
}
BENCHMARK(BM_FullHandshake)->Unit(benchmark::kMicrosecond);
} // namespace
