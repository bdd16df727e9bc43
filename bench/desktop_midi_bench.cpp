#include "desktop/controller/DesktopMidiFooterMonitor.h"
#include "desktop/controller/DesktopMidiInputQueue.h"
#include "desktop/controller/DesktopMidiMonitorText.h"
#include "ui/theme/ThemeSettings.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace nolk;

// The MIDI hand-over under a dense controller stream: a thread posts a 3 kHz CC sweep for
// 10 s, as a fast knob on one device does, while the message thread runs its loop. Reports how
// long each message waited in the message queue (p50, p99) and how often the footer monitor
// asked for a repaint per second.

namespace
{
void BM_MidiInputQueueLatencyUnderCcStream(benchmark::State& state)
{
    constexpr double rateHz = 3000.0;
    constexpr double seconds = 10.0;
    const int messageCount = static_cast<int>(rateHz * seconds);
    juce::ScopedJuceInitialiser_GUI juce;
    for (auto _ : state)
    {
        ui::ThemeSettings theme;
        desktop::DesktopMidiFooterMonitor monitor(theme);
        std::vector<double> latenciesMs;
        latenciesMs.reserve(static_cast<std::size_t>(messageCount));
        std::atomic<int> controls { 0 };
        desktop::DesktopMidiInputQueue queue({ [&](const juce::MidiMessage& message) {
                                                  latenciesMs.push_back(juce::Time::getMillisecondCounterHiRes()
                                                                        - message.getTimeStamp());
                                                  monitor.setMidiText(desktop::midiMonitorText(message));
                                              },
                                               [&](const desktop::MidiControlMessage&) { ++controls; }, {} });
        const auto started = std::chrono::steady_clock::now();
        std::thread midiThread([&] {
            for (int i = 0; i < messageCount; ++i)
            {
                std::this_thread::sleep_until(started + std::chrono::duration<double>(i / rateHz));
                auto message = juce::MidiMessage::controllerEvent(1, 74, i % 128);
                message.setTimeStamp(juce::Time::getMillisecondCounterHiRes());
                queue.handleIncomingMidiMessage(nullptr, message);
            }
        });
        while (controls.load() < messageCount)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
        midiThread.join();
        const auto elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

        std::sort(latenciesMs.begin(), latenciesMs.end());
        const auto at = [&](double q) {
            return latenciesMs[std::min(latenciesMs.size() - 1, static_cast<std::size_t>(q * latenciesMs.size()))];
        };
        state.counters["p50_ms"] = at(0.50);
        state.counters["p99_ms"] = at(0.99);
        state.counters["repaints_per_s"] = monitor.repaintRequestCount() / elapsed;
    }
}
BENCHMARK(BM_MidiInputQueueLatencyUnderCcStream)->Iterations(1)->Unit(benchmark::kSecond);
} // namespace
