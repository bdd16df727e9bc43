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

# JUCE's module headers are most of a file's compile time, the GUI ones above all: a library
# reads those its folder uses precompiled. A precompiled header serves only files compiled with
# the options it was made with, so each target makes its own:
# nolk_precompile_juce(<target> CORE|AUDIO|GUI [<more headers>...]).
set(NOLK_JUCE_CORE_HEADERS <juce_core/juce_core.h> <juce_events/juce_events.h>)
set(NOLK_JUCE_AUDIO_HEADERS ${NOLK_JUCE_CORE_HEADERS}
    <juce_audio_basics/juce_audio_basics.h> <juce_audio_formats/juce_audio_formats.h>
    <juce_audio_devices/juce_audio_devices.h>)
set(NOLK_JUCE_GUI_HEADERS ${NOLK_JUCE_AUDIO_HEADERS}
    <juce_data_structures/juce_data_structures.h> <juce_graphics/juce_graphics.h>
    <juce_gui_basics/juce_gui_basics.h> <juce_audio_processors/juce_audio_processors.h>)
function(nolk_precompile_juce target set)
    target_precompile_headers(${target} PRIVATE ${NOLK_JUCE_${set}_HEADERS} ${ARGN})
endfunction()
