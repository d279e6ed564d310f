# Generated script bindings: tools/bindgen turns each module's tables under
# talvik/scripting/js-bindings/auto/<module>/ into C++ in the build tree, compiled into talvik_scripting.
# The hand-written bodies the tables name live in talvik/scripting/js-bindings/manual/<module>/.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(TALVIK_BINDGEN ${TALVIK_SOURCE_DIR}/tools/bindgen/bindgen.py)

function(talvik_binding_module module)
    set(tables_dir ${TALVIK_SOURCE_DIR}/talvik/scripting/js-bindings/auto/${module})
    set(out_dir ${CMAKE_BINARY_DIR}/bindings/${module})
    file(GLOB tables CONFIGURE_DEPENDS ${tables_dir}/*.bind)
    set(outputs ${out_dir}/${module}_register.cpp ${out_dir}/${module}_auto.hpp ${out_dir}/${module}.manifest.json)
    foreach(table ${tables})
        get_filename_component(stem ${table} NAME_WE)
        list(APPEND outputs ${out_dir}/${stem}.cpp)
    endforeach()
    # Plain functions of script objects (*.fns, scriptfunctions.py).
    file(GLOB function_tables CONFIGURE_DEPENDS ${tables_dir}/*.fns)
    foreach(table ${function_tables})
        get_filename_component(stem ${table} NAME_WE)
        list(APPEND outputs ${out_dir}/${stem}_functions.cpp ${out_dir}/${stem}_functions.hpp)
    endforeach()
    # Plain snapshots of native records (*.snap, snapshots.py).
    file(GLOB snapshot_tables CONFIGURE_DEPENDS ${tables_dir}/*.snap)
    foreach(table ${snapshot_tables})
        get_filename_component(stem ${table} NAME_WE)
        list(APPEND outputs ${out_dir}/${stem}_snapshots.cpp ${out_dir}/${stem}_snapshots.hpp)
        list(APPEND function_tables ${table})
    endforeach()
    # The runtime's conversion overloads (*.conv, conversions.py).
    file(GLOB conversion_tables CONFIGURE_DEPENDS ${tables_dir}/*.conv)
    foreach(table ${conversion_tables})
        get_filename_component(stem ${table} NAME_WE)
        list(APPEND outputs ${out_dir}/${stem}_conversions.cpp ${out_dir}/${stem}_conversions.hpp)
        list(APPEND function_tables ${table})
    endforeach()
    # Where hand-written functions go (*.places) and number records (*.records), places.py.
    file(GLOB place_tables CONFIGURE_DEPENDS ${tables_dir}/*.places ${tables_dir}/*.records)
    foreach(table ${place_tables})
        get_filename_component(stem ${table} NAME_WE)
        get_filename_component(form ${table} EXT)
        if(form STREQUAL ".places")
            list(APPEND outputs ${out_dir}/${stem}_places.cpp ${out_dir}/${stem}_places.hpp ${out_dir}/${stem}_places.inc)
        else()
            list(APPEND outputs ${out_dir}/${stem}_records.cpp ${out_dir}/${stem}_records.hpp)
        endif()
        list(APPEND function_tables ${table})
    endforeach()
    # Value names read from the engine's headers (*.values, values.py); the headers are inputs too.
    file(GLOB value_tables CONFIGURE_DEPENDS ${tables_dir}/*.values)
    foreach(table ${value_tables})
        get_filename_component(stem ${table} NAME_WE)
        list(APPEND outputs ${out_dir}/${stem}_values.cpp)
        list(APPEND function_tables ${table})
        file(STRINGS ${table} value_lines REGEX "^[A-Za-z_][A-Za-z0-9_]* ")
        foreach(value_line ${value_lines})
            string(REGEX REPLACE ".* ([^ ]+\\.h)$" "\\1" value_header "${value_line}")
            list(APPEND function_tables ${TALVIK_SOURCE_DIR}/talvik/${value_header})
        endforeach()
    endforeach()
    add_custom_command(OUTPUT ${outputs}
        COMMAND ${Python3_EXECUTABLE} ${TALVIK_BINDGEN} ${tables_dir} ${out_dir}
        DEPENDS ${TALVIK_BINDGEN} ${TALVIK_SOURCE_DIR}/tools/bindgen/scriptfunctions.py
            ${TALVIK_SOURCE_DIR}/tools/bindgen/snapshots.py ${TALVIK_SOURCE_DIR}/tools/bindgen/conversions.py
            ${TALVIK_SOURCE_DIR}/tools/bindgen/places.py ${TALVIK_SOURCE_DIR}/tools/bindgen/values.py
            ${tables} ${function_tables}
            ${tables_dir}/ORDER
        COMMENT "Generating the ${module} script bindings"
        VERBATIM)
    file(GLOB manual CONFIGURE_DEPENDS ${TALVIK_SOURCE_DIR}/talvik/scripting/js-bindings/manual/${module}/*.cpp)
    list(FILTER outputs INCLUDE REGEX "\\.cpp$")
    target_sources(talvik_scripting PRIVATE ${outputs} ${manual})
    target_include_directories(talvik_scripting PRIVATE ${out_dir})
    set(TALVIK_${module}_MANIFEST ${out_dir}/${module}.manifest.json PARENT_SCOPE)
    set(TALVIK_${module}_BINDINGS_DIR ${out_dir} PARENT_SCOPE)
endfunction()

# Plain functions generated into <module>_functions.cpp from a header file and one line per function in
# *.<extension> tables by tools/bindgen/<script>: a library's (LIBRARY, *.fn, cfunctions.py) or the OpenGL ES
# entry points' (GLAPI, *.gl, glfunctions.py). manual/<module>/ keeps what no table form can say.
function(talvik_function_module module header extension script)
    set(tables_dir ${TALVIK_SOURCE_DIR}/talvik/scripting/js-bindings/auto/${module})
    set(out_dir ${CMAKE_BINARY_DIR}/bindings/${module})
    file(GLOB tables CONFIGURE_DEPENDS ${tables_dir}/*.${extension} ${tables_dir}/CLASSES ${tables_dir}/HAND)
    set(outputs ${out_dir}/${module}_functions.cpp ${out_dir}/${module}_functions.hpp ${out_dir}/${module}.manifest.json)
    add_custom_command(OUTPUT ${outputs}
        COMMAND ${Python3_EXECUTABLE} ${TALVIK_BINDGEN} ${tables_dir} ${out_dir}
        DEPENDS ${TALVIK_BINDGEN} ${TALVIK_SOURCE_DIR}/tools/bindgen/cfunctions.py
            ${TALVIK_SOURCE_DIR}/tools/bindgen/${script} ${tables} ${tables_dir}/${header}
        COMMENT "Generating the ${module} plain functions"
        VERBATIM)
    file(GLOB manual CONFIGURE_DEPENDS ${TALVIK_SOURCE_DIR}/talvik/scripting/js-bindings/manual/${module}/*.cpp)
    target_sources(talvik_scripting PRIVATE ${out_dir}/${module}_functions.cpp ${manual})
    target_include_directories(talvik_scripting PRIVATE ${out_dir})
    set(TALVIK_${module}_MANIFEST ${out_dir}/${module}.manifest.json PARENT_SCOPE)
    set(TALVIK_${module}_BINDINGS_DIR ${out_dir} PARENT_SCOPE)
endfunction()

if(TARGET talvik_scripting)
    # The one list of binding modules, in registration order. A module with tables is generated from
    # them (with its manual/ half); a hand-written one is its manual/ folder alone.
    set(bindings_dir ${TALVIK_SOURCE_DIR}/talvik/scripting/js-bindings)
    file(STRINGS ${bindings_dir}/MODULES module_lines REGEX "^[^#]")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${bindings_dir}/MODULES)
    set(order_files)
    foreach(module ${module_lines})
        string(STRIP "${module}" module)
        if(EXISTS ${bindings_dir}/auto/${module}/LIBRARY)
            talvik_function_module(${module} LIBRARY fn cfunctions.py)
        elseif(EXISTS ${bindings_dir}/auto/${module}/GLAPI)
            talvik_function_module(${module} GLAPI gl glfunctions.py)
        elseif(EXISTS ${bindings_dir}/auto/${module}/ORDER)
            talvik_binding_module(${module})
        else()
            file(GLOB manual CONFIGURE_DEPENDS ${bindings_dir}/manual/${module}/*.cpp)
            target_sources(talvik_scripting PRIVATE ${manual})
        endif()
        if(EXISTS ${bindings_dir}/auto/${module}/ORDER)
            list(APPEND order_files ${bindings_dir}/auto/${module}/ORDER)
        else()
            list(APPEND order_files ${bindings_dir}/manual/${module}/ORDER)
        endif()
    endforeach()
    # The scene-editor module's hand-written half keeps the editor's own folder name.
    file(GLOB studio_manual CONFIGURE_DEPENDS
        ${TALVIK_SOURCE_DIR}/talvik/scripting/js-bindings/manual/talvikstudio/*.cpp)
    target_sources(talvik_scripting PRIVATE ${studio_manual})
    # The shell's table of the modules' registration functions, from MODULES and the ORDER files.
    set(binding_modules_cpp ${CMAKE_BINARY_DIR}/generated/app/BindingModules.cpp)
    add_custom_command(OUTPUT ${binding_modules_cpp}
        COMMAND ${Python3_EXECUTABLE} ${TALVIK_SOURCE_DIR}/tools/binding-modules.py ${bindings_dir}
            ${binding_modules_cpp}
        DEPENDS ${TALVIK_SOURCE_DIR}/tools/binding-modules.py ${bindings_dir}/MODULES ${order_files}
        COMMENT "Generating the binding module order"
        VERBATIM)
    target_sources(talvik_app PRIVATE ${binding_modules_cpp})
    if(TARGET test_scripting)
        target_include_directories(test_scripting PRIVATE ${TALVIK_core_BINDINGS_DIR})
        target_include_directories(test_scripting PRIVATE ${TALVIK_audioengine_BINDINGS_DIR})
        target_include_directories(test_scripting PRIVATE ${TALVIK_ui_BINDINGS_DIR})
        target_include_directories(test_scripting PRIVATE ${TALVIK_spine_BINDINGS_DIR})
        target_include_directories(test_scripting PRIVATE ${TALVIK_builder_BINDINGS_DIR})
        target_include_directories(test_scripting PRIVATE ${TALVIK_studio_BINDINGS_DIR})
        target_compile_definitions(test_scripting PRIVATE TALVIK_STUDIO_MANIFEST="${TALVIK_studio_MANIFEST}")
        target_include_directories(test_scripting PRIVATE ${TALVIK_extension3d_BINDINGS_DIR})
        target_include_directories(test_scripting PRIVATE ${TALVIK_extension_BINDINGS_DIR})
        target_compile_definitions(test_scripting PRIVATE TALVIK_EXTENSION_MANIFEST="${TALVIK_extension_MANIFEST}")
        target_compile_definitions(test_scripting PRIVATE TALVIK_BUILDER_MANIFEST="${TALVIK_builder_MANIFEST}")
        target_include_directories(test_scripting PRIVATE ${TALVIK_3d_BINDINGS_DIR})
        target_compile_definitions(test_scripting PRIVATE TALVIK_3D_MANIFEST="${TALVIK_3d_MANIFEST}")
        target_include_directories(test_scripting PRIVATE ${TALVIK_physics3d_BINDINGS_DIR} ${TALVIK_navmesh_BINDINGS_DIR})
        target_compile_definitions(test_scripting PRIVATE TALVIK_PHYSICS3D_MANIFEST="${TALVIK_physics3d_MANIFEST}"
            TALVIK_NAVMESH_MANIFEST="${TALVIK_navmesh_MANIFEST}")
        target_include_directories(test_scripting PRIVATE ${TALVIK_chipmunk_BINDINGS_DIR})
        target_compile_definitions(test_scripting PRIVATE TALVIK_CHIPMUNK_MANIFEST="${TALVIK_chipmunk_MANIFEST}")
        target_compile_definitions(test_scripting PRIVATE TALVIK_CORE_MANIFEST="${TALVIK_core_MANIFEST}"
            TALVIK_AUDIOENGINE_MANIFEST="${TALVIK_audioengine_MANIFEST}"
            TALVIK_UI_MANIFEST="${TALVIK_ui_MANIFEST}"
            TALVIK_SPINE_MANIFEST="${TALVIK_spine_MANIFEST}"
            TALVIK_EXTENSION3D_MANIFEST="${TALVIK_extension3d_MANIFEST}"
            TALVIK_BINDING_TABLES_DIR="${TALVIK_SOURCE_DIR}/talvik/scripting/js-bindings/auto")
    endif()
    if(TALVIK_BUILD_TESTS)
        # The generator's refusals (ORDER and table faults), run on small broken fixtures.
        add_test(NAME bindgen_tables
            COMMAND ${Python3_EXECUTABLE} ${TALVIK_SOURCE_DIR}/tests/scripting/bindgen_test.py ${TALVIK_BINDGEN}
                ${TALVIK_SOURCE_DIR}/tests/fixtures/bindgen)
        add_test(NAME bindgen_functions
            COMMAND ${Python3_EXECUTABLE} ${TALVIK_SOURCE_DIR}/tests/scripting/bindgen_functions_test.py ${TALVIK_BINDGEN}
                ${TALVIK_SOURCE_DIR}/tests/fixtures/bindgen-functions)
        add_test(NAME bindgen_script_functions
            COMMAND ${Python3_EXECUTABLE} ${TALVIK_SOURCE_DIR}/tests/scripting/bindgen_script_functions_test.py
                ${TALVIK_BINDGEN} ${TALVIK_SOURCE_DIR}/tests/fixtures/bindgen-script-functions)
        add_test(NAME bindgen_conversions
            COMMAND ${Python3_EXECUTABLE} ${TALVIK_SOURCE_DIR}/tests/scripting/bindgen_conversions_test.py
                ${TALVIK_BINDGEN} ${TALVIK_SOURCE_DIR}/tests/fixtures/bindgen-conversions)
        add_test(NAME bindgen_places
            COMMAND ${Python3_EXECUTABLE} ${TALVIK_SOURCE_DIR}/tests/scripting/bindgen_places_test.py ${TALVIK_BINDGEN}
                ${TALVIK_SOURCE_DIR}/tests/fixtures/bindgen-places)
        add_test(NAME bindgen_records
            COMMAND ${Python3_EXECUTABLE} ${TALVIK_SOURCE_DIR}/tests/scripting/bindgen_records_test.py ${TALVIK_BINDGEN}
                ${TALVIK_SOURCE_DIR}/tests/fixtures/bindgen-records)
        add_test(NAME bindgen_values
            COMMAND ${Python3_EXECUTABLE} ${TALVIK_SOURCE_DIR}/tests/scripting/bindgen_values_test.py ${TALVIK_BINDGEN}
                ${TALVIK_SOURCE_DIR}/tests/fixtures/bindgen-values)
        add_test(NAME bindgen_gl
            COMMAND ${Python3_EXECUTABLE} ${TALVIK_SOURCE_DIR}/tests/scripting/bindgen_gl_test.py ${TALVIK_BINDGEN}
                ${TALVIK_SOURCE_DIR}/tests/fixtures/bindgen-gl)
        # The module order's generator: what it writes, and its refusals.
        add_test(NAME binding_modules
            COMMAND ${Python3_EXECUTABLE} ${TALVIK_SOURCE_DIR}/tests/app/binding_modules_test.py
                ${TALVIK_SOURCE_DIR}/tools/binding-modules.py ${TALVIK_SOURCE_DIR}/tests/fixtures/binding-modules)
    endif()
endif()

# The benchmark programs (Google Benchmark): bench/.
option(TALVIK_BUILD_BENCHMARKS "Build the benchmark programs" OFF)
if(TALVIK_BUILD_BENCHMARKS AND TARGET talvik_scripting)
    add_subdirectory(${TALVIK_SOURCE_DIR}/bench ${CMAKE_CURRENT_BINARY_DIR}/bench)
endif()
