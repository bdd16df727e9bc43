#pragma once

// The application and versions the diagnostics tests start their service with.
#include "desktop/shell/DesktopDiagnosticsService.h"

namespace nolk::test
{

inline const desktop::DesktopDiagnosticsService::StartupInfo diagnosticsStartupInfo { "Nolk Studio", "0.2.1",
                                                                                     "0.2.100", "" };

} // namespace nolk::test
