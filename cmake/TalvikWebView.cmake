# The web view's engine (WebKitGTK) as a module of its own, opened by the view layer the first time a page
# is shown: only this module compiles against the toolkit's headers and links its libraries.
find_package(PkgConfig REQUIRED)
pkg_check_modules(TALVIK_WEBKIT_PC REQUIRED IMPORTED_TARGET webkit2gtk-4.1)
add_library(talvik_webview MODULE ${TALVIK_SOURCE_DIR}/talvik/device/linux/webkit/WebKitEngine.cpp)
target_include_directories(talvik_webview PRIVATE ${TALVIK_SOURCE_DIR}/talvik ${TALVIK_SOURCE_DIR})
target_link_libraries(talvik_webview PRIVATE PkgConfig::TALVIK_WEBKIT_PC)
# The toolkit's script-message signal still hands over its older result type.
target_compile_options(talvik_webview PRIVATE ${TALVIK_WARNINGS} -Wno-deprecated-declarations)
set_target_properties(talvik_webview PROPERTIES CXX_VISIBILITY_PRESET hidden PREFIX "lib")
if(TARGET talvik_device)
    add_dependencies(talvik_device talvik_webview)
    # Object libraries pass no dependency on to what links them: the library the engine is linked as does.
    add_dependencies(talvik talvik_webview)
    target_compile_definitions(talvik_device PRIVATE TALVIK_WEBVIEW_MODULE="$<TARGET_FILE:talvik_webview>")
endif()
