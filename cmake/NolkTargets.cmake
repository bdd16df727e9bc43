# Helpers shared by every library of the project.

# Warnings apply to our own code only; JUCE's headers come in as system headers.
function(nolk_apply_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

# A static library of every .cpp below a folder, found again whenever a file is
# added: nolk_add_library(<target> <folder> [EXCLUDE <regex>]).
function(nolk_add_library target directory)
    cmake_parse_arguments(ARG "" "EXCLUDE" "" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${directory}/*.cpp")
    if(ARG_EXCLUDE)
        list(FILTER sources EXCLUDE REGEX "${ARG_EXCLUDE}")
    endif()
    if(NOT sources)
        # A folder whose first sources have not arrived yet still links.
        set(anchor "${CMAKE_CURRENT_BINARY_DIR}/${target}_anchor.cpp")
        file(WRITE "${anchor}" "// empty library\n")
        set(sources "${anchor}")
    endif()
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}")
    nolk_apply_warnings(${target})
endfunction()

# The usual case: one library for the whole current folder.
function(nolk_add_folder_library target)
    nolk_add_library(${target} "${CMAKE_CURRENT_SOURCE_DIR}" ${ARGN})
endfunction()
