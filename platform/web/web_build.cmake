# The game as a web page, built with Emscripten: the game's code as it is,
# the web machine (platform/web/) in place of the window, and the data
# files of a native build packed beside it. The page lands in
# CMAKE_RUNTIME_OUTPUT_DIRECTORY: index.html, zelk-page.js (the page's own
# script), zelk.js, zelk.wasm, zelk.data (the game, which runs in a Worker
# or on the page's thread), zelk-speaker.mjs, service-worker.js,
# manifest.webmanifest and the icons.

set(ZELK_DATA_DIR "" CACHE PATH "Folder with the game's data files, made by a native build")
set(ZELK_DATA_NAMES ZELKburn.bin gfx.bin bana1.lev bana2.lev bana3.lev)
foreach(name ${ZELK_DATA_NAMES})
  if(NOT EXISTS ${ZELK_DATA_DIR}/${name})
    message(FATAL_ERROR "ZELK_DATA_DIR (${ZELK_DATA_DIR}) has no ${name}: build the data natively first")
  endif()
endforeach()

# Catching the game's exceptions (the program's way out) in WebAssembly.
add_compile_options(-fexceptions)

# The machine layer's rooms with the page's own services and the web machine
# (platform/CMakeLists.txt picks them): no SDL, no libpng, no zlib, no UDP.
add_subdirectory(${CMAKE_SOURCE_DIR}/platform ${CMAKE_BINARY_DIR}/platform)

# nlohmann/json is one header: Debian's, seen through a folder of its own
# (the system's include folder would bring the host's C library with it).
find_path(ZELK_JSON_INCLUDE nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/json-include)
file(CREATE_LINK ${ZELK_JSON_INCLUDE}/nlohmann ${CMAKE_BINARY_DIR}/json-include/nlohmann SYMBOLIC)

# xxHash is one header as well (used header-only), seen the same way.
find_path(ZELK_XXHASH_INCLUDE xxhash.h PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/xxhash-include)
file(CREATE_LINK ${ZELK_XXHASH_INCLUDE}/xxhash.h ${CMAKE_BINARY_DIR}/xxhash-include/xxhash.h SYMBOLIC)

add_library(zelk_core STATIC ${ZELK_GAME_SOURCES})
target_include_directories(zelk_core PUBLIC ${CMAKE_SOURCE_DIR})
target_include_directories(zelk_core PUBLIC ${CMAKE_BINARY_DIR}/json-include PRIVATE ${CMAKE_BINARY_DIR}/xxhash-include)
target_link_libraries(zelk_core PUBLIC zelk_platform)

add_executable(zelk ${CMAKE_SOURCE_DIR}/shell/main.cpp)
target_link_libraries(zelk PRIVATE zelk_core zelk_web)
set_target_properties(zelk PROPERTIES SUFFIX ".js")

set(WEB_DIR ${CMAKE_SOURCE_DIR}/platform/web)
set(WEB_LINK_OPTIONS
  -fexceptions
  # The game's waits give the browser its turn (emscripten_sleep and the
  # page's own waits); their callers' stacks are unwound and rewound.
  -sASYNCIFY=1
  -sFETCH=1
  -sASYNCIFY_STACK_SIZE=65536
  -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=33554432
  # The game runs in a dedicated Worker, or on the page's thread.
  -sENVIRONMENT=web,worker
  -sFORCE_FILESYSTEM=1
  -sEXPORTED_FUNCTIONS=_main,_malloc,_fflush
  -lidbfs.js
  "SHELL:--pre-js ${WEB_DIR}/page.js"
  # ?replay=FILE: a replay played on the headless machine (CI's check that
  # the page's races are the native builds').
  "SHELL:--pre-js ${WEB_DIR}/replay_hook.js")
foreach(name ${ZELK_DATA_NAMES})
  list(APPEND WEB_LINK_OPTIONS "SHELL:--preload-file ${ZELK_DATA_DIR}/${name}@/zelk-data/${name}")
  list(APPEND WEB_LINK_DEPENDS ${ZELK_DATA_DIR}/${name})
endforeach()
target_link_options(zelk PRIVATE ${WEB_LINK_OPTIONS})
set_target_properties(zelk PROPERTIES LINK_DEPENDS "${WEB_DIR}/page.js;${WEB_DIR}/replay_hook.js;${WEB_LINK_DEPENDS}")

# Beside the game: the page, its speaker's worklet, its service worker and
# app manifest, and the icon the data generator paints.
add_custom_command(TARGET zelk POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${WEB_DIR}/index.html ${WEB_DIR}/zelk-page.js ${WEB_DIR}/zelk-speaker.mjs
          ${WEB_DIR}/service-worker.js ${WEB_DIR}/manifest.webmanifest $<TARGET_FILE_DIR:zelk>
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${ZELK_DATA_DIR}/icons/zelk-racing-32.png
          $<TARGET_FILE_DIR:zelk>/icon-32.png
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${ZELK_DATA_DIR}/icons/zelk-racing-192.png
          $<TARGET_FILE_DIR:zelk>/icon-192.png
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${ZELK_DATA_DIR}/icons/zelk-racing-512.png
          $<TARGET_FILE_DIR:zelk>/icon-512.png
  VERBATIM)
