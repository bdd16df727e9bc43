#pragma once

#include <string>
#include <vector>

namespace nolk::platform
{

// Starts a program that outlives nothing of ours: no shell reads the arguments,
// and the program is handed to the system so it never waits to be reaped.
// Returns false when the program could not be started (no process, or the
// program missing or not executable, which the exec reports back before this
// returns); whether the program itself runs well is its own business. The
// first argument is the program, looked up on PATH.
bool launchDetachedProcess(const std::vector<std::string>& arguments);

// Shows a folder in the user's file manager through xdg-open; the path is one argument.
bool revealFolderInFileManager(const std::string& folder);

// Hands a file or folder to xdg-open, which shows it with the desktop's handler for its type (a
// zip in the archive manager, a folder in the file manager); the path is one argument.
bool openWithDefaultApplication(const std::string& path);

} // namespace nolk::platform
