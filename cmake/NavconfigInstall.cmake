# SPDX-License-Identifier: MIT
# Install rules and the package a host finds with find_package(navconfig) or
# pkg-config, for any CMAKE_INSTALL_LIBDIR (Debian's multiarch one included).
# A Qt 6 build installs the same under NAVCONFIG_NAME, navconfig-qt6.
# The stand-ins of the host libraries are installed only on request, into a
# component of their own, "HostStandIns": a real host brings its own
# libraries of those names.

include(CMakePackageConfigHelpers)

set(navconfig_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/${NAVCONFIG_NAME})
set(navconfig_pkgconfig_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# Outside the linker's own directories the library finds the host libraries
# beside itself, and a pkg-config consumer finds the library at run time.
list(FIND CMAKE_CXX_IMPLICIT_LINK_DIRECTORIES "${CMAKE_INSTALL_FULL_LIBDIR}" navconfig_system_libdir)
if(navconfig_system_libdir EQUAL -1)
    set_target_properties(navconfig nuv_logger nuv_fileutil PROPERTIES INSTALL_RPATH "$ORIGIN")
    set(navconfig_pc_rpath " -Wl,-rpath,\${libdir}")
else()
    set(navconfig_pc_rpath "")
endif()

install(TARGETS navconfig EXPORT navconfigTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime
        NAMELINK_COMPONENT Development
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${NAVCONFIG_NAME})
install(FILES include/CJsonOpt.h ${PROJECT_BINARY_DIR}/include/navconfig_export.h
    ${PROJECT_BINARY_DIR}/include/navconfig_version.h
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${NAVCONFIG_NAME} COMPONENT Development)

if(NAVCONFIG_INSTALL_HOST_STANDINS)
    install(TARGETS nuv_logger nuv_fileutil
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT HostStandIns)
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

# The .pc file finds its prefix from where it lies, so that the installed
# tree can move (DESTDIR, an unpacked package); absolute directories stay.
file(RELATIVE_PATH navconfig_pc_prefix
    "${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig" "${CMAKE_INSTALL_PREFIX}")
string(REGEX REPLACE "/$" "" navconfig_pc_prefix "\${pcfiledir}/${navconfig_pc_prefix}")
foreach(kind LIBDIR INCLUDEDIR)
    if(IS_ABSOLUTE "${CMAKE_INSTALL_${kind}}")
        set(navconfig_pc_${kind} "${CMAKE_INSTALL_${kind}}")
    else()
        set(navconfig_pc_${kind} "\${prefix}/${CMAKE_INSTALL_${kind}}")
    endif()
endforeach()
configure_file(cmake/navconfig.pc.in ${PROJECT_BINARY_DIR}/${NAVCONFIG_NAME}.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/${NAVCONFIG_NAME}.pc
    DESTINATION ${navconfig_pkgconfig_dir} COMPONENT Development)
