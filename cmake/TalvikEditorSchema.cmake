# talvik_flatbuffers_schemas(TARGET OUT_DIR schema.fbs...): compiles the schemas into OUT_DIR with flatc
# and makes TARGET a custom target that the compiles reading the generated headers depend on.
function(talvik_flatbuffers_schemas target out_dir)
    set(headers)
    foreach(schema ${ARGN})
        get_filename_component(stem ${schema} NAME_WE)
        list(APPEND headers ${out_dir}/${stem}_generated.h)
    endforeach()
    add_custom_command(OUTPUT ${headers}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
        COMMAND flatbuffers::flatc --cpp --no-warnings -o ${out_dir} ${ARGN}
        DEPENDS ${ARGN} flatbuffers::flatc
        COMMENT "Compiling the editor's export schemas"
        VERBATIM)
    add_custom_target(${target} DEPENDS ${headers})
endfunction()
