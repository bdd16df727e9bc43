/*
 * Keeps one undo sample per pad and the set of busy pads. An undo copy is stored, then taken once,
 * which also forgets it.
 */
#include "runtime/PadSampleEditState.h"

#include "runtime/PadSampleEditJobBody.h"

#include <utility>

namespace nolk::runtime
{

PadSampleEditState::PadSampleEditState()
    : jobBody(std::make_shared<PadSampleEditJobBody>())
{
}

void PadSampleEditState::keepUndoCopy(const domain::PadTrackId& pad, domain::AudioSampleSource sample)
{
    undoCopies.insert_or_assign(pad, std::move(sample));
}

std::optional<domain::AudioSampleSource> PadSampleEditState::takeUndoCopy(const domain::PadTrackId& pad)
{
    const auto kept = undoCopies.find(pad);
    if (kept == undoCopies.end())
        return std::nullopt;

    // Moved out before the erase, which destroys the map's element.
    auto sample = std::move(kept->second);
    undoCopies.erase(kept);
    return sample;
}

std::vector<std::string> PadSampleEditState::undoCopyAssetPaths() const
{
    std::vector<std::string> paths;
    paths.reserve(undoCopies.size());
    for (const auto& [pad, kept] : undoCopies)
        paths.push_back(kept.asset.packageRelativeAssetPath);
    return paths;
}

void PadSampleEditState::forgetPads()
{
    // The snap generation, job body and analysis reader stay. A later jobFinished() for a
    // forgotten pad does nothing.
    padsInProgress.clear();
    undoCopies.clear();
}

} // namespace nolk::runtime
