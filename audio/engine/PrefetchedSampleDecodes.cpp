/*
 * Decodes a batch of sample files on several threads, then serves the results through a decoder
 * function that falls back to decoding on the spot. decode blocks until its threads finish, and
 * the calling thread alone fills the map. The map has no lock, so decode must not overlap with
 * lookups on another thread.
 */
#include "audio/engine/PrefetchedSampleDecodes.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace nolk::audio
{

namespace
{
constexpr unsigned int mostDecodingThreads = 8;
} // namespace

PrefetchedSampleDecodes::PrefetchedSampleDecodes(std::int64_t maximumFrames) : shared(std::make_shared<Shared>())
{
    shared->maximumFrames = maximumFrames;
}

void PrefetchedSampleDecodes::decode(const std::vector<juce::File>& files, const std::function<bool()>& stopRequested)
{
    std::vector<juce::File> pending;
    for (const auto& file : files)
    {
        const auto path = file.getFullPathName();
        // Skips paths already held or already queued, so a repeated file is decoded once.
        if (file.existsAsFile() && shared->decoded.count(path) == 0
            && std::none_of(pending.begin(), pending.end(), [&path](const juce::File& other) {
                   return other.getFullPathName() == path;
               }))
            pending.push_back(file);
    }
    if (pending.empty())
        return;

    std::vector<DecodedSampleFile> results(pending.size());
    std::atomic<std::size_t> next { 0 };
    const auto maximumFrames = shared->maximumFrames;
    const auto work = [&] {
        // The atomic counter gives each index to one thread, so every result slot has a single
        // writer and needs no lock.
        for (std::size_t index = next++; index < pending.size(); index = next++)
        {
            // An exception leaving a helper thread's function would terminate the program.
            try
            {
                results[index] = decodeWholeSampleFile(pending[index], maximumFrames, stopRequested);
            }
            catch (const std::bad_alloc&)
            {
                results[index] = {}; // decoded again when asked for, where the failure is handled
            }
        }
    };
    // hardware_concurrency may report 0, hence the minimum of 1. The caller works too: eight cores
    // and three files give three threads, two of them helpers.
    const auto threads = std::clamp<std::size_t>(std::max(1u, std::thread::hardware_concurrency()), 1,
                                                 std::min<std::size_t>(mostDecodingThreads, pending.size()));
    std::vector<std::thread> helpers;
    for (std::size_t helper = 1; helper < threads; ++helper)
        helpers.emplace_back(work);
    work();
    // The helpers use this function's locals by reference, so they must end before the results are
    // read or the function returns.
    for (auto& helper : helpers)
        helper.join();

    // Files without audio are not stored, so a later request tries them again.
    for (std::size_t index = 0; index < pending.size(); ++index)
        if (results[index].audio != nullptr)
            shared->decoded.emplace(pending[index].getFullPathName(), std::move(results[index]));
}

SampleFileDecoder PrefetchedSampleDecodes::decoder() const
{
    // The weak pointer lets a decoder outlive the prefetched results; it then decodes directly. It
    // does the same when the frame limit differs from the one used for prefetching.
    return [weak = std::weak_ptr<Shared>(shared)](const juce::File& file, std::int64_t maximumFrames) {
        if (const auto prefetched = weak.lock(); prefetched != nullptr && prefetched->maximumFrames == maximumFrames)
            if (const auto found = prefetched->decoded.find(file.getFullPathName()); found != prefetched->decoded.end())
                return found->second;
        return decodeWholeSampleFile(file, maximumFrames);
    };
}

std::size_t PrefetchedSampleDecodes::decodedFileCount() const
{
    return shared->decoded.size();
}

} // namespace nolk::audio
