#pragma once

#include <optional>
#include <utility>

namespace nolk::ui
{

// What a component's painting last read from the project, so that a change of the project
// repaints the component only when that differs. Every notification that may change what the
// component shows asks `differs` instead of repainting at once.
template <typename Inputs>
class DrawnInputs
{
public:
    // Keeps `now`; whether it differs from the inputs kept before (always, the first time).
    bool differs(Inputs now)
    {
        if (kept.has_value() && *kept == now)
            return false;
        kept = std::move(now);
        return true;
    }

private:
    std::optional<Inputs> kept;
};

} // namespace nolk::ui
