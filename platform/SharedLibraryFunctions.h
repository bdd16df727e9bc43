#pragma once

#include <dlfcn.h>

#include <string>

namespace nolk::platform
{

// A client library opened on first use, where a program that links it would load it (and all it
// brings) at every start: its functions found by name. The first name it lacks is kept, to say
// why its table is missing.
class SharedLibrarySymbols
{
public:
    explicit SharedLibrarySymbols(void* openedLibrary) noexcept : library(openedLibrary) {}

    // False when the library lacks the function.
    template <typename Function>
    bool bind(Function& function, const char* name) noexcept
    {
        function = reinterpret_cast<Function>(dlsym(library, name));
        if (function == nullptr && missing == nullptr)
            missing = name;
        return function != nullptr;
    }

    const char* firstMissing() const noexcept { return missing; }

private:
    void* library;
    const char* missing { nullptr };
};

// What opening a library's table came to: the table, or (null) why there is none.
template <typename Table>
struct SharedLibraryTable
{
    const Table* functions { nullptr };
    std::string failure;
};

// The table of the functions `bind` finds in the library of that soname, opened once (the
// table is one per type) and never closed: its threads may outlive any one user, and a process
// that links the library already (a test's own client of it) gets that same copy. Without a
// table, the failure is the loader's own words when the library is not installed, or names the
// first function it lacks.
template <typename Table>
SharedLibraryTable<Table> openSharedLibraryTable(const char* soname, bool (*bind)(SharedLibrarySymbols&, Table&) noexcept)
{
    void* const library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
    {
        const char* const why = dlerror();
        return { nullptr, why != nullptr ? std::string(why) : std::string(soname) + ": cannot be opened" };
    }
    static Table functions;
    SharedLibrarySymbols symbols(library);
    if (bind(symbols, functions))
        return { &functions, {} };
    const char* const missing = symbols.firstMissing();
    return { nullptr, std::string(soname) + " lacks the function " + (missing != nullptr ? missing : "asked for") };
}

} // namespace nolk::platform
