# The web build: the game as a WebAssembly module with WebGL 2, built by Debian's emscripten
# (`make web`, which runs emcmake). Its libraries come from scripts/build-web-deps.sh, built from
# Debian's source packages into PARRY_WEB_DEPS; they stand in for the native build's packages
# under the same target names, so the package libraries link the same way on both platforms.

set(PARRY_WEB_DEPS ${CMAKE_SOURCE_DIR}/build-web-deps/prefix CACHE PATH
    "Libraries built for the web by scripts/build-web-deps.sh")
if(NOT EXISTS ${PARRY_WEB_DEPS}/.sdl2 OR NOT EXISTS ${PARRY_WEB_DEPS}/.bullet OR NOT EXISTS ${PARRY_WEB_DEPS}/.sqlite)
  message(FATAL_ERROR "The web build's libraries are missing from ${PARRY_WEB_DEPS}: "
                      "run scripts/build-web-deps.sh (or `make web`, which runs it) first.")
endif()

function(parry_web_library name)
  cmake_parse_arguments(lib "" "" "INCLUDES;LIBS;DEFINES" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  if(lib_INCLUDES)
    set_target_properties(${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${lib_INCLUDES}")
  endif()
  if(lib_LIBS)
    set_target_properties(${name} PROPERTIES INTERFACE_LINK_LIBRARIES "${lib_LIBS}")
  endif()
  if(lib_DEFINES)
    set_target_properties(${name} PROPERTIES INTERFACE_COMPILE_DEFINITIONS "${lib_DEFINES}")
  endif()
endfunction()

set(webLib ${PARRY_WEB_DEPS}/lib)
set(headers ${PARRY_WEB_DEPS}/include-headers)  # Debian's header-only libraries, alone
parry_web_library(PkgConfig::BULLET INCLUDES ${PARRY_WEB_DEPS}/include/bullet
  LIBS "${webLib}/libBulletDynamics.a;${webLib}/libBulletCollision.a;${webLib}/libLinearMath.a")
set(BULLET_INCLUDE_DIRS ${PARRY_WEB_DEPS}/include/bullet)
parry_web_library(PkgConfig::SQLITE INCLUDES ${PARRY_WEB_DEPS}/include LIBS ${webLib}/libsqlite3.a)
parry_web_library(PkgConfig::SDL2 INCLUDES ${PARRY_WEB_DEPS}/include/SDL2 LIBS ${webLib}/libSDL2.a)
parry_web_library(OpenGL::GL)  # WebGL 2 comes with the module's link options
parry_web_library(fmt::fmt INCLUDES ${headers} DEFINES FMT_HEADER_ONLY)
parry_web_library(nlohmann_json::nlohmann_json INCLUDES ${headers})
parry_web_library(glm::glm INCLUDES ${headers})
set(PARRY_PLATFORM_LIBS)
set(PARRY_ASSETS_ROOT /assets)
set(PARRY_WEB_FONT /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)

# The code catches exceptions (the JSON library's parse errors, a validator that throws), which
# emscripten turns off by default.
add_compile_options(-fexceptions)
# libc++ 13 keeps the coroutine traits in std::experimental (engine/core/Coroutine.h); clang 14
# warns that it will stop looking there, which is for later compilers to mind.
add_compile_options(-Wno-deprecated-experimental-coroutine)
add_link_options(-fexceptions)

# The game (parry.js, parry.wasm, and parry.data: the assets, preloaded into the module's files
# under /assets) and its page, in ${CMAKE_BINARY_DIR}/play. The page passes the command line
# (Module.arguments) and mounts the browser's storage before main runs; node runs the same
# module headless (`node parry.js --headless ...`).
function(parry_web_targets)
  set(play ${CMAKE_BINARY_DIR}/play)
  add_executable(parry app/main.cpp)
  target_compile_options(parry PRIVATE ${PARRY_WARNINGS})
  target_link_libraries(parry PRIVATE parry_app)
  set_target_properties(parry PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${play} SUFFIX .js)
  target_link_options(parry PRIVATE
    -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB
    -sFETCH=1 -lidbfs.js -sFORCE_FILESYSTEM=1 -sEXIT_RUNTIME=0 -sMINIFY_HTML=0
    "-sEXPORTED_RUNTIME_METHODS=['FS','IDBFS','getValue']"
    "-sEXPORTED_FUNCTIONS=['_main','_malloc','_free']"
    "--preload-file=${CMAKE_SOURCE_DIR}/assets@/assets" -sENVIRONMENT=web,node
    # The interface font, at the path the engine opens (engine/graphics/Font.h), from Debian's package.
    "--preload-file=${PARRY_WEB_FONT}@${PARRY_WEB_FONT}"
    "$<$<CONFIG:Release>:-O2>")
  file(GLOB pageFiles CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/app/web/page/*)
  foreach(file ${pageFiles})
    get_filename_component(name ${file} NAME)
    configure_file(${file} ${play}/${name} COPYONLY)
  endforeach()
endfunction()
