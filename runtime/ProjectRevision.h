#pragma once

#include <cstdint>

namespace nolk::runtime
{

// How far the open project has moved: whether it has unsaved changes, the model generation
// that every change advances (a job started at one generation finds its result stale at
// another) and how often the project was replaced as a whole (a new, loaded or restored one).
class ProjectRevision
{
public:
    bool isDirty() const noexcept { return dirty; }
    std::uint32_t modelGeneration() const noexcept { return generation; }
    std::uint32_t wholeProjectReplacementCount() const noexcept { return replacements; }

    // An edit: unsaved, and the next generation.
    void markChanged() noexcept;
    // Unsaved, at the same generation (a change the model does not hold).
    void markDirty() noexcept { dirty = true; }
    // Saved, loaded or replaced with this state of unsaved changes.
    void setDirty(bool unsaved) noexcept { dirty = unsaved; }
    // The next generation without a change of its own (the model or its files were replaced).
    void advanceGeneration() noexcept { ++generation; }
    void countWholeProjectReplacement() noexcept { ++replacements; }

private:
    bool dirty { false };
    std::uint32_t generation { 0 };
    std::uint32_t replacements { 0 };
};

} // namespace nolk::runtime
