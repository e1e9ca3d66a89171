# Shared precompiled headers. Parsing the Qt, standard and GoogleTest headers
# is most of the cost of a translation unit here, so four headers are compiled
# once (core, windows, and each with GoogleTest) and every target reuses the
# one that matches what it links and where it is: everything under tests/ has
# the test code's flags and takes one with GoogleTest. Every target compiles
# with the same flags (velmora_common), which is what lets GCC accept a header
# compiled for another target; -Winvalid-pch, added by CMake, reports any that
# it would refuse.

if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(velmora_pch_default ON)
else()
  set(velmora_pch_default OFF)
endif()
option(VELMORA_PCH "Compile shared precompiled headers and use them in every target"
  ${velmora_pch_default})

# True in OUT when TARGET links LIBRARY itself or through one of the
# project's own targets.
function(velmora_links target library out)
  set(seen "")
  set(pending ${target})
  set(found FALSE)
  while(pending AND NOT found)
    list(POP_FRONT pending current)
    if(current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    get_target_property(libs ${current} LINK_LIBRARIES)
    get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
    foreach(lib IN LISTS libs interface)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" lib "${lib}")
      if(lib STREQUAL library)
        set(found TRUE)
        break()
      endif()
      if(TARGET ${lib})
        get_target_property(imported ${lib} IMPORTED)
        if(NOT imported)
          list(APPEND pending ${lib})
        endif()
      endif()
    endforeach()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(velmora_collect_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    velmora_collect_targets(${sub} sub_targets)
    list(APPEND targets ${sub_targets})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(velmora_add_pch_target name header)
  add_library(${name} STATIC ${CMAKE_SOURCE_DIR}/cmake/pch/Empty.cpp)
  target_link_libraries(${name} PRIVATE velmora_common ${ARGN})
  target_precompile_headers(${name} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/pch/${header})
endfunction()

# Called once every target exists: gives each C++ library and program the
# matching shared header, unless it sets the property VELMORA_NO_PCH.
function(velmora_precompile_all)
  if(NOT VELMORA_PCH)
    return()
  endif()
  velmora_add_pch_target(velmora_pch_core CorePch.h Qt6::Core)
  velmora_add_pch_target(velmora_pch_gui GuiPch.h Qt6::Widgets)
  if(TARGET GTest::gtest)
    velmora_add_pch_target(velmora_pch_test_core TestCorePch.h Qt6::Core GTest::gtest GTest::gmock)
    velmora_add_pch_target(velmora_pch_test_gui TestGuiPch.h Qt6::Widgets GTest::gtest GTest::gmock)
    # The test programs' own flags (tests/CMakeLists.txt).
    target_compile_options(velmora_pch_test_core PRIVATE ${VELMORA_TEST_COMPILE_OPTIONS})
    target_compile_options(velmora_pch_test_gui PRIVATE ${VELMORA_TEST_COMPILE_OPTIONS})
  endif()
  set(VELMORA_TEST_SOURCE_DIR ${CMAKE_SOURCE_DIR}/tests)
  velmora_collect_targets(${CMAKE_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(skip ${target} VELMORA_NO_PCH)
    if(NOT type MATCHES "^(STATIC_LIBRARY|EXECUTABLE)$" OR skip OR target MATCHES "^velmora_pch_")
      continue()
    endif()
    velmora_links(${target} Qt6::Core uses_qt)
    if(NOT uses_qt)
      continue()
    endif()
    velmora_links(${target} Qt6::Widgets gui)
    set(kind core)
    if(gui)
      set(kind gui)
    endif()
    # Everything under tests/ compiles with the test code's flags
    # (tests/CMakeLists.txt), the helper programs of the tests included, and
    # a header is only used with the flags it was compiled with.
    get_target_property(source_dir ${target} SOURCE_DIR)
    cmake_path(IS_PREFIX VELMORA_TEST_SOURCE_DIR ${source_dir} in_tests)
    if(TARGET velmora_pch_test_core AND in_tests)
      set(kind test_${kind})
      # A helper program of the tests that does not use GoogleTest still
      # needs the definitions the header was compiled with.
      target_compile_definitions(${target} PRIVATE
        $<TARGET_PROPERTY:GTest::gtest,INTERFACE_COMPILE_DEFINITIONS>)
      target_compile_options(${target} PRIVATE
        $<TARGET_PROPERTY:GTest::gtest,INTERFACE_COMPILE_OPTIONS>)
    endif()
    target_precompile_headers(${target} REUSE_FROM velmora_pch_${kind})
  endforeach()
endfunction()
