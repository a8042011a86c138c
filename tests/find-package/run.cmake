# SPDX-License-Identifier: MIT
# Installs navconfig as a host's build would find it and builds and runs the
# consumer project against each installation, through find_package and
# through pkg-config alone:
#   1. the tests' build installed with --prefix (lib/, the default layout);
#   2. a build for /usr installed with DESTDIR (Debian's multiarch libdir);
#   3. the Debian packages of that build, unpacked with dpkg-deb;
#   5. from a Qt 6 build, a Qt 5 build installed into the same prefix as 1.,
#      which shares no file with it, and a consumer of each.
# The host's own libraries lie in HOST_LIB_DIR, on the loader's path as a
# real host's are; no installation may hold them. Expects BUILD_DIR, PROJECT_DIR,
# SOURCE_DIR, WORK_DIR, HOST_LIB_DIR, CXX, QT_MAJOR, NAME (the name of the
# library and its packages, navconfig or navconfig-qt6) and RUNTIME_PACKAGE
# and DEV_PACKAGE (the names of the Debian packages).

file(REMOVE_RECURSE ${WORK_DIR})

function(run)
    execute_process(COMMAND ${ARGV} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${ARGV}\n failed (${result}):\n${out}\n${err}")
    endif()
    set(last_output "${out}" PARENT_SCOPE)
endfunction()

function(expect_files root)
    foreach(path ${ARGN})
        if(NOT EXISTS ${root}/${path})
            message(FATAL_ERROR "not installed: ${root}/${path}")
        endif()
    endforeach()
    file(GLOB_RECURSE standins ${root}/*nuv_*)
    if(standins)
        message(FATAL_ERROR "host stand-ins installed: ${standins}")
    endif()
endfunction()

# Builds and runs the consumer against the installation whose prefix
# (as installed, after DESTDIR or unpacking) is prefix and whose library
# directory below it is libdir.
function(consume label prefix libdir)
    set(build ${WORK_DIR}/${label}-cmake)
    run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${build} -DCMAKE_PREFIX_PATH=${prefix}
        -DCMAKE_CXX_COMPILER=${CXX} "-DCMAKE_EXE_LINKER_FLAGS=-Wl,-rpath-link,${HOST_LIB_DIR}"
        -DNAVCONFIG_PACKAGE=${NAME})
    run(${CMAKE_COMMAND} --build ${build})
    set(ENV{LD_LIBRARY_PATH} ${HOST_LIB_DIR})
    # Each package brings its own Qt major.
    if(NAME MATCHES "-qt6$")
        set(qt "on Qt 6[.]")
    else()
        set(qt "on Qt 5[.]")
    endif()
    run(${build}/consumer)
    if(NOT last_output MATCHES "${qt}")
        message(FATAL_ERROR "${label}: the consumer of ${NAME} runs ${last_output}")
    endif()
    message(STATUS "${label}, find_package: ${last_output}")

    set(ENV{PKG_CONFIG_PATH} ${prefix}/${libdir}/pkgconfig)
    run(pkg-config --cflags --libs ${NAME})
    string(STRIP "${last_output}" flags)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    foreach(flag ${flags})
        if(flag MATCHES "^-[IL](/.*)")
            if(NOT IS_DIRECTORY "${CMAKE_MATCH_1}")
                message(FATAL_ERROR "pkg-config names a missing directory: ${flag}")
            endif()
        endif()
    endforeach()
    run(${CXX} ${SOURCE_DIR}/consumer.cpp ${flags} -Wl,-rpath-link,${HOST_LIB_DIR}
        -o ${WORK_DIR}/${label}-pc)
    # A library outside the loader's directories is found through the .pc
    # file's rpath; one meant for /usr needs none, and lies below DESTDIR.
    if(NOT label STREQUAL default)
        set(ENV{LD_LIBRARY_PATH} ${HOST_LIB_DIR}:${prefix}/${libdir})
    endif()
    run(${WORK_DIR}/${label}-pc)
    unset(ENV{LD_LIBRARY_PATH})
    if(NOT last_output MATCHES "${qt}")
        message(FATAL_ERROR "${label}: the pkg-config consumer of ${NAME} runs ${last_output}")
    endif()
    message(STATUS "${label}, pkg-config: ${last_output}")
endfunction()

set(headers include/${NAME}/CJsonOpt.h include/${NAME}/navconfig_export.h
    include/${NAME}/navconfig_version.h)

# 1. The default layout.
set(prefix ${WORK_DIR}/prefix)
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
expect_files(${prefix} ${headers} lib/lib${NAME}.so.1 lib/cmake/${NAME}/${NAME}Config.cmake
    lib/cmake/${NAME}/${NAME}ConfigVersion.cmake lib/pkgconfig/${NAME}.pc)
consume(default ${prefix} lib)

# 2. /usr with DESTDIR.
set(usr_build ${WORK_DIR}/usr-build)
run(${CMAKE_COMMAND} -S ${PROJECT_DIR} -B ${usr_build} -DCMAKE_INSTALL_PREFIX=/usr
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=${CXX} -DNAVCONFIG_BUILD_TESTS=OFF
    -DNAVCONFIG_BUILD_EXAMPLES=OFF -DNAVCONFIG_BUILD_BENCHMARKS=OFF
    -DNAVCONFIG_QT_MAJOR_VERSION=${QT_MAJOR})
run(${CMAKE_COMMAND} --build ${usr_build} -j 4)
execute_process(COMMAND dpkg-architecture -qDEB_HOST_MULTIARCH OUTPUT_VARIABLE multiarch
    OUTPUT_STRIP_TRAILING_WHITESPACE)
set(libdir lib/${multiarch})
set(ENV{DESTDIR} ${WORK_DIR}/destdir)
run(${CMAKE_COMMAND} --install ${usr_build})
unset(ENV{DESTDIR})
expect_files(${WORK_DIR}/destdir/usr ${headers} ${libdir}/lib${NAME}.so.1
    ${libdir}/cmake/${NAME}/${NAME}Config.cmake ${libdir}/pkgconfig/${NAME}.pc)
consume(destdir ${WORK_DIR}/destdir/usr ${libdir})

# 3. The Debian packages, unpacked.
run(${PROJECT_DIR}/scripts/package.sh ${WORK_DIR}/dist ${usr_build})
foreach(package ${RUNTIME_PACKAGE} ${DEV_PACKAGE})
    file(GLOB deb ${WORK_DIR}/dist/${package}_*.deb)
    if(NOT deb)
        message(FATAL_ERROR "no ${package} package in ${WORK_DIR}/dist")
    endif()
    run(dpkg-deb -x ${deb} ${WORK_DIR}/unpacked)
endforeach()
expect_files(${WORK_DIR}/unpacked/usr ${headers} ${libdir}/lib${NAME}.so.1
    share/doc/${RUNTIME_PACKAGE}/copyright share/doc/${DEV_PACKAGE}/copyright)
consume(package ${WORK_DIR}/unpacked/usr ${libdir})

find_program(LINTIAN lintian)
if(LINTIAN)
    file(GLOB debs ${WORK_DIR}/dist/*.deb)
    execute_process(COMMAND ${LINTIAN} ${debs} OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(out MATCHES "(^|\n)E: ")
        message(FATAL_ERROR "lintian reports errors:\n${out}")
    endif()
    message(STATUS "lintian: no errors")
else()
    message(STATUS "lintian not installed: the packages are not checked")
endif()

# 4. The stand-ins of the host libraries, installed only when asked.
run(${CMAKE_COMMAND} -S ${PROJECT_DIR} -B ${usr_build} -DNAVCONFIG_INSTALL_HOST_STANDINS=ON)
run(${CMAKE_COMMAND} --install ${usr_build} --component HostStandIns --prefix ${WORK_DIR}/standins)
foreach(path ${libdir}/libnuv_logger.so ${libdir}/libnuv_fileutil.so
        include/nuv_public/NuvLogger.h include/nuv_public/CFileUtil.h)
    if(NOT EXISTS ${WORK_DIR}/standins/${path})
        message(FATAL_ERROR "NAVCONFIG_INSTALL_HOST_STANDINS did not install ${path}")
    endif()
endforeach()
message(STATUS "host stand-ins: installed on request only")

# 5. Both majors side by side: the Qt 5 build installed beside this Qt 6 one,
# first alone to learn its files, then into the same prefix.
if(NOT QT_MAJOR STREQUAL "6")
    return()
endif()
set(qt5_build ${WORK_DIR}/qt5-build)
run(${CMAKE_COMMAND} -S ${PROJECT_DIR} -B ${qt5_build} -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_CXX_COMPILER=${CXX} -DNAVCONFIG_BUILD_TESTS=OFF -DNAVCONFIG_BUILD_EXAMPLES=OFF
    -DNAVCONFIG_BUILD_BENCHMARKS=OFF -DNAVCONFIG_QT_MAJOR_VERSION=5)
run(${CMAKE_COMMAND} --build ${qt5_build} -j 4)
run(${CMAKE_COMMAND} --install ${qt5_build} --prefix ${WORK_DIR}/qt5-alone)
file(GLOB_RECURSE qt5_files RELATIVE ${WORK_DIR}/qt5-alone ${WORK_DIR}/qt5-alone/*)
file(GLOB_RECURSE qt6_files RELATIVE ${prefix} ${prefix}/*)
set(shared ${qt5_files})
list(REMOVE_ITEM shared ${qt6_files})
list(LENGTH qt5_files qt5_count)
list(LENGTH shared unshared_count)
if(NOT unshared_count EQUAL qt5_count)
    list(REMOVE_ITEM qt5_files ${shared})
    message(FATAL_ERROR "both majors install these files: ${qt5_files}")
endif()
run(${CMAKE_COMMAND} --install ${qt5_build} --prefix ${prefix})
expect_files(${prefix} ${qt5_files} ${qt6_files})
foreach(side_by_side navconfig navconfig-qt6)
    set(NAME ${side_by_side})
    consume(side-by-side-${side_by_side} ${prefix} lib)
endforeach()
