#pragma once

#include <cstdint>
#include <string>

namespace nolk::link
{

// Everything the phone shows of its transfer. The client changes it under its lock and
// hands out copies.
struct NolkProjectTransferClientState
{
    bool running { false };
    // The desktop confirmed the import.
    bool completed { false };
    // The phase, in upper case.
    std::string statusText;
    // The latest message or failure text.
    std::string detailText;
    // Bytes the desktop has acknowledged.
    std::uint64_t bytesSent { 0 };
    std::uint64_t totalBytes { 0 };
    // The acknowledged offset a resume starts from.
    std::uint64_t resumeOffset { 0 };
    int lastChunkIndex { -1 };
    bool resumeAvailable { false };
    // The package build's message.
    std::string packageText;
    // Resume progress or the reason a resume was refused.
    std::string resumeText;
};

} // namespace nolk::link
