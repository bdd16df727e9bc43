#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nolk::desktop
{

class UndoAssetHolder;

// The audio files that the live undo steps (both sides of the history) still name. A save must
// not drop a file that an undo or redo would bring back, so every step that holds project
// content is a holder here from its recording to its destruction, and the session asks before
// it leaves a file out of the package. Message thread only.
class UndoAssetReferences
{
public:
    void add(const UndoAssetHolder& holder);
    void remove(const UndoAssetHolder& holder);

    // Every "assets/..." path the holders name; nothing when one of them cannot say.
    std::optional<std::vector<std::string>> allPaths() const;
    std::size_t holderCount() const noexcept { return holders.size(); }

private:
    std::vector<const UndoAssetHolder*> holders;
};

// Something in the undo history that names audio files: an undo step, or a gesture's start.
class UndoAssetHolder
{
public:
    UndoAssetHolder() = default;
    virtual ~UndoAssetHolder();
    UndoAssetHolder(const UndoAssetHolder&) = delete;
    UndoAssetHolder& operator=(const UndoAssetHolder&) = delete;

    // Counts this holder in until it is destroyed; a second call does nothing.
    void attachTo(std::shared_ptr<UndoAssetReferences> references);
    const std::shared_ptr<UndoAssetReferences>& attachedReferences() const noexcept { return references; }

    // Appends the paths this holder names; false when it cannot say (text it cannot read).
    virtual bool appendAssetPaths(std::vector<std::string>& paths) const = 0;

private:
    std::shared_ptr<UndoAssetReferences> references;
};

// The paths of a step's content, worked out at the first question and then kept: a step never
// changes after it is recorded.
class CachedAssetPaths
{
public:
    bool appendTo(std::vector<std::string>& paths,
                  const std::function<std::optional<std::vector<std::string>>()>& compute) const;

private:
    mutable bool computed = false;
    mutable std::optional<std::vector<std::string>> cached;
};

} // namespace nolk::desktop
