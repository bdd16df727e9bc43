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

# JUCE's module headers are most of a file's compile time, the GUI ones above all, so every library,
# test and benchmark binary reads them precompiled. Making a precompiled header takes about half a
# minute, and one serves every compile with the same position independence (-fPIC for libraries,
# -fPIE for executables), optimisation (-O0 or not) and predefined macros that its headers read.
# So a tree makes at most three, each of all the modules' headers: one for the libraries, one for
# the test code (compiled with the test code's options) and one for the other executables, and
# each target reuses one: nolk_precompile_juce(<target> [TEST_CODE]).
set(NOLK_JUCE_HEADERS <juce_core/juce_core.h> <juce_events/juce_events.h>
    <juce_audio_basics/juce_audio_basics.h> <juce_audio_formats/juce_audio_formats.h>
    <juce_audio_devices/juce_audio_devices.h> <juce_data_structures/juce_data_structures.h>
    <juce_graphics/juce_graphics.h> <juce_gui_basics/juce_gui_basics.h>
    <juce_audio_processors/juce_audio_processors.h>)

# The owners of those headers: object libraries of one empty file each, built before the first
# target that reuses them. Called once JUCE's library is defined.
#
# clang's precompiled header holds the paths of the build folder, so the compiler cache would miss
# every file compiled with it in another checkout. With clang each owner therefore writes a
# checksum of what its header means beside it, which the cache hashes instead
# (NolkPrecompiledHeaderChecksum.cmake), and the files that use it name only the header, as a path
# the cache rewrites relative to the tree (not also its source header by absolute path).
function(nolk_add_precompiled_juce_headers anchor)
    set(owners nolk_juce_headers_for_libraries nolk_juce_headers_for_executables nolk_juce_headers_for_tests)
    foreach(owner IN LISTS owners)
        add_library(${owner} STATIC "${anchor}")
        set_target_properties(${owner} PROPERTIES UNITY_BUILD OFF)
        target_link_libraries(${owner} PRIVATE nolk_juce)
        target_precompile_headers(${owner} PRIVATE ${NOLK_JUCE_HEADERS})
        if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
            add_custom_command(TARGET ${owner} POST_BUILD
                COMMAND "${CMAKE_COMMAND}" "-DCOMPILER=${CMAKE_CXX_COMPILER}"
                        "-DHEADER=${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${owner}.dir/cmake_pch.hxx.pch"
                        "-DBUILD_DIR=${PROJECT_BINARY_DIR}" "-DSOURCE_DIR=${PROJECT_SOURCE_DIR}"
                        -P "${PROJECT_SOURCE_DIR}/cmake/NolkPrecompiledHeaderChecksum.cmake"
                VERBATIM)
        endif()
    endforeach()
    # An executable's code is position independent as an executable's (-fPIE), not a library's.
    set_target_properties(nolk_juce_headers_for_executables nolk_juce_headers_for_tests
        PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    target_compile_options(nolk_juce_headers_for_executables PRIVATE -fPIE)
    target_compile_options(nolk_juce_headers_for_tests PRIVATE -fPIE ${NOLK_TEST_CODE_OPTIONS})
endfunction()

function(nolk_precompile_juce target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "TEST_CODE" "" "")
    get_target_property(type ${target} TYPE)
    if(arg_TEST_CODE)
        target_precompile_headers(${target} REUSE_FROM nolk_juce_headers_for_tests)
    elseif(type STREQUAL "EXECUTABLE")
        target_precompile_headers(${target} REUSE_FROM nolk_juce_headers_for_executables)
    else()
        target_precompile_headers(${target} REUSE_FROM nolk_juce_headers_for_libraries)
    endif()
endfunction()

# The paths a test or benchmark binary is given (see tests/support/BuildPaths.h), defined in a
# small file written for that binary alone and compiled outside the unity units: a path in a
# compile definition would make every unit of the binary differ from one checkout to the next.
# nolk_add_build_paths(<target> <name> <path> [<name> <path>...]); paths may hold generator
# expressions.
function(nolk_add_build_paths target)
    set(text "// Written by the build: this tree's paths for ${target}.\n#include \"tests/support/BuildPaths.h\"\n")
    string(APPEND text "\nnamespace nolk::test::buildPaths\n{\n\n")
    set(pairs ${ARGN})
    while(pairs)
        list(POP_FRONT pairs name path)
        string(APPEND text "const char ${name}[] = \"${path}\";\n")
    endwhile()
    string(APPEND text "\n} // namespace nolk::test::buildPaths\n")
    get_target_property(binary_dir ${target} BINARY_DIR)
    set(file "${binary_dir}/NolkBuildPaths/${target}.cpp")
    file(GENERATE OUTPUT "${file}" CONTENT "${text}")
    target_sources(${target} PRIVATE "${file}")
    set_source_files_properties("${file}" TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}")
endfunction()

# The unity units, written by us rather than by CMake: CMake's own name every source by its
# absolute path, so a checkout in another folder misses the compiler cache for every unit. Ours
# include each source by its path below the source tree, found through the tree's include folder,
# which the cache sees as a relative path. Sources with options of their own stay out, as they
# would of CMake's units. nolk_write_unity_units(<directory>) does this for every target of that
# directory and the ones below it that asked for a unity build.
set(NOLK_UNITY_EXCLUDING_PROPERTIES SKIP_UNITY_BUILD_INCLUSION SKIP_PRECOMPILE_HEADERS COMPILE_OPTIONS
    COMPILE_DEFINITIONS COMPILE_FLAGS INCLUDE_DIRECTORIES)

function(nolk_write_unity_units_of_target target)
    get_target_property(unity ${target} UNITY_BUILD)
    get_target_property(type ${target} TYPE)
    if(NOT unity OR NOT type MATCHES "^(STATIC_LIBRARY|EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY)$")
        return()
    endif()
    get_target_property(target_source_dir ${target} SOURCE_DIR)
    get_target_property(target_binary_dir ${target} BINARY_DIR)
    get_target_property(sources ${target} SOURCES)
    get_target_property(batch_size ${target} UNITY_BUILD_BATCH_SIZE)
    if(NOT batch_size)
        set(batch_size 16)
    endif()

    set(kept)
    set(batch)
    set(units)
    foreach(source IN LISTS sources)
        set(absolute "${source}")
        if(NOT source MATCHES "[$]<" AND NOT IS_ABSOLUTE "${source}")
            set(absolute "${target_source_dir}/${source}")
        endif()
        set(excluded FALSE)
        foreach(property IN LISTS NOLK_UNITY_EXCLUDING_PROPERTIES)
            get_source_file_property(value "${absolute}" DIRECTORY "${target_source_dir}" ${property})
            if(value)
                set(excluded TRUE)
            endif()
        endforeach()
        file(RELATIVE_PATH below_tree "${PROJECT_SOURCE_DIR}" "${absolute}")
        if(excluded OR source MATCHES "[$]<" OR NOT absolute MATCHES "[.]cpp$" OR below_tree MATCHES "^[.][.]/")
            list(APPEND kept "${source}")
        else()
            list(APPEND batch "${below_tree}")
        endif()
        list(LENGTH batch batch_length)
        if(batch_length EQUAL batch_size)
            list(APPEND units "${batch}")
            list(APPEND units "|")
            set(batch)
        endif()
    endforeach()
    if(batch)
        list(APPEND units "${batch}")
        list(APPEND units "|")
    endif()

    set(unit_index 0)
    set(unit_text "")
    set(unit_sources)
    foreach(entry IN LISTS units)
        if(entry STREQUAL "|")
            set(unit_file "${target_binary_dir}/NolkUnity/${target}/unity_${unit_index}.cpp")
            # Written only when it changes, so that a re-run of CMake recompiles nothing.
            set(old_text "")
            if(EXISTS "${unit_file}")
                file(READ "${unit_file}" old_text)
            endif()
            if(NOT old_text STREQUAL unit_text)
                file(WRITE "${unit_file}" "${unit_text}")
            endif()
            list(APPEND unit_sources "${unit_file}")
            math(EXPR unit_index "${unit_index} + 1")
            set(unit_text "")
        else()
            string(APPEND unit_text "#include \"${entry}\"\n")
        endif()
    endforeach()

    set_property(TARGET ${target} PROPERTY SOURCES ${kept} ${unit_sources})
    set_property(TARGET ${target} PROPERTY UNITY_BUILD OFF)
    target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}")
endfunction()

function(nolk_write_unity_units directory)
    get_property(targets DIRECTORY "${directory}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        nolk_write_unity_units_of_target(${target})
    endforeach()
    get_property(subdirectories DIRECTORY "${directory}" PROPERTY SUBDIRECTORIES)
    foreach(subdirectory IN LISTS subdirectories)
        nolk_write_unity_units(${subdirectory})
    endforeach()
endfunction()
