# The packages of the tree and what each one builds on. A package's code may include its own
# headers and those of the packages below it (the ones it names here and, through them, theirs);
# nothing else. Dependencies point one way: app -> game -> sdk -> engine; extensions
# and debug -> engine. Inside the engine the core (objects, components, scene, transform, routines,
# time, log) builds on the two small base packages only, and each service builds on the core and
# on the services it names: the core knows no service, and a service knows only what it declares.
# A package's main.cpp is its program's (app: parry, tools/tracker: parry_tracker), the rest its
# library.
#
# CMakeLists.txt makes one library per package whose include roots hold only those packages, so a
# source that reaches above its package does not compile; cmake/CheckLayers.cmake (a test of
# `make test`) reads every source and header against this table as well, which also covers
# headers that no source of their own package includes, relative includes and OpenGL or SDL
# headers outside engine/render.
#
# A package is a folder. A folder that is a package of its own (engine/render) is not part of the
# folder above it. A package names only packages declared above it, so no two packages can build
# on each other. "engine", "sdk" and "game" stand for every package declared so far in that
# folder, except the ones of PARRY_NAMED_ALONE, which a package names on its own (only the app
# draws). A new package needs a line here, in its place in the order: code in an undeclared
# folder is not built and the check says so.
#
# tests/, bench/ and fuzz/ (the libFuzzer targets of PARRY_FUZZ) are no packages: they stand
# above the whole tree, may include any package and are neither built into a library nor
# checked here.

# The packages a name stands for: itself, or every package declared so far inside a folder
# ("sdk"), less those of PARRY_NAMED_ALONE.
function(parry_expand_packages out)
  set(result)
  foreach(name ${ARGN})
    if(name IN_LIST PARRY_PACKAGES)
      list(APPEND result ${name})
    else()
      set(found FALSE)
      foreach(package ${PARRY_PACKAGES})
        string(FIND "${package}" "${name}/" at)
        if(at EQUAL 0 AND NOT package IN_LIST PARRY_NAMED_ALONE)
          list(APPEND result ${package})
          set(found TRUE)
        endif()
      endforeach()
      if(NOT found)
        message(FATAL_ERROR "cmake/Layers.cmake: \"${name}\" is neither a package nor a folder of packages "
                            "declared so far; declare it with parry_package above the packages that build on it.")
      endif()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES result)
  set(${out} ${result} PARENT_SCOPE)
endfunction()

set(PARRY_PACKAGES)
set(PARRY_NAMED_ALONE engine/render)
# What a package builds on is fixed where it is declared: its names stand for the packages
# declared above it.
macro(parry_package name)
  parry_expand_packages(_parry_uses ${ARGN})
  list(APPEND PARRY_PACKAGES ${name})
  set(PARRY_USES_${name} ${_parry_uses})
endmacro()

parry_package(engine/containers)  # SlotPool: pooled storage behind stable handles
parry_package(engine/events)  # Event and Subscription
parry_package(engine/core engine/containers engine/events)  # with the routines and the per-runtime service slots
parry_package(engine/assets engine/core)  # resources, templates, field binding, component types
parry_package(engine/serialize engine/core)
parry_package(engine/prefs engine/core)  # the preference store
parry_package(engine/net engine/core)
parry_package(engine/device engine/core)
parry_package(engine/input engine/core)
parry_package(engine/debugdraw engine/core)
parry_package(engine/tween engine/core)
parry_package(engine/audio engine/core engine/assets)  # sounds, the mixer and the output device (SDL audio)
parry_package(engine/clock engine/assets)  # timelines: a component field names its clock
parry_package(engine/anim engine/clock)
parry_package(engine/graphics engine/assets)  # meshes, materials, cameras, text, effects: data, no drawing
parry_package(engine/physics engine/assets)
parry_package(engine/ui engine/graphics engine/input engine/tween)
parry_package(engine/render engine)  # the only code that touches OpenGL and SDL
parry_package(extensions engine)
parry_package(debug engine)  # debug options and the camera test: development aids only the app joins
parry_package(sdk/log engine)  # the keyed runner logs through it
parry_package(sdk/routines sdk/log)
parry_package(sdk/utils sdk/routines)
parry_package(sdk/stats sdk/utils)
parry_package(sdk/gm sdk/utils)  # the backend client: talks to the tracker over engine/net
parry_package(sdk/navigation sdk/utils)  # panels, popups, overlays and the dimming behind them
parry_package(sdk/facebook sdk/gm)  # the analytics wrapper waits for the tracking decision
parry_package(game/play/input sdk extensions)  # the play: swipes and taps, the drag input
parry_package(game/play/combat game/play/input)  # duels, the fighters and their swords
parry_package(game/play/levels game/play/combat)  # levels and stages, the player's stored values
parry_package(game/screens game/play)  # result and loading panels, tutorials, in-level HUD, coin counter
parry_package(game/autoplay game/screens)  # plays as a person would: swipes, taps, presses the result button
parry_package(game/loop game/autoplay)  # joins play and screens: level flow, bootstrap, fade, session
parry_package(app game debug engine/render)
parry_package(tools/tracker)  # a separate program: it talks to the game over HTTP only

# Only these packages may include OpenGL, EGL or SDL headers.
set(PARRY_GRAPHICS_PACKAGES engine/render engine/audio)  # audio: SDL's audio only
set(PARRY_GRAPHICS_HEADER_REGEX "^(SDL|GL/|GLES|EGL/|KHR/)")

# Every package `package` may include, itself among them.
function(parry_reachable_packages out package)
  set(reached ${package})
  set(todo ${package})
  while(todo)
    list(POP_FRONT todo current)
    foreach(used ${PARRY_USES_${current}})
      if(NOT used IN_LIST reached)
        list(APPEND reached ${used})
        list(APPEND todo ${used})
      endif()
    endforeach()
  endwhile()
  set(${out} ${reached} PARENT_SCOPE)
endfunction()

# The package a path below the source root belongs to (the longest declared folder that holds
# it); empty when none does.
function(parry_package_of out path)
  set(best "")
  foreach(package ${PARRY_PACKAGES})
    string(FIND "${path}/" "${package}/" at)
    string(LENGTH "${package}" length)
    string(LENGTH "${best}" bestLength)
    if(at EQUAL 0 AND length GREATER bestLength)
      set(best ${package})
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

# The folders at the top of the tree that hold packages (engine, sdk, game, ...).
function(parry_top_folders out)
  set(result)
  foreach(package ${PARRY_PACKAGES})
    string(REGEX REPLACE "/.*" "" top "${package}")
    list(APPEND result ${top})
  endforeach()
  list(REMOVE_DUPLICATES result)
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# Declared packages that lie inside `package` (engine/render inside engine).
function(parry_inner_packages out package)
  set(result)
  foreach(other ${PARRY_PACKAGES})
    string(FIND "${other}" "${package}/" at)
    if(at EQUAL 0)
      list(APPEND result ${other})
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# Library target of a package: parry_engine_core, parry_engine_render, parry_sdk_log, parry_app, ...
function(parry_package_target out package)
  string(REPLACE "/" "_" name "${package}")
  set(${out} parry_${name} PARENT_SCOPE)
endfunction()
