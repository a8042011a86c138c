# SPDX-License-Identifier: MIT
# Writes the host out of docs/host-contract.md and builds and runs it against
# the packages installed in /usr (NAME: navconfig or navconfig-qt6). Expects
# PROJECT_DIR, WORK_DIR, NAME and CXX.
include(${PROJECT_DIR}/tests/find-package/HostFromDocs.cmake)
set(host_source ${WORK_DIR}/host-source)
navconfig_host_from_docs(${PROJECT_DIR}/docs/host-contract.md ${host_source})
run(${CMAKE_COMMAND} -DCXX=${CXX} -DWORK_DIR=${WORK_DIR}
    -DSOURCE_DIR=${PROJECT_DIR}/tests/find-package -DPROJECT_DIR=${PROJECT_DIR}
    -DHOST_SOURCE=${host_source} -DNAME=${NAME}
    -P ${PROJECT_DIR}/tests/find-package/installed.cmake)
message(STATUS "${last_output}")
