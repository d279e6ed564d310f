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
    x11
    xext
    xrandr
    libxxhash
    libcrypto
    openal
    sndfile
    polyclipping
    tinyobjloader
)

add_library(talvik_deps INTERFACE)
target_link_libraries(talvik_deps INTERFACE PkgConfig::TALVIK_PC Threads::Threads ${CMAKE_DL_LIBS})
get_target_property(_talvik_dep_includes PkgConfig::TALVIK_PC INTERFACE_INCLUDE_DIRECTORIES)
if(_talvik_dep_includes)
    target_include_directories(talvik_deps SYSTEM INTERFACE ${_talvik_dep_includes})
endif()

# The rigid-body library has no pkg-config file: its header is <chipmunk/chipmunk.h>.
find_library(TALVIK_CHIPMUNK_LIBRARY chipmunk REQUIRED)
target_link_libraries(talvik_deps INTERFACE ${TALVIK_CHIPMUNK_LIBRARY})

# The script engine stays out of talvik_deps: only the script host compiles against its headers
# (as system headers, never with DEBUG defined); everything else links it through talvik.
# Its package file gives the folder as -isystem, which an imported target puts among the include folders on the
# first configure and among the compile options on every later one (a rebuild of everything after the first):
# the folder is set here instead, the same on every configure.
pkg_check_modules(MOZJS REQUIRED mozjs-102)
pkg_get_variable(MOZJS_INCLUDEDIR mozjs-102 includedir)
add_library(talvik_mozjs INTERFACE)
target_include_directories(talvik_mozjs SYSTEM INTERFACE ${MOZJS_INCLUDEDIR}/mozjs-102)
target_link_libraries(talvik_mozjs INTERFACE ${MOZJS_LINK_LIBRARIES})
target_compile_options(talvik_mozjs INTERFACE -Wno-dangling-pointer)

# The network libraries stay out of talvik_deps: only the networking folder compiles against them. Nothing
# links them: the engine opens them the first time a game uses the network (talvik/net/CurlLibrary.cpp,
# WebSocketLibrary.cpp, and the public suffix list's PublicSuffixList.cpp for the cookie store), so a start-up
# does not load and relocate them and the libraries they pull in. The loader opens each by the soname of the
# library found here.
pkg_check_modules(TALVIK_CURL_PC REQUIRED libcurl)
pkg_check_modules(TALVIK_WEBSOCKETS_PC REQUIRED libwebsockets)
pkg_check_modules(TALVIK_PSL_PC REQUIRED libpsl)
function(talvik_library_soname out library)
    set(soname "")
    file(REAL_PATH "${library}" real)
    if(CMAKE_OBJDUMP)
        execute_process(COMMAND ${CMAKE_OBJDUMP} -p "${real}" OUTPUT_VARIABLE dump ERROR_QUIET)
        if(dump MATCHES "SONAME +([^\n ]+)")
            set(soname "${CMAKE_MATCH_1}")
        endif()
    endif()
    if(NOT soname)
        set(soname "${real}")
    endif()
    set(${out} "${soname}" PARENT_SCOPE)
endfunction()
list(GET TALVIK_CURL_PC_LINK_LIBRARIES 0 _talvik_curl_file)
list(GET TALVIK_WEBSOCKETS_PC_LINK_LIBRARIES 0 _talvik_websockets_file)
list(GET TALVIK_PSL_PC_LINK_LIBRARIES 0 _talvik_psl_file)
talvik_library_soname(TALVIK_CURL_LIBRARY "${_talvik_curl_file}")
talvik_library_soname(TALVIK_WEBSOCKETS_LIBRARY "${_talvik_websockets_file}")
talvik_library_soname(TALVIK_PSL_LIBRARY "${_talvik_psl_file}")
add_library(talvik_netlibs INTERFACE)
target_include_directories(talvik_netlibs SYSTEM INTERFACE ${TALVIK_CURL_PC_INCLUDE_DIRS}
    ${TALVIK_WEBSOCKETS_PC_INCLUDE_DIRS} ${TALVIK_PSL_PC_INCLUDE_DIRS})
target_compile_options(talvik_netlibs INTERFACE ${TALVIK_CURL_PC_CFLAGS_OTHER} ${TALVIK_WEBSOCKETS_PC_CFLAGS_OTHER}
    ${TALVIK_PSL_PC_CFLAGS_OTHER})
target_compile_definitions(talvik_netlibs INTERFACE TALVIK_CURL_LIBRARY="${TALVIK_CURL_LIBRARY}"
    TALVIK_WEBSOCKETS_LIBRARY="${TALVIK_WEBSOCKETS_LIBRARY}" TALVIK_PSL_LIBRARY="${TALVIK_PSL_LIBRARY}")

# The editor's binary formats: schemas compiled at build time by Debian's flatc (flatbuffers-compiler-dev
# gives the flatbuffers::flatc target); the generated headers are never committed, they pin the library's
# version. The runtime side is header-only.
find_package(FlatBuffers CONFIG REQUIRED)

# 3D physics and navigation, for their own folder and its tests only. The physics library's default
# pkg-config build is the single-precision one the engine's floats need. Recast/Detour has neither
# pkg-config nor CMake files: its headers sit in their own folder, its libraries are found by name.
pkg_check_modules(TALVIK_BULLET_PC REQUIRED bullet)
add_library(talvik_bullet INTERFACE)
target_include_directories(talvik_bullet SYSTEM INTERFACE ${TALVIK_BULLET_PC_INCLUDE_DIRS})
target_compile_options(talvik_bullet INTERFACE ${TALVIK_BULLET_PC_CFLAGS_OTHER})
target_link_libraries(talvik_bullet INTERFACE ${TALVIK_BULLET_PC_LINK_LIBRARIES})
find_path(TALVIK_RECAST_INCLUDE_DIR DetourTileCache.h PATH_SUFFIXES recastnavigation REQUIRED)
add_library(talvik_recast INTERFACE)
target_include_directories(talvik_recast SYSTEM INTERFACE ${TALVIK_RECAST_INCLUDE_DIR})
foreach(_talvik_recast_lib DetourTileCache DetourCrowd Detour DebugUtils Recast)
    find_library(TALVIK_${_talvik_recast_lib}_LIBRARY ${_talvik_recast_lib} REQUIRED)
    target_link_libraries(talvik_recast INTERFACE ${TALVIK_${_talvik_recast_lib}_LIBRARY})
endforeach()
