#pragma once

// What a writer that keeps its last text's pieces wrote anew: the bytes of the pieces of one
// text that another did not hold (told by the pieces' storage, not their content).
#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace nolk::test
{

inline std::size_t bytesWrittenAnew(const std::vector<std::shared_ptr<const std::string>>& before,
                                    const std::vector<std::shared_ptr<const std::string>>& now)
{
    std::set<const std::string*> kept;
    for (const auto& piece : before)
        kept.insert(piece.get());
    std::size_t bytes = 0;
    for (const auto& piece : now)
        if (kept.count(piece.get()) == 0)
            bytes += piece->size();
    return bytes;
}

} // namespace nolk::test
