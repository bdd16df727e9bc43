#pragma once

#include <string>
#include <string_view>

namespace nolk::project
{

// The manifest.json of a package. Nothing reads it back: a package only needs the file to
// exist. Its format numbers belong to the package layout, not to project.json.
class PackageManifest
{
public:
    // The five lines every package gets, each ending in CR LF.
    static std::string text();

    // The same with a sixth line naming the application whose project was imported
    // ("pallo", "koala" or "ostra").
    static std::string textWithSourceFormat(std::string_view sourceFormat);
};

// A text as a package stores it: every line feed written as CR LF (one already preceded by
// a carriage return is kept as it is).
std::string withCrLfLineEnds(std::string_view text);

} // namespace nolk::project
