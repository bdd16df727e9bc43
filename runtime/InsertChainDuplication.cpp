/*
 * Copies the whole chain first, then renames the inserts in the copy, so the original and its
 * other settings stay untouched.
 */
#include "runtime/InsertChainDuplication.h"

#include <juce_core/juce_core.h>

namespace nolk::runtime
{

DuplicatedInsertChain duplicatedInsertChain(const domain::InsertEffectChain& chain)
{
    DuplicatedInsertChain duplicate;
    duplicate.chain = chain;

    for (auto& insert : duplicate.chain.effects)
    {
        auto freshId = juce::Uuid().toString().toStdString();
        // Recorded before the next line, while insert.id is still old and freshId not yet moved.
        duplicate.renamedIds.emplace_back(insert.id, freshId);
        insert.id = std::move(freshId);

        if (insert.isExternalPlugin())
            insert.plugin.sharedInstanceId = juce::Uuid().toString().toStdString();
    }

    return duplicate;
}

} // namespace nolk::runtime
