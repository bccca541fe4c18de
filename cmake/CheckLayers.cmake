# Checks every source and header of the tree against the layering of cmake/Layers.cmake:
#
#   cmake -DPARRY_SOURCE_DIR=<tree> -P cmake/CheckLayers.cmake
#
# Each #include of one of our folders must name the file's own package or one below it; a
# relative include counts as the file it reaches. OpenGL, EGL and SDL headers belong to
# engine/render alone. A file in a folder that no package declares is reported too (it would not
# be built). Prints one line per problem and fails when there is any.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/Layers.cmake)

if(NOT PARRY_SOURCE_DIR)
  message(FATAL_ERROR "Pass the tree to check: cmake -DPARRY_SOURCE_DIR=<folder> -P CheckLayers.cmake")
endif()
get_filename_component(tree "${PARRY_SOURCE_DIR}" ABSOLUTE)

parry_top_folders(tops)
set(problems 0)
set(files 0)

foreach(top ${tops})
  file(GLOB_RECURSE sources RELATIVE ${tree} ${tree}/${top}/*.h ${tree}/${top}/*.hpp ${tree}/${top}/*.cpp)
  list(SORT sources)
  foreach(source ${sources})
    math(EXPR files "${files} + 1")
    parry_package_of(package ${source})
    if(NOT package)
      message("${source}: belongs to no package, so it is not built; declare its folder with parry_package "
              "in cmake/Layers.cmake.")
      math(EXPR problems "${problems} + 1")
      continue()
    endif()
    if(NOT DEFINED reachable_${package})
      parry_reachable_packages(reachable_${package} ${package})
    endif()

    get_filename_component(folder ${source} DIRECTORY)
    file(STRINGS ${tree}/${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line ${lines})
      if(NOT line MATCHES "#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"]")
        continue()
      endif()
      set(quote "${CMAKE_MATCH_1}")
      set(included "${CMAKE_MATCH_2}")

      if(included MATCHES "${PARRY_GRAPHICS_HEADER_REGEX}" AND NOT package IN_LIST PARRY_GRAPHICS_PACKAGES)
        list(JOIN PARRY_GRAPHICS_PACKAGES " and " graphicsPackages)
        message("${source}: includes <${included}>: only ${graphicsPackages} may touch OpenGL or SDL; "
                "move the code there or go through their interfaces.")
        math(EXPR problems "${problems} + 1")
        continue()
      endif()

      # A quoted include is looked for next to the file first: check what it reaches from there.
      set(target "${included}")
      set(how "")
      if(quote STREQUAL "\"" AND EXISTS ${tree}/${folder}/${included})
        cmake_path(SET reached NORMALIZE "${folder}/${included}")
        set(target "${reached}")
        set(how " (reached as ${reached})")
      endif()
      string(REGEX REPLACE "/.*" "" first "${target}")
      if(target MATCHES "^\\.\\./" OR NOT first IN_LIST tops)
        continue()  # outside our folders: the standard library, a third party, or nothing we know
      endif()

      parry_package_of(owner ${target})
      if(NOT owner)
        message("${source}: includes \"${included}\"${how}, which belongs to no package; declare its folder "
                "with parry_package in cmake/Layers.cmake.")
        math(EXPR problems "${problems} + 1")
      elseif(NOT owner IN_LIST reachable_${package})
        set(below ${reachable_${package}})
        list(REMOVE_ITEM below ${package})
        string(REPLACE ";" ", " below "${below}")
        if(NOT below)
          set(below "nothing")
        endif()
        message("${source}: includes \"${included}\"${how} of ${owner}, which ${package} may not use "
                "(${package} builds on ${below}). Move the code to the package that owns it, or pass what "
                "it needs in from above.")
        math(EXPR problems "${problems} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()

if(problems GREATER 0)
  message(FATAL_ERROR "${problems} layering problem(s) in ${files} files; see cmake/Layers.cmake for the order.")
endif()
string(REPLACE ";" ", " folders "${tops}")
message("Layering: the ${files} files in ${folders} follow cmake/Layers.cmake.")
