#pragma once

#include <dlfcn.h>

namespace nolk::platform
{

// A client library opened on first use, where a program that links it would load it (and all it
// brings) at every start: a function of it found by name, false when the library lacks it.
template <typename Function>
bool bindSharedLibraryFunction(void* library, Function& function, const char* name) noexcept
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

// The table of the functions `bind` finds in the library of that soname, opened once (the
// table is one per type) and never closed: its threads may outlive any one user, and a process
// that links the library already (a test's own client of it) gets that same copy. Null when the
// library is not installed or lacks a function.
template <typename Table>
const Table* openSharedLibraryTable(const char* soname, bool (*bind)(void*, Table&) noexcept) noexcept
{
    void* const library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return nullptr;
    static Table functions;
    return bind(library, functions) ? &functions : nullptr;
}

} // namespace nolk::platform
