# Fails when an include runs up the layers: platform/ includes no game folder,
# progress/'s own files (not its mission/ folder) include nothing of
# services, frontend or progress/mission, and only app/ includes app/ (the
# process on top of everything).
#   cmake -DSRC=<the src folder> -P check_layers.cmake

if(NOT IS_DIRECTORY "${SRC}")
  message(FATAL_ERROR "check_layers: SRC=${SRC} is not a folder; pass -DSRC=<the src folder>")
endif()

set(violations "")

# Appends "<file> includes <header>" for every include of `files` that
# matches `pattern` (the quoted path's start).
function(tq_check_includes files pattern)
  foreach(f IN LISTS files)
    file(STRINGS "${f}" hits REGEX "^[ \t]*#[ \t]*include[ \t]*\"${pattern}")
    file(RELATIVE_PATH rel "${SRC}" "${f}")
    foreach(h IN LISTS hits)
      string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*$" "\\1" header "${h}")
      set(violations "${violations}\n  ${rel} includes ${header}")
    endforeach()
  endforeach()
  set(violations "${violations}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE platform_files "${SRC}/platform/*.h" "${SRC}/platform/*.cpp")
tq_check_includes("${platform_files}" "(ai|app|camera|content|frontend|progress|services)/")

file(GLOB progress_files "${SRC}/progress/*.h" "${SRC}/progress/*.cpp")
tq_check_includes("${progress_files}" "(services|frontend|progress/mission)/")

file(GLOB_RECURSE all_files "${SRC}/*.h" "${SRC}/*.cpp")
set(below_app "")
foreach(f IN LISTS all_files)
  file(RELATIVE_PATH rel "${SRC}" "${f}")
  if(NOT rel MATCHES "^app/")
    list(APPEND below_app "${f}")
  endif()
endforeach()
tq_check_includes("${below_app}" "app/")

list(LENGTH platform_files n_platform)
list(LENGTH progress_files n_progress)
if(n_platform EQUAL 0 OR n_progress EQUAL 0)
  message(FATAL_ERROR "check_layers: no files under ${SRC}/platform or ${SRC}/progress")
endif()
if(violations)
  message(FATAL_ERROR "includes that run up the layers:${violations}")
endif()
message(STATUS "layers hold: ${n_platform} platform files, ${n_progress} progress files")
