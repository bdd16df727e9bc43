#include "desktop/controller/DesktopPhoneImportPanel.h"

namespace nolk::desktop
{

namespace
{

void callIfSet(const std::function<void()>& function)
{
    if (function)
        function();
}

} // namespace

DesktopPhoneImportPanel::DesktopPhoneImportPanel(Ports portsToUse) : ports(std::move(portsToUse))
{
}

void DesktopPhoneImportPanel::open()
{
    // The project list must be current before an imported project can arrive in it.
    callIfSet(ports.refreshSettingsProjectList);
    delivered = false;
    manualViewFlag = 0;
    if (ports.pageCount && ports.pageCount() > 0)
    {
        page = 0;
        callIfSet(ports.refreshPageButtons);
    }
    callIfSet(ports.show);
    callIfSet(ports.startImportSession);
    callIfSet(ports.repaint);
}

void DesktopPhoneImportPanel::close()
{
    callIfSet(ports.stopImportSession);
    callIfSet(ports.hide);
}

} // namespace nolk::desktop
