# SPDX-License-Identifier: MIT
# Install rules and the package a host finds with find_package(navconfig) or
# pkg-config, for any CMAKE_INSTALL_LIBDIR (Debian's multiarch one included).
# The library is always installed; all else only with NAVCONFIG_INSTALL.
# A Qt 6 build installs the same under NAVCONFIG_NAME, navconfig-qt6.
# The stand-ins of the host libraries are installed only on request, into a
# component of their own, "HostStandIns": a real host brings its own
# libraries of those names.

include(CMakePackageConfigHelpers)

set(navconfig_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/${NAVCONFIG_NAME})

# Outside the linker's own directories the library finds the host libraries
# beside itself; in them it has no run path, which would hide a host
# program's old-style DT_RPATH and which Debian does not allow.
list(FIND CMAKE_CXX_IMPLICIT_LINK_DIRECTORIES "${CMAKE_INSTALL_FULL_LIBDIR}" navconfig_system_libdir)
if(navconfig_system_libdir EQUAL -1)
    set_target_properties(navconfig PROPERTIES INSTALL_RPATH "$ORIGIN")
endif()

if(NOT NAVCONFIG_INSTALL)
    install(TARGETS navconfig
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime NAMELINK_SKIP)
    return()
endif()

install(TARGETS navconfig EXPORT navconfigTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime
        NAMELINK_COMPONENT Development)
install(FILES include/CJsonOpt.h ${PROJECT_BINARY_DIR}/include/navconfig_export.h
    ${PROJECT_BINARY_DIR}/include/navconfig_version.h
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${NAVCONFIG_NAME} COMPONENT Development)

# The JSON Schemas of both files, for editors and for checks in a host's
# own build.
install(FILES docs/schema/ButtonGroupWidget.schema.json docs/schema/NavigationWidget.schema.json
    DESTINATION ${CMAKE_INSTALL_DATADIR}/${NAVCONFIG_NAME}/schema COMPONENT Development)

if(NAVCONFIG_INSTALL_HOST_STANDINS)
    foreach(name logger fileutil)
        if(TARGET navconfig_nuv_${name})
            install(TARGETS navconfig_nuv_${name}
                LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT HostStandIns)
        endif()
    endforeach()
    install(FILES platform/logger/include/NuvLogger.h platform/fileutil/include/CFileUtil.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/nuv_public COMPONENT HostStandIns)
endif()

install(EXPORT navconfigTargets NAMESPACE navconfig:: FILE ${NAVCONFIG_NAME}Targets.cmake
    DESTINATION ${navconfig_cmake_dir} COMPONENT Development)
configure_package_config_file(cmake/navconfigConfig.cmake.in
    ${PROJECT_BINARY_DIR}/${NAVCONFIG_NAME}Config.cmake
    INSTALL_DESTINATION ${navconfig_cmake_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/${NAVCONFIG_NAME}ConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/${NAVCONFIG_NAME}Config.cmake
    ${PROJECT_BINARY_DIR}/${NAVCONFIG_NAME}ConfigVersion.cmake
    DESTINATION ${navconfig_cmake_dir} COMPONENT Development)

# The .pc file is written when it is installed, for the prefix it is
# installed to (`cmake --install --prefix` included), with absolute
# directories, the form in which pkg-config drops the system ones. A tree
# moved elsewhere (DESTDIR, an unpacked package) is used with
# `pkg-config --define-variable=prefix=DIR`.
install(CODE "
    set(navconfig_pc_template \"${PROJECT_SOURCE_DIR}/cmake/navconfig.pc.in\")
    set(navconfig_pc_file \"${PROJECT_BINARY_DIR}/pc/${NAVCONFIG_NAME}.pc\")
    set(navconfig_pc_libdir \"${CMAKE_INSTALL_LIBDIR}\")
    set(navconfig_pc_includedir \"${CMAKE_INSTALL_INCLUDEDIR}\")
    set(navconfig_system_dirs \"${CMAKE_CXX_IMPLICIT_LINK_DIRECTORIES}\")
    set(PROJECT_DESCRIPTION \"${PROJECT_DESCRIPTION}\")
    set(PROJECT_VERSION \"${PROJECT_VERSION}\")
    set(NAVCONFIG_NAME \"${NAVCONFIG_NAME}\")
    set(NAVCONFIG_QT \"${NAVCONFIG_QT}\")
    set(NAVCONFIG_QT_MINIMUM \"${NAVCONFIG_QT_MINIMUM}\")
    set(NAVCONFIG_QT_MAJOR_VERSION \"${NAVCONFIG_QT_MAJOR_VERSION}\")"
    COMPONENT Development)
install(SCRIPT cmake/NavconfigWritePc.cmake COMPONENT Development)
