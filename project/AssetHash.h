#pragma once

#include <string>

namespace nolk::project
{

// A content hash of a stored asset; only an empty text is unusable.
class AssetHash
{
public:
    explicit AssetHash(std::string hash);

    const std::string& value() const noexcept { return text; }
    bool isValid() const noexcept { return ! text.empty(); }

    bool operator==(const AssetHash&) const = default;

private:
    std::string text;
};

} // namespace nolk::project
