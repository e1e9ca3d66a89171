# moc only where a target has something to moc. AUTOMOC is on for the whole
# project, but most targets (every test program, the fuzz targets) declare no
# meta-object class; for each of those AUTOMOC would still run a step that
# starts the compiler for moc's predefined macros and compile an empty source
# file against the shared precompiled header: a fifth of a clean build.

# The files AUTOMOC would scan for TARGET: its sources and, for each C++
# source, the header of the same base name beside it.
function(velmora_moc_candidates target out)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(files "")
  foreach(source IN LISTS sources)
    if(source MATCHES "\\$<")
      # A generator expression: cannot be read here, so keep AUTOMOC.
      set(${out} "" PARENT_SCOPE)
      set(${out}_UNKNOWN TRUE PARENT_SCOPE)
      return()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} OUTPUT_VARIABLE path)
    list(APPEND files ${path})
    if(path MATCHES "\\.(cpp|cxx|cc)$")
      cmake_path(REMOVE_EXTENSION path LAST_ONLY OUTPUT_VARIABLE stem)
      foreach(suffix .h .hpp _p.h)
        if(EXISTS ${stem}${suffix})
          list(APPEND files ${stem}${suffix})
        endif()
      endforeach()
    endif()
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
  set(${out}_UNKNOWN FALSE PARENT_SCOPE)
endfunction()

# Called once every target exists: turns AUTOMOC off on each target none of
# whose files uses a macro that moc handles. A file that does not exist yet (a
# generated one) keeps AUTOMOC on.
function(velmora_automoc_where_needed)
  velmora_collect_targets(${CMAKE_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(automoc ${target} AUTOMOC)
    if(NOT automoc)
      continue()
    endif()
    velmora_moc_candidates(${target} files)
    if(files_UNKNOWN)
      continue()
    endif()
    set(needed FALSE)
    foreach(file IN LISTS files)
      if(NOT EXISTS ${file})
        set(needed TRUE)
        break()
      endif()
      file(STRINGS ${file} hits LIMIT_COUNT 1
        REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE|Q_PLUGIN_METADATA")
      if(hits)
        set(needed TRUE)
        break()
      endif()
    endforeach()
    if(NOT needed)
      set_target_properties(${target} PROPERTIES AUTOMOC OFF)
    endif()
  endforeach()
endfunction()
