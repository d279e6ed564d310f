# fuzz-replay: every target compiled once under its own entry name, a table of them, one test per target
# replaying tests/fixtures/fuzz/<name> and the seeds tools/fuzz-seeds.py writes.
find_package(Python3 COMPONENTS Interpreter REQUIRED)
set(_replay_dir ${CMAKE_CURRENT_BINARY_DIR}/replay)
set(_decls "")
set(_rows "")
set(_names "")
foreach(source ${TALVIK_FUZZ_TARGETS})
    get_filename_component(name ${source} NAME_WE)
    set_source_files_properties(${source} PROPERTIES COMPILE_DEFINITIONS "LLVMFuzzerTestOneInput=talvik_fuzz_${name}")
    string(APPEND _decls "extern \"C\" int talvik_fuzz_${name}(const uint8_t* data, size_t size);\n")
    string(APPEND _rows "    {\"${name}\", &talvik_fuzz_${name}},\n")
    list(APPEND _names ${name})
endforeach()
# A reproducer folder no target has would never be played: each folder is named after the target that reads it.
file(GLOB _fixture_folders LIST_DIRECTORIES true ${PROJECT_SOURCE_DIR}/tests/fixtures/fuzz/*)
foreach(folder ${_fixture_folders})
    get_filename_component(fixture ${folder} NAME)
    if(IS_DIRECTORY ${folder} AND NOT fixture IN_LIST _names)
        message(FATAL_ERROR "tests/fixtures/fuzz/${fixture}: no fuzz target of that name replays it "
                            "(fuzz/targets/${fixture}.cpp)")
    endif()
endforeach()
file(WRITE ${_replay_dir}/FuzzReplayTable.h.in
    "#pragma once\n#include <cstddef>\n#include <cstdint>\n\n${_decls}\n"
    "struct FuzzReplayTarget {\n    const char* name;\n    int (*run)(const uint8_t* data, size_t size);\n};\n\n"
    "inline const FuzzReplayTarget kFuzzReplayTargets[] = {\n${_rows}};\n")
configure_file(${_replay_dir}/FuzzReplayTable.h.in ${_replay_dir}/FuzzReplayTable.h COPYONLY)

add_executable(fuzz-replay ${CMAKE_CURRENT_SOURCE_DIR}/replay/replay_main.cpp ${TALVIK_FUZZ_TARGETS})
# Each target keeps its own file: their file-local helpers share names.
set_target_properties(fuzz-replay PROPERTIES UNITY_BUILD OFF)
target_include_directories(fuzz-replay PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/targets ${PROJECT_SOURCE_DIR}/tests/kit ${_replay_dir})
target_link_libraries(fuzz-replay PRIVATE talvik talvik_mozjs talvik_recast)
add_dependencies(fuzz-replay talvik_editor_schema)

add_executable(fuzz-seed-images ${CMAKE_CURRENT_SOURCE_DIR}/seeds/seed_images.cpp)
target_link_libraries(fuzz-seed-images PRIVATE talvik)

set(_seeds ${CMAKE_BINARY_DIR}/fuzz-seeds)
add_test(NAME fuzz.seeds COMMAND ${CMAKE_COMMAND} -E env bash -c
    "rm -rf '${_seeds}' && '${Python3_EXECUTABLE}' '${TALVIK_SOURCE_DIR}/tools/fuzz-seeds.py' '${_seeds}' && '$<TARGET_FILE:fuzz-seed-images>' '${_seeds}/image'")
set_tests_properties(fuzz.seeds PROPERTIES FIXTURES_SETUP fuzz_seeds TIMEOUT 300)
foreach(name ${_names})
    add_test(NAME fuzz.${name} COMMAND fuzz-replay ${name} ${TALVIK_SOURCE_DIR}/tests/fixtures/fuzz/${name}
             ${_seeds}/${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set(_environment "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/lsan.supp:print_suppressions=0")
    set_tests_properties(fuzz.${name} PROPERTIES FIXTURES_REQUIRED fuzz_seeds TIMEOUT 600 ENVIRONMENT
        "${_environment}")
endforeach()
