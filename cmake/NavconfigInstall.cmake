# SPDX-License-Identifier: MIT
# Install rules and the package a host finds with find_package(navconfig) or
# pkg-config. The stand-ins of the host libraries go into a component of their
# own, "HostStandIns", since a real host brings its own.

include(CMakePackageConfigHelpers)

set(navconfig_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/navconfig)

# The library finds the host libraries beside itself.
set_target_properties(navconfig nuv_logger nuv_fileutil PROPERTIES INSTALL_RPATH "$ORIGIN")

install(TARGETS navconfig EXPORT navconfigTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime
        NAMELINK_COMPONENT Development
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/navconfig)
install(FILES include/CJsonOpt.h ${PROJECT_BINARY_DIR}/include/navconfig_export.h
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/navconfig COMPONENT Development)

install(TARGETS nuv_logger nuv_fileutil
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT HostStandIns)
install(FILES platform/logger/include/NuvLogger.h platform/fileutil/include/CFileUtil.h
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/nuv_public COMPONENT HostStandIns)

install(EXPORT navconfigTargets NAMESPACE navconfig::
    DESTINATION ${navconfig_cmake_dir} COMPONENT Development)
configure_package_config_file(cmake/navconfigConfig.cmake.in
    ${PROJECT_BINARY_DIR}/navconfigConfig.cmake
    INSTALL_DESTINATION ${navconfig_cmake_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/navconfigConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/navconfigConfig.cmake
    ${PROJECT_BINARY_DIR}/navconfigConfigVersion.cmake
    DESTINATION ${navconfig_cmake_dir} COMPONENT Development)

configure_file(cmake/navconfig.pc.in ${PROJECT_BINARY_DIR}/navconfig.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/navconfig.pc
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT Development)
