#pragma once

#include "link/NolkTransferServerOptions.h"
#include "tests/link/ObservedPalloImporter.h"
#include "tests/link/ReceiveHarness.h"
#include "tests/support/PalloTestFiles.h"

#include <memory>
#include <string>

namespace nolk::link::test
{

// A Pallo project whose one pad plays `wavBytes` as "kick".
inline TestPackage palloProject(const std::string& wavBytes)
{
    nolk::test::PalloProjectFile file;
    file.setSample(0, "kick", wavBytes, 480);
    return TestPackage::ofBytes(file.text());
}

inline std::string kickWav(std::uint32_t seed)
{
    return nolk::test::pcmWavBytes(2, 48000, 16, 480, seed);
}

// The server imports Pallo projects through `importer`.
inline TransferServerHarness::Options withImporter(const std::shared_ptr<ObservedPalloImporter>& importer)
{
    return [importer](NolkTransferServerOptions& options) { options.libraryOptions.importers.pallo = importer; };
}

} // namespace nolk::link::test
