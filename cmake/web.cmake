# The web build's libraries: SDL2, Bullet, Recast/Detour and SQLite come from
# the prefixes scripts/web.sh built (found through CMAKE_FIND_ROOT_PATH);
# OpenGL ES 3 (WebGL 2) and OpenAL are Emscripten's own. The targets carry the
# names the desktop's pkg-config lookups give, so the layers link unchanged.
if(NOT EMSCRIPTEN)
  return()
endif()

# Libraries found in other prefixes (another cache, a new version) are
# looked for again.
if(NOT "${TQ_WEB_PREFIXES}" STREQUAL "${TQ_WEB_PREFIXES_FOUND}")
  foreach(v TQ_WEB_SDL2_INCLUDE TQ_WEB_SDL2_LIB TQ_WEB_BULLET_INCLUDE TQ_WEB_BULLET_COLLISION
            TQ_WEB_BULLET_MATH SQLite3_INCLUDE_DIR SQLite3_LIBRARY RECAST_INCLUDE_DIR
            RECAST_LIBRARY DETOUR_LIBRARY DETOUR_CROWD_LIBRARY TinyGLTF_DIR meshoptimizer_DIR)
    unset(${v} CACHE)
  endforeach()
  set(TQ_WEB_PREFIXES_FOUND "${TQ_WEB_PREFIXES}" CACHE INTERNAL "")
endif()

# Compatibility headers for this Emscripten's libc++ and the GL loader; they
# come before the system's.
include_directories(BEFORE SYSTEM ${CMAKE_CURRENT_LIST_DIR}/web/include)
# std::experimental's coroutines are what this compiler's libc++ has; a
# sequence resuming another is a tail call, which WebAssembly has as a feature
# (Chrome 112, Firefox 121, Safari 18.2). `long` is 32 bits here, so range
# checks meant for 64-bit builds are always false.
add_compile_options(-Wno-deprecated-experimental-coroutine -mtail-call)
# clang's unused-member checks, which the desktop's gcc has not, would fail
# this build alone on code the other builds accept.
target_compile_options(tq_warnings INTERFACE -Wno-tautological-constant-out-of-range-compare
                       -Wno-unused-private-field -Wno-unused-const-variable)
add_link_options(-mtail-call)

# (Emscripten's own include/SDL is SDL 1.)
find_path(TQ_WEB_SDL2_INCLUDE SDL2/SDL.h REQUIRED)
find_library(TQ_WEB_SDL2_LIB SDL2 REQUIRED)
add_library(PkgConfig::SDL2 INTERFACE IMPORTED)
target_include_directories(PkgConfig::SDL2 SYSTEM INTERFACE ${TQ_WEB_SDL2_INCLUDE}/SDL2)
target_link_libraries(PkgConfig::SDL2 INTERFACE ${TQ_WEB_SDL2_LIB})

find_path(TQ_WEB_BULLET_INCLUDE btBulletCollisionCommon.h PATH_SUFFIXES bullet REQUIRED)
find_library(TQ_WEB_BULLET_COLLISION BulletCollision REQUIRED)
find_library(TQ_WEB_BULLET_MATH LinearMath REQUIRED)
add_library(PkgConfig::BULLET INTERFACE IMPORTED)
target_include_directories(PkgConfig::BULLET SYSTEM INTERFACE ${TQ_WEB_BULLET_INCLUDE})
target_link_libraries(PkgConfig::BULLET INTERFACE ${TQ_WEB_BULLET_COLLISION} ${TQ_WEB_BULLET_MATH})

add_library(PkgConfig::EPOXY INTERFACE IMPORTED)  # WebGL 2 through <GLES3/gl3.h>
add_library(PkgConfig::OPENAL INTERFACE IMPORTED)
target_link_libraries(PkgConfig::OPENAL INTERFACE openal)

# Header-only libraries are Debian's own headers, as on desktop, without the
# rest of the host's include folder.
set(TQ_WEB_HOST_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
foreach(dir glm stb toml++)
  file(MAKE_DIRECTORY ${TQ_WEB_HOST_HEADERS})
  if(NOT EXISTS ${TQ_WEB_HOST_HEADERS}/${dir})
    file(CREATE_LINK /usr/include/${dir} ${TQ_WEB_HOST_HEADERS}/${dir} SYMBOLIC)
  endif()
endforeach()
include_directories(SYSTEM ${TQ_WEB_HOST_HEADERS})
