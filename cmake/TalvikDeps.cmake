# Every library the engine links, from Debian's packages (tools/install-deps installs them).
# Included as system headers so their warnings never fail our build.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

pkg_check_modules(TALVIK_PC REQUIRED IMPORTED_TARGET
    zlib
    egl
    glesv2
    libpng
    libjpeg
    libtiff-4
    libwebp
    sqlite3
    tinyxml2
    minizip
    freetype2
    fontconfig
    glfw3
    libxxhash
    libcrypto
    openal
    sndfile
    polyclipping
)

add_library(talvik_deps INTERFACE)
target_link_libraries(talvik_deps INTERFACE PkgConfig::TALVIK_PC Threads::Threads ${CMAKE_DL_LIBS})
get_target_property(_talvik_dep_includes PkgConfig::TALVIK_PC INTERFACE_INCLUDE_DIRECTORIES)
if(_talvik_dep_includes)
    target_include_directories(talvik_deps SYSTEM INTERFACE ${_talvik_dep_includes})
endif()

# The script engine stays out of talvik_deps: only the script host compiles against its headers
# (as system headers, never with DEBUG defined); everything else links it through talvik.
pkg_check_modules(MOZJS REQUIRED IMPORTED_TARGET mozjs-102)
add_library(talvik_mozjs INTERFACE)
target_link_libraries(talvik_mozjs INTERFACE PkgConfig::MOZJS)
target_compile_options(talvik_mozjs INTERFACE -Wno-dangling-pointer)

# The network libraries stay out of talvik_deps: only the networking folder compiles against them.
pkg_check_modules(TALVIK_NET_PC REQUIRED IMPORTED_TARGET libcurl libwebsockets)
add_library(talvik_netlibs INTERFACE)
target_link_libraries(talvik_netlibs INTERFACE PkgConfig::TALVIK_NET_PC)
