# Writes the checksum that the compiler cache reads in place of a clang precompiled header (its
# "pch_external_checksum"): cmake -DCOMPILER=<clang++> -DHEADER=<.pch> -DBUILD_DIR=<dir>
# -DSOURCE_DIR=<dir> -P NolkPrecompiledHeaderChecksum.cmake writes <.pch>.sum.
#
# A precompiled header holds the paths of the folder it was built in, so its bytes differ from one
# checkout to the next and every file compiled with it would miss the cache in another folder.
# The checksum is made of what the header means instead: the options, predefined macros and input
# files that clang lists for it, with the two folders' paths left out, and the content of each
# input file.
execute_process(COMMAND "${COMPILER}" -cc1 -module-file-info "${HEADER}"
    OUTPUT_VARIABLE information RESULT_VARIABLE status ERROR_QUIET)
if(NOT status EQUAL 0)
    # Without a checksum the cache hashes the header itself: still right, only missed elsewhere.
    file(REMOVE "${HEADER}.sum")
    return()
endif()

# Square brackets and semicolons would confuse the list of lines; the checksum only needs them
# kept apart from other characters.
string(REPLACE "[" "<" information "${information}")
string(REPLACE "]" ">" information "${information}")
string(REPLACE ";" "," information "${information}")
string(REPLACE "\n" ";" lines "${information}")
set(meaning "")
foreach(line IN LISTS lines)
    if(line MATCHES "^Information for module file")
        continue()
    endif()
    # "Input file: <path>", with " [System]" (here " <System>") after a system header.
    if(line MATCHES "^ *Input file: (.+)$")
        set(input "${CMAKE_MATCH_1}")
        string(REGEX REPLACE " <[A-Za-z]+>$" "" path "${input}")
        set(content "missing")
        if(EXISTS "${path}")
            file(SHA256 "${path}" content)
        endif()
        string(REPLACE "${BUILD_DIR}" "<build>" input "${input}")
        string(REPLACE "${SOURCE_DIR}" "<source>" input "${input}")
        string(APPEND meaning "${input} ${content}\n")
    else()
        string(REPLACE "${BUILD_DIR}" "<build>" line "${line}")
        string(REPLACE "${SOURCE_DIR}" "<source>" line "${line}")
        string(APPEND meaning "${line}\n")
    endif()
endforeach()
string(SHA256 checksum "${meaning}")
file(WRITE "${HEADER}.sum" "${checksum}\n")
