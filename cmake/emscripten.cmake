# The web build: Debian's Emscripten, with the libraries scripts/web.sh built
# for WebAssembly (TQ_WEB_PREFIXES, one install prefix per library).
set(ENV{NODE_PATH} /usr/share/nodejs)
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
set(TQ_WEB_PREFIXES "" CACHE STRING "Install prefixes of the libraries built for the web")
list(APPEND CMAKE_FIND_ROOT_PATH ${TQ_WEB_PREFIXES})
