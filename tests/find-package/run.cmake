# SPDX-License-Identifier: MIT
# Installs navconfig as a host's build would find it, and builds and runs the
# host of docs/host-contract.md (its own logger and utility libraries
# included) against each installation, through find_package, and a consumer
# through pkg-config alone; every program runs without LD_LIBRARY_PATH:
#   1. the tests' build installed with --prefix (lib/, the default layout);
#   2. a build for /usr installed with DESTDIR (Debian's multiarch libdir);
#   3. the Debian packages of debian/, both Qt majors' at once, unpacked
#      with dpkg-deb into a scratch root; with SYSTEM_INSTALL (CI), where the
#      test runs as root, installed with dpkg instead (and purged again);
#   5. from a Qt 6 build, a Qt 5 build installed into the same prefix as 1.,
#      which shares no file with it, and a host of each.
# No installation of navconfig may hold the stand-ins, but for the tools'
# own directory (LIBDIR/navconfig-tools), which only their run path names;
# the tools of 1. run from the moved prefix. Expects BUILD_DIR,
# PROJECT_DIR, SOURCE_DIR, WORK_DIR, CXX, VERSION, QT_MAJOR and NAME (the
# name of the library and its packages: navconfig, or navconfig-qt6), and
# takes SYSTEM_INSTALL.

cmake_policy(SET CMP0009 NEW)
include(${CMAKE_CURRENT_LIST_DIR}/HostFromDocs.cmake)
file(REMOVE_RECURSE ${WORK_DIR})
unset(ENV{LD_LIBRARY_PATH})

function(expect_files root)
    foreach(path ${ARGN})
        if(NOT EXISTS ${root}/${path})
            message(FATAL_ERROR "not installed: ${root}/${path}")
        endif()
    endforeach()
    file(GLOB_RECURSE standins ${root}/*nuv_*)
    list(FILTER standins EXCLUDE REGEX "/lib/([^/]+/)?navconfig-tools/libnuv_[a-z]+[.]so$")
    if(standins)
        message(FATAL_ERROR "host stand-ins installed: ${standins}")
    endif()
endfunction()

set(host_source ${WORK_DIR}/host-source)
navconfig_host_from_docs(${PROJECT_DIR}/docs/host-contract.md ${host_source})

# Builds the host against the installation whose prefix (as installed,
# after DESTDIR or unpacking) is prefix, installs it into its own tree and
# runs it; then builds the consumer with the flags of pkg-config and runs
# it. An installation for /usr that lies elsewhere is read with its prefix
# defined where it lies.
function(consume label prefix libdir)
    set(build ${WORK_DIR}/${label}-host)
    set(prefix_path "")
    set(pc_args "")
    set(prefix_path -DCMAKE_PREFIX_PATH=${prefix})
    set(ENV{PKG_CONFIG_PATH} ${prefix}/${libdir}/pkgconfig)
    if(prefix MATCHES "/usr$")
        set(pc_args --define-variable=prefix=${prefix})
    endif()
    run(${CMAKE_COMMAND} -S ${host_source} -B ${build} ${prefix_path}
        -DCMAKE_CXX_COMPILER=${CXX}
        -DNAVCONFIG_PACKAGE=${NAME})
    run(${CMAKE_COMMAND} --build ${build})
    run(${CMAKE_COMMAND} --install ${build} --prefix ${WORK_DIR}/${label}-opt/host)
    navconfig_run_installed_host("${label}, find_package" ${WORK_DIR}/${label}-opt/host)

    run(pkg-config ${pc_args} --cflags --libs ${NAME})
    string(STRIP "${last_output}" flags)
    if(pc_args)
        # A moved tree: its prefix for navconfig alone, Qt's as they are.
        run(pkg-config ${pc_args} --maximum-traverse-depth=2 --cflags --libs ${NAME})
        string(STRIP "${last_output}" flags)
        run(pkg-config --cflags --libs Qt${NAME_QT}Core)
        string(STRIP "${flags} ${last_output}" flags)
    endif()
    if(flags MATCHES "\\.\\.")
        message(FATAL_ERROR "pkg-config's flags are not canonical: ${flags}")
    endif()
    separate_arguments(flags UNIX_COMMAND "${flags}")
    foreach(flag ${flags})
        if(flag MATCHES "^-[IL](/.*)")
            if(NOT IS_DIRECTORY "${CMAKE_MATCH_1}")
                message(FATAL_ERROR "pkg-config names a missing directory: ${flag}")
            endif()
        endif()
        if(flag MATCHES "^-L/usr/lib")
            message(FATAL_ERROR "pkg-config keeps a system directory: ${flag}")
        endif()
    endforeach()
    # A library outside the loader's directories is found through the .pc
    # file's rpath; one meant for /usr below DESTDIR needs one of its own.
    set(navconfig_rpath "")
    if(prefix MATCHES "/usr$")
        set(navconfig_rpath -Wl,-rpath,${prefix}/${libdir})
    endif()
    run(${CXX} ${SOURCE_DIR}/consumer.cpp ${flags} ${navconfig_rpath} -Wl,--no-as-needed
        -L${build} -lnuv_logger -lnuv_fileutil -Wl,-rpath,${build} -o ${WORK_DIR}/${label}-pc)
    run(${WORK_DIR}/${label}-pc)
    unset(ENV{PKG_CONFIG_PATH})
    # Each package brings its own Qt major.
    if(NOT last_output MATCHES "on Qt ${NAME_QT}[.]")
        message(FATAL_ERROR "${label}: the pkg-config consumer of ${NAME} runs ${last_output}")
    endif()
    message(STATUS "${label}, pkg-config: ${last_output}")
endfunction()

# The Qt major of a package name.
function(qt_of name)
    if(name MATCHES "-qt6$")
        set(NAME_QT 6 PARENT_SCOPE)
    else()
        set(NAME_QT 5 PARENT_SCOPE)
    endif()
endfunction()
qt_of(${NAME})
if(NOT NAME_QT STREQUAL QT_MAJOR)
    message(FATAL_ERROR "${NAME} is no Qt ${QT_MAJOR} package")
endif()

set(headers include/${NAME}/CJsonOpt.h include/${NAME}/navconfig_export.h
    include/${NAME}/navconfig_version.h share/${NAME}/schema/ButtonGroupWidget.schema.json
    share/${NAME}/schema/NavigationWidget.schema.json)

# 1. The default layout.
set(prefix ${WORK_DIR}/prefix)
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
expect_files(${prefix} ${headers} lib/lib${NAME}.so.1 lib/cmake/${NAME}/${NAME}Config.cmake
    lib/cmake/${NAME}/${NAME}ConfigVersion.cmake lib/pkgconfig/${NAME}.pc)
consume(default ${prefix} lib)

# The tools, where the tests' build has them, from the installed prefix
# alone: the library and the stand-ins through their relative run path,
# the translations relative to the program, the files through --host-dir.
if(EXISTS ${prefix}/bin/navconf)
    set(tool_host ${WORK_DIR}/tool-host)
    file(MAKE_DIRECTORY ${tool_host}/app/bin)
    file(COPY ${PROJECT_DIR}/examples/sample-config/NavigationWidget.json
        DESTINATION ${tool_host}/data/model)
    # Without a button file the library's default button, named in the
    # user's language (show exits 1 for the missing file).
    execute_process(COMMAND ${CMAKE_COMMAND} -E env LANGUAGE=en ${prefix}/bin/navconf
        --host-dir=${tool_host}/app/bin show OUTPUT_VARIABLE shown ERROR_VARIABLE shown_err)
    if(NOT shown MATCHES "m_button1: \"Custom items\"" OR NOT shown MATCHES "Home")
        message(FATAL_ERROR "the installed navconf shows:\n${shown}\n${shown_err}")
    endif()
    file(COPY ${PROJECT_DIR}/examples/sample-config/ButtonGroupWidget.json
        DESTINATION ${tool_host}/data/model)
    run(${prefix}/bin/navconf --host-dir ${tool_host}/app/bin check)
    run(${prefix}/bin/navconfig-editor --version)
    message(STATUS "installed tools: run from ${prefix}/bin, translated")
endif()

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

# 3. The Debian packages, both majors' from one source package, which
# install together; scripts/package.sh fails on a lintian tag that is not
# overridden. Their version is the project's.
execute_process(COMMAND dpkg-parsechangelog -l ${PROJECT_DIR}/debian/changelog -S Version
    OUTPUT_VARIABLE deb_version OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT deb_version MATCHES "^${VERSION}-[0-9]+$")
    message(FATAL_ERROR "debian/changelog gives ${deb_version}, the project ${VERSION}")
endif()
# The suite of this very build has run; the package build's own run of it
# (dh_auto_test) is left out here unless DEB_BUILD_OPTIONS says otherwise.
if(NOT DEFINED ENV{DEB_BUILD_OPTIONS})
    set(ENV{DEB_BUILD_OPTIONS} nocheck)
endif()
run(${PROJECT_DIR}/scripts/package.sh ${WORK_DIR}/dist)
set(debs "")
# The tools' two packages conflict: the Qt 5 one goes in with the rest, the
# Qt 6 one must only have been built.
set(packages libnavconfig1 libnavconfig-dev libnavconfig-qt6-1 libnavconfig-qt6-dev
    libnavconfig-doc libnavconfig1-dbgsym libnavconfig-qt6-1-dbgsym navconfig-tools)
foreach(package ${packages} navconfig-tools-qt6)
    file(GLOB deb ${WORK_DIR}/dist/${package}_*.deb)
    if(NOT deb)
        message(FATAL_ERROR "no ${package} package in ${WORK_DIR}/dist")
    endif()
    if(NOT package STREQUAL "navconfig-tools-qt6")
        list(APPEND debs ${deb})
    endif()
endforeach()
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
set(system_install OFF)
if(uid STREQUAL "0" AND SYSTEM_INSTALL)
    set(system_install ON)
endif()
# Runs of this test on one machine (the Qt 5 and the Qt 6 suite, say) take
# turns: one run's purge must not pull the packages from under another's
# host. The packages go in only where none of them is there, installed or
# half-way, so that the purge below removes nothing the machine had before.
# (GUARD FILE would crash CMake 3.25 in a script run with -P.)
if(system_install)
    file(LOCK /run/navconfig-install-test.lock GUARD PROCESS TIMEOUT 900)
endif()
execute_process(COMMAND dpkg-query -W "-f=\${db:Status-Abbrev}\n" ${packages}
    OUTPUT_VARIABLE status ERROR_QUIET)
if(system_install AND NOT status MATCHES "(^|\n).[^n]")
    # dpkg waits for no lock of its own: another installation running
    # elsewhere is waited for here.
    foreach(attempt RANGE 30)
        execute_process(COMMAND dpkg -i ${debs} RESULT_VARIABLE result OUTPUT_VARIABLE out
            ERROR_VARIABLE err)
        if(result EQUAL 0 OR NOT err MATCHES "lock")
            break()
        endif()
        execute_process(COMMAND sleep 2)
    endforeach()
    if(NOT result EQUAL 0)
        execute_process(COMMAND dpkg --purge ${packages})
        message(FATAL_ERROR "dpkg -i failed:\n${out}\n${err}")
    endif()
    expect_files(/usr ${headers} ${libdir}/lib${NAME}.so.1 ${libdir}/pkgconfig/${NAME}.pc
        share/doc/libnavconfig-doc/html/index.html share/doc/libnavconfig-doc/html/host-contract.html
        bin/navconf bin/navconfig-editor)
    run(/usr/bin/navconf --version)
    set(installed_ok OFF)
    # The packages go again whatever the host does.
    execute_process(COMMAND ${CMAKE_COMMAND} -DCXX=${CXX} -DWORK_DIR=${WORK_DIR}
        -DSOURCE_DIR=${SOURCE_DIR} -DPROJECT_DIR=${PROJECT_DIR} -DHOST_SOURCE=${host_source}
        -DLIBDIR=${libdir} -DNAME=${NAME} -P ${CMAKE_CURRENT_LIST_DIR}/installed.cmake
        RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
    execute_process(COMMAND dpkg --purge ${packages} OUTPUT_QUIET)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "against the installed packages:\n${out}\n${err}")
    endif()
    message(STATUS "${out}")
else()
    foreach(deb ${debs})
        run(dpkg-deb -x ${deb} ${WORK_DIR}/unpacked)
    endforeach()
    expect_files(${WORK_DIR}/unpacked/usr ${headers} ${libdir}/lib${NAME}.so.1
        share/doc/libnavconfig1/copyright share/doc/libnavconfig-qt6-1/copyright
        share/doc/libnavconfig-doc/html/index.html bin/navconf bin/navconfig-editor
        share/navconfig-tools/translations/navconfig-examples_zh_CN.qm)
    consume(package ${WORK_DIR}/unpacked/usr ${libdir})
endif()
if(system_install)
    file(LOCK /run/navconfig-install-test.lock RELEASE)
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
    qt_of(${NAME})
    consume(side-by-side-${side_by_side} ${prefix} lib)
endforeach()
