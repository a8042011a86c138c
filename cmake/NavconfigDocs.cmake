# SPDX-License-Identifier: MIT
# The API reference of the public headers, as HTML in docs/html of the build
# tree: `cmake --build build --target navconfig_docs`, where Doxygen is installed. A
# warning (an undocumented public member, a broken reference) fails it.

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
set(DOXYGEN_STRIP_FROM_PATH ${PROJECT_SOURCE_DIR}/include ${PROJECT_BINARY_DIR}/include)
doxygen_add_docs(navconfig_docs
    ${PROJECT_SOURCE_DIR}/include/CJsonOpt.h ${PROJECT_BINARY_DIR}/include/navconfig_version.h
    COMMENT "API reference in ${PROJECT_BINARY_DIR}/docs/html")
