# Runs cmake/CheckLayers.cmake over layers-fixture/, a small tree with includes that break the
# layering in every way the check knows and some that do not, and expects exactly the first kind;
# then declares two engine packages that build on each other and expects cmake/Layers.cmake to
# refuse the table.
#
#   cmake -DPARRY_SOURCE_DIR=<source tree> -P tests/cmake/CheckLayersTest.cmake
cmake_minimum_required(VERSION 3.25)

execute_process(
  COMMAND ${CMAKE_COMMAND} -DPARRY_SOURCE_DIR=${PARRY_SOURCE_DIR}/tests/cmake/layers-fixture
          -P ${PARRY_SOURCE_DIR}/cmake/CheckLayers.cmake
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(report "${out}${err}")

set(failures)
if(status EQUAL 0)
  list(APPEND failures "the check passed a tree with broken includes")
endif()

# One entry per problem of the fixture: the file, then a piece of the message it must get.
set(expected
  "engine/core/Up.h|includes \"game/play/levels/Session.h\" of game/play/levels, which engine/core may not use (engine/core builds on engine/containers, engine/events)"
  "engine/core/Gl.cpp|includes <GL/gl.h>: only engine/render and engine/audio may touch OpenGL or SDL"
  "engine/core/Draws.cpp|includes \"engine/render/Draw.h\" of engine/render, which engine/core may not use"
  "engine/core/Service.h|includes \"engine/physics/World.h\" of engine/physics, which engine/core may not use (engine/core builds on engine/containers, engine/events)"
  "engine/ui/Canvas.h|includes \"engine/physics/World.h\" of engine/physics, which engine/ui may not use"
  "engine/anim/Sneak.cpp|includes \"../../game/play/levels/Session.h\" (reached as game/play/levels/Session.h) of game/play/levels, which engine/anim may not use"
  "sdk/log/Log.cpp|includes \"sdk/routines/Runner.h\" of sdk/routines, which sdk/log may not use (sdk/log builds on engine/containers, engine/events, engine/core"
  "sdk/undeclared/Root.cpp|belongs to no package, so it is not built"
  "game/play/levels/Session.h|includes \"game/autoplay/Player.h\" of game/autoplay, which game/play/levels may not use"
  "app/main.cpp|includes \"sdk/undeclared/Root.h\", which belongs to no package")
foreach(entry ${expected})
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 file)
  list(GET parts 1 piece)
  string(FIND "${report}" "${file}: ${piece}" at)
  if(at EQUAL -1)
    list(APPEND failures "no \"${file}: ${piece}\"")
  endif()
endforeach()

# Includes that keep to the order: a package's own files, one below it directly or through another
# package, a relative include inside the package, OpenGL and SDL in engine/render, a service on the
# core and on a service it declares.
foreach(file sdk/stats/Stats.cpp engine/render/Draw.h game/autoplay/Player.h sdk/log/Log.h engine/core/Object.h
             engine/assets/Template.h engine/graphics/Mesh.h engine/physics/World.h)
  string(FIND "${report}" "${file}:" at)
  if(NOT at EQUAL -1)
    list(APPEND failures "${file} was refused but keeps to the order")
  endif()
endforeach()
foreach(piece "../core/Object.h" "includes \"engine/core/Object.h\"" "includes \"game/play/combat/Combat.h\""
              "includes \"engine/graphics/Mesh.h\"" "includes \"engine/assets/Template.h\"")
  string(FIND "${report}" "${piece}" at)
  if(NOT at EQUAL -1)
    list(APPEND failures "${piece} was refused but keeps to the order")
  endif()
endforeach()

string(FIND "${report}" "10 layering problem(s)" at)
if(at EQUAL -1)
  list(APPEND failures "expected a count of 10 problems")
endif()

# A table in which two engine services name each other: the first names one not declared yet,
# which the table refuses, so no two packages can build on each other.
set(scratch ${CMAKE_CURRENT_BINARY_DIR}/layers-circle-check.cmake)
file(WRITE ${scratch} "cmake_minimum_required(VERSION 3.25)
include(${PARRY_SOURCE_DIR}/cmake/Layers.cmake)
parry_package(engine/alpha engine/core engine/beta)
parry_package(engine/beta engine/alpha)
message(\"declared both\")
")
execute_process(COMMAND ${CMAKE_COMMAND} -P ${scratch} RESULT_VARIABLE circleStatus OUTPUT_VARIABLE circleOut
                ERROR_VARIABLE circleErr)
file(REMOVE ${scratch})
set(circleReport "${circleOut}${circleErr}")
string(FIND "${circleReport}" "\"engine/beta\" is neither a package" at)
if(circleStatus EQUAL 0 OR at EQUAL -1)
  list(APPEND failures "two engine packages that name each other were not refused:\n${circleReport}")
endif()

if(failures)
  string(REPLACE ";" "\n  " failures "${failures}")
  message(FATAL_ERROR "CheckLayers over the fixture:\n  ${failures}\nIts report was:\n${report}")
endif()
message("CheckLayers refuses each broken include of the fixture and passes the others; Layers.cmake refuses "
        "two packages that build on each other.")
