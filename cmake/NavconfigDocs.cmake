# SPDX-License-Identifier: MIT
# The API reference of the public headers with the pages of docs/, as HTML
# in docs/html of the build tree: `cmake --build build --target
# navconfig_docs`, where Doxygen is installed. A warning (an undocumented
# public member, a broken reference) fails it. Where it was built, the
# install puts it into the documentation directory (component
# Documentation).

find_package(Doxygen QUIET)
if(NOT DOXYGEN_FOUND)
    return()
endif()

set(DOXYGEN_PROJECT_NAME navconfig)
set(DOXYGEN_PROJECT_BRIEF "${PROJECT_DESCRIPTION}")
set(DOXYGEN_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/docs)
set(DOXYGEN_GENERATE_LATEX NO)
set(DOXYGEN_QUIET YES)
set(DOXYGEN_WARN_IF_UNDOCUMENTED YES)
set(DOXYGEN_WARN_AS_ERROR YES)
set(DOXYGEN_EXTRACT_PRIVATE NO)
set(DOXYGEN_MACRO_EXPANSION YES)
set(DOXYGEN_EXPAND_ONLY_PREDEF YES)
set(DOXYGEN_PREDEFINED NAVCONFIG_EXPORT=)
set(DOXYGEN_STRIP_FROM_PATH ${PROJECT_SOURCE_DIR}/include ${PROJECT_BINARY_DIR}/include
    ${PROJECT_SOURCE_DIR})
set(DOXYGEN_USE_MDFILE_AS_MAINPAGE ${PROJECT_SOURCE_DIR}/docs/mainpage.md)
set(DOXYGEN_HTML_TIMESTAMP NO)
# The same HTML from every build: no path of the build machine in it, and
# no graphs, whether or not Graphviz happens to be installed.
set(DOXYGEN_FULL_PATH_NAMES NO)
set(DOXYGEN_HAVE_DOT NO)
doxygen_add_docs(navconfig_docs
    ${PROJECT_SOURCE_DIR}/docs/mainpage.md ${PROJECT_SOURCE_DIR}/docs/host-contract.md
    ${PROJECT_SOURCE_DIR}/docs/file-formats.md ${PROJECT_SOURCE_DIR}/docs/building.md
    ${PROJECT_SOURCE_DIR}/docs/threads-and-processes.md ${PROJECT_SOURCE_DIR}/docs/reliability.md
    ${PROJECT_SOURCE_DIR}/docs/performance.md ${PROJECT_SOURCE_DIR}/docs/power-cut.md
    ${PROJECT_SOURCE_DIR}/include/CJsonOpt.h ${PROJECT_BINARY_DIR}/include/navconfig_version.h
    COMMENT "API reference in ${PROJECT_BINARY_DIR}/docs/html")
if(NAVCONFIG_INSTALL)
    # A Qt 6 build's copy goes beside the Qt 5 build's, not over it.
    string(REGEX REPLACE "/navconfig$" "/${NAVCONFIG_NAME}" navconfig_docdir
        "${CMAKE_INSTALL_DOCDIR}")
    install(DIRECTORY ${PROJECT_BINARY_DIR}/docs/html DESTINATION ${navconfig_docdir}
        COMPONENT Documentation OPTIONAL)
endif()
