# talvik_subsystem(NAME DIR...) builds the .cpp files of the given folders (not recursive) as the
# object library talvik_NAME and adds its objects to talvik. Folders with no sources add nothing.
# Warnings stop the build in the sanitizer flavours, which CI builds with one known compiler; an optimised
# build by another compiler or level finds warnings of its own, and a game maker's build must not stop on them.
set(_talvik_werror_default OFF)
if(TALVIK_SANITIZE OR TALVIK_TSAN)
    set(_talvik_werror_default ON)
endif()
option(TALVIK_WARNINGS_AS_ERRORS "Stop the build on a compiler warning" ${_talvik_werror_default})
set(TALVIK_WARNINGS -Wall -Wextra)
if(TALVIK_WARNINGS_AS_ERRORS)
    list(APPEND TALVIK_WARNINGS -Werror)
endif()
if(TALVIK_FUZZ)
    # Warnings are GCC's to judge; the fuzz build with clang must not stop on its different set.
    set(TALVIK_WARNINGS -Wall -Wextra -Wno-unknown-warning-option)
endif()

# Unity batches cut the cost of parsing the same headers once per file; they also catch names that
# clash between files (each file's anonymous namespace is shared with its batch).
option(TALVIK_UNITY_BUILD "Compile each target's sources in batches (unity build)" ON)
set(TALVIK_UNITY_BATCH 16 CACHE STRING "Source files per unity batch")
# Measured: with unity batches a precompiled header costs about what it saves (its own compile, then
# loading it once per batch), so it is on by default only when each file is compiled on its own.
set(_talvik_pch_default ON)
if(TALVIK_UNITY_BUILD)
    set(_talvik_pch_default OFF)
endif()
option(TALVIK_PRECOMPILED_HEADERS "Precompile the heavy headers many files include" ${_talvik_pch_default})

# talvik_build_economy(TARGET [PCH header...]): the compile-time settings every target of ours shares,
# so a new folder gets them without its own lines.
function(talvik_build_economy target)
    if(TALVIK_UNITY_BUILD)
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TALVIK_UNITY_BATCH})
    endif()
    if(ARGN AND TALVIK_PRECOMPILED_HEADERS)
        target_precompile_headers(${target} PRIVATE ${ARGN})
    endif()
endfunction()

function(talvik_subsystem name)
    set(sources)
    foreach(dir ${ARGN})
        file(GLOB found CONFIGURE_DEPENDS ${TALVIK_SOURCE_DIR}/${dir}/*.cpp ${TALVIK_SOURCE_DIR}/${dir}/*.c)
        list(APPEND sources ${found})
    endforeach()
    if(NOT sources)
        return()
    endif()
    add_library(talvik_${name} OBJECT ${sources})
    target_include_directories(talvik_${name} PUBLIC ${TALVIK_SOURCE_DIR}/talvik ${TALVIK_SOURCE_DIR})
    target_link_libraries(talvik_${name} PUBLIC talvik_deps)
    target_compile_options(talvik_${name} PRIVATE ${TALVIK_WARNINGS})
    target_sources(talvik PRIVATE $<TARGET_OBJECTS:talvik_${name}>)
    talvik_build_economy(talvik_${name})
endfunction()
