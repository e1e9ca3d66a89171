# Installs the build folder BUILD into the private root ROOT as a package
# would (prefix /usr, DESTDIR=ROOT), replacing an earlier copy.
#   cmake -DBUILD=<build> -DROOT=<root> -P InstallTree.cmake
file(REMOVE_RECURSE "${ROOT}")
set(ENV{DESTDIR} "${ROOT}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix /usr
  OUTPUT_QUIET RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "installing ${BUILD} into ${ROOT} failed: ${result}")
endif()
