#pragma once

#include "domain/InsertEffectChain.h"

#include <string>
#include <utility>
#include <vector>

namespace nolk::runtime
{

struct DuplicatedInsertChain
{
    domain::InsertEffectChain chain;
    std::vector<std::pair<std::string, std::string>> renamedIds; // (old id, new id) in chain order
};

// The same inserts in the same order, each under a fresh id; an external plug-in insert also
// gets a fresh shared instance id, so the copy never shares the original's plug-in instance.
DuplicatedInsertChain duplicatedInsertChain(const domain::InsertEffectChain& chain);

} // namespace nolk::runtime
