# SPDX-License-Identifier: MIT
# Builds navconfig inside a parent project that has targets nuv_logger,
# nuv_fileutil and docs of its own: the host of docs/host-contract.md, with a
# docs target around it. navconfig must take the parent's libraries, build
# no stand-in, leave the parent's docs alone, and install with the host so
# that the host runs from its installation, built against the Qt of the
# suite's own build. Expects PROJECT_DIR, WORK_DIR, CXX, QT_MAJOR and NAME
# (the library's name: navconfig, or navconfig-qt6).

include(${PROJECT_DIR}/tests/find-package/HostFromDocs.cmake)

file(REMOVE_RECURSE ${WORK_DIR})
navconfig_host_from_docs(${PROJECT_DIR}/docs/host-contract.md ${WORK_DIR}/source/host)
file(WRITE ${WORK_DIR}/source/CMakeLists.txt [=[
cmake_minimum_required(VERSION 3.21)
project(parent LANGUAGES CXX)
add_custom_target(docs COMMAND ${CMAKE_COMMAND} -E touch ${PROJECT_BINARY_DIR}/parent-docs)
add_subdirectory(host)
]=])

set(build ${WORK_DIR}/build)

# Fails unless ldd's output (last_output) resolves libNAME.so to the
# parent's library, whatever way the run path spells its directory.
function(expect_library name whose)
    if(NOT last_output MATCHES "lib${name}\\.so => ([^ \n]*)")
        message(FATAL_ERROR "navconfig does not need ${whose} ${name}:\n${last_output}")
    endif()
    file(REAL_PATH "${CMAKE_MATCH_1}" found)
    file(REAL_PATH "${build}/host/lib${name}.so" expected)
    if(NOT found STREQUAL expected)
        message(FATAL_ERROR "navconfig does not use ${whose} ${name}:\n${last_output}")
    endif()
endfunction()
run(${CMAKE_COMMAND} -S ${WORK_DIR}/source -B ${build} -DCMAKE_CXX_COMPILER=${CXX}
    -DNAVCONFIG_SOURCE_DIR=${PROJECT_DIR} -DNAVCONFIG_QT_MAJOR_VERSION=${QT_MAJOR}
    -DCMAKE_BUILD_TYPE=Release)
run(${CMAKE_COMMAND} --build ${build} -j 4)
run(${CMAKE_COMMAND} --build ${build} --target docs)
if(NOT EXISTS ${build}/parent-docs)
    message(FATAL_ERROR "the parent's docs target is not the parent's")
endif()

file(GLOB_RECURSE standins ${build}/host/navconfig/*nuv_*.so)
if(standins)
    message(FATAL_ERROR "navconfig built its stand-ins beside the parent's libraries: ${standins}")
endif()
run(ldd ${build}/host/navconfig/lib${NAME}.so.1)
if(NOT last_output MATCHES "libQt${QT_MAJOR}Core")
    message(FATAL_ERROR "the embedded navconfig is not built for Qt ${QT_MAJOR}:\n${last_output}")
endif()
foreach(name nuv_logger nuv_fileutil)
    expect_library(${name} "the parent's")
endforeach()

run(${CMAKE_COMMAND} --install ${build} --prefix ${WORK_DIR}/opt/host)
navconfig_run_installed_host("embedded" ${WORK_DIR}/opt/host)

# The same libraries given to navconfig on its own as files: it links them
# and builds no stand-in.
set(alone ${WORK_DIR}/alone)
run(${CMAKE_COMMAND} -S ${PROJECT_DIR} -B ${alone} -DCMAKE_CXX_COMPILER=${CXX}
    -DNAVCONFIG_BUILD_TESTS=OFF -DNAVCONFIG_BUILD_EXAMPLES=OFF -DNAVCONFIG_QT_MAJOR_VERSION=${QT_MAJOR}
    -DNAVCONFIG_HOST_LOGGER=${build}/host/libnuv_logger.so
    -DNAVCONFIG_HOST_LOGGER_INCLUDE_DIR=${WORK_DIR}/source/host
    -DNAVCONFIG_HOST_FILEUTIL=${build}/host/libnuv_fileutil.so
    -DNAVCONFIG_HOST_FILEUTIL_INCLUDE_DIR=${WORK_DIR}/source/host)
run(${CMAKE_COMMAND} --build ${alone} -j 4)
file(GLOB_RECURSE standins ${alone}/*nuv_*.so)
if(standins)
    message(FATAL_ERROR "navconfig built stand-ins beside the given libraries: ${standins}")
endif()
run(ldd ${alone}/lib${NAME}.so.1)
foreach(name nuv_logger nuv_fileutil)
    expect_library(${name} "the given")
endforeach()
message(STATUS "alone: navconfig links the host libraries it was given")
