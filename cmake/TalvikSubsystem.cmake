# talvik_subsystem(NAME DIR...) builds the .cpp files of the given folders (not recursive) as the
# object library talvik_NAME and adds its objects to talvik. Folders with no sources add nothing.
set(TALVIK_WARNINGS -Wall -Wextra -Werror)
if(TALVIK_FUZZ)
    # Warnings are GCC's to judge; the fuzz build with clang must not stop on its different set.
    set(TALVIK_WARNINGS -Wall -Wextra -Wno-unknown-warning-option)
endif()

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
endfunction()
