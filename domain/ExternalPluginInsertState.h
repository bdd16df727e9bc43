#pragma once

#include <cstdint>
#include <string>

namespace nolk::domain
{

// Saved form of a hosted plug-in: a pad's instrument, an insert effect or an instrument
// track's plug-in.
struct ExternalPluginInsertState
{
    std::string name;
    std::string descriptiveName; // preferred for labels when not empty
    std::string formatName;
    std::string identifier;
    std::string fileOrIdentifier;
    std::string manufacturerName;
    std::string category;
    std::string version;
    std::string stateBase64;
    std::string sharedInstanceId;
    std::int32_t padNoteMidi { 60 }; // 36..96
    std::int32_t uniqueId { 0 };
    std::int32_t deprecatedUid { 0 };

    // Name, format and identifier are enough to find the plug-in again; nothing else is examined.
    bool isValid() const noexcept;

    bool operator==(const ExternalPluginInsertState&) const = default;
};

} // namespace nolk::domain
