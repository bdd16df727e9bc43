#pragma once

#include "domain/ExternalPluginInsertState.h"

namespace nolk::desktop
{

// One entry of the effect or instrument chooser: the plug-in in the form an insert or a pad
// source stores it, so a chosen entry goes into the project unchanged.
struct ExternalPluginChoice
{
    domain::ExternalPluginInsertState state;

    bool operator==(const ExternalPluginChoice&) const = default;
};

// One entry of the scanned list: every usable known plug-in, with its switch.
struct ExternalPluginListItem
{
    domain::ExternalPluginInsertState state;
    bool enabled { true };

    bool operator==(const ExternalPluginListItem&) const = default;
};

} // namespace nolk::desktop
