/*
 * Gathers asset paths from a list of raw, non-owning holder pointers; holders join through
 * attachTo and leave in their base destructor. An attached holder shares ownership of the list, so
 * the list is still there when that destructor runs. One holder that cannot answer empties the
 * whole result, so a caller never gets a partial list.
 */
#include "desktop/controller/undo/UndoAssetReferences.h"

#include <algorithm>

namespace nolk::desktop
{

void UndoAssetReferences::add(const UndoAssetHolder& holder)
{
    if (std::find(holders.begin(), holders.end(), &holder) == holders.end())
        holders.push_back(&holder);
}

void UndoAssetReferences::remove(const UndoAssetHolder& holder)
{
    holders.erase(std::remove(holders.begin(), holders.end(), &holder), holders.end());
}

std::optional<std::vector<std::string>> UndoAssetReferences::allPaths() const
{
    std::vector<std::string> paths;
    for (const auto* holder : holders)
        if (!holder->appendAssetPaths(paths))
            return std::nullopt;
    return paths;
}

UndoAssetHolder::~UndoAssetHolder()
{
    if (references != nullptr)
        references->remove(*this);
}

void UndoAssetHolder::attachTo(std::shared_ptr<UndoAssetReferences> referencesToJoin)
{
    if (references != nullptr || referencesToJoin == nullptr)
        return;
    references = std::move(referencesToJoin);
    references->add(*this);
}

bool CachedAssetPaths::appendTo(std::vector<std::string>& paths,
                                const std::function<std::optional<std::vector<std::string>>()>& compute) const
{
    // A failed compute is kept as well: computed turns true while cached stays empty, so later
    // calls return false without trying again.
    if (!computed)
    {
        cached = compute();
        computed = true;
    }
    if (!cached.has_value())
        return false;
    paths.insert(paths.end(), cached->begin(), cached->end());
    return true;
}

} // namespace nolk::desktop
