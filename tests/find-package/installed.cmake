# SPDX-License-Identifier: MIT
# The host of docs/host-contract.md against the Debian packages installed
# in /usr, as a host team builds it (NAME: navconfig or navconfig-qt6): no prefix path, no LD_LIBRARY_PATH.
# Run by run.cmake, which installs the packages and removes them after.
include(${CMAKE_CURRENT_LIST_DIR}/HostFromDocs.cmake)
unset(ENV{LD_LIBRARY_PATH})
unset(ENV{PKG_CONFIG_PATH})

set(build ${WORK_DIR}/installed-host)
run(${CMAKE_COMMAND} -S ${HOST_SOURCE} -B ${build} -DCMAKE_CXX_COMPILER=${CXX}
    -DNAVCONFIG_PACKAGE=${NAME})
run(${CMAKE_COMMAND} --build ${build})
run(${CMAKE_COMMAND} --install ${build} --prefix ${WORK_DIR}/installed-opt/host)
navconfig_run_installed_host("installed packages, find_package" ${WORK_DIR}/installed-opt/host)

run(pkg-config --cflags --libs ${NAME})
string(STRIP "${last_output}" flags)
if(NOT flags MATCHES "^-I/usr/include/${NAME} -fPIC " OR flags MATCHES "-L|\\.\\.")
    message(FATAL_ERROR "pkg-config's flags for /usr are not canonical: ${flags}")
endif()
separate_arguments(flags UNIX_COMMAND "${flags}")
run(${CXX} ${SOURCE_DIR}/consumer.cpp ${flags} -Wl,--no-as-needed -L${build} -lnuv_logger
    -lnuv_fileutil -Wl,-rpath,${build} -o ${WORK_DIR}/installed-pc)
run(${WORK_DIR}/installed-pc)
message(STATUS "installed packages, pkg-config: ${last_output}")
