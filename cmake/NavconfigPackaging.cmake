# SPDX-License-Identifier: MIT
# Debian packages with CPack: libnavconfig1, the shared library, and
# libnavconfig-dev, what a host compiles and links with; from a Qt 6 build
# libnavconfig-qt6-1 and libnavconfig-qt6-dev, which install beside them.
# Meant for a build configured with CMAKE_INSTALL_PREFIX=/usr;
# scripts/package.sh makes one.
# The host stand-ins are in neither package.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${NAVCONFIG_NAME})
set(CPACK_PACKAGE_VENDOR "the navconfig authors")
set(CPACK_PACKAGE_CONTACT "the navconfig authors <navconfig@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "navigation configuration library of a Qt ${NAVCONFIG_QT_MAJOR_VERSION} host")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL Runtime Development)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

# Debian puts a hyphen between a library name that ends in a digit and its
# soname version.
if(NAVCONFIG_NAME MATCHES "[0-9]$")
    set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME lib${NAVCONFIG_NAME}-${PROJECT_VERSION_MAJOR})
else()
    set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME lib${NAVCONFIG_NAME}${PROJECT_VERSION_MAJOR})
endif()
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "navconfig keeps the tree of a host's navigation widget and the buttons of
its button group widget in two JSON files, and writes them back without
ever leaving a file half-written.")
# The library's soname, for the packages of hosts built against it, and the
# trigger that runs ldconfig when it is installed.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
file(WRITE ${PROJECT_BINARY_DIR}/debian/runtime/triggers "activate-noawait ldconfig\n")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/debian/runtime/triggers)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME lib${NAVCONFIG_NAME}-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "Development files of navconfig, the library that keeps the tree of a host's
navigation widget and the buttons of its button group widget in JSON files:
the header, the CMake package and the pkg-config file of navconfig.")
if(NAVCONFIG_QT_MAJOR_VERSION STREQUAL "5")
    set(navconfig_qt_dev_package qtbase5-dev)
else()
    set(navconfig_qt_dev_package qt6-base-dev)
endif()
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS
    "${CPACK_DEBIAN_RUNTIME_PACKAGE_NAME} (= ${PROJECT_VERSION}), ${navconfig_qt_dev_package}, liblog4cplus-dev")
# dpkg-shlibdeps works out the runtime dependencies. The host libraries that
# navconfig links come with the host, from no package: it finds the
# stand-ins of the build and leaves them out.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/platform)

# Debian wants the license and the changelog of every package beside its
# documentation, and the .pc file carries -fPIC, which lintian questions:
# Qt is built with -reduce-relocations, so every consumer of its headers
# must be compiled with it.
string(TIMESTAMP navconfig_changelog_date "%a, %d %b %Y 00:00:00 +0000" UTC)
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian-changelog.in
    ${PROJECT_BINARY_DIR}/debian/changelog @ONLY)
execute_process(COMMAND gzip -9nf ${PROJECT_BINARY_DIR}/debian/changelog)
foreach(component Runtime Development)
    string(TOUPPER ${component} upper)
    set(package ${CPACK_DEBIAN_${upper}_PACKAGE_NAME})
    set(doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package})
    install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian-copyright DESTINATION ${doc_dir}
        RENAME copyright COMPONENT ${component} EXCLUDE_FROM_ALL)
    install(FILES ${PROJECT_BINARY_DIR}/debian/changelog.gz DESTINATION ${doc_dir}
        COMPONENT ${component} EXCLUDE_FROM_ALL)
endforeach()
string(REGEX REPLACE "^/" "" navconfig_rooted_libdir "${CMAKE_INSTALL_FULL_LIBDIR}")
file(WRITE ${PROJECT_BINARY_DIR}/debian/lintian-overrides
    "${CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME}: pkg-config-bad-directive -fPIC [${navconfig_rooted_libdir}/pkgconfig/${NAVCONFIG_NAME}.pc]\n")
install(FILES ${PROJECT_BINARY_DIR}/debian/lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME ${CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME}
    COMPONENT Development EXCLUDE_FROM_ALL)

include(CPack)
