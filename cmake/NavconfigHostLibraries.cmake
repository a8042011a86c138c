# SPDX-License-Identifier: MIT
# The host's logger and utility libraries, which navconfig calls and links.
# Each is, in this order of preference:
#   - NAVCONFIG_HOST_LOGGER / NAVCONFIG_HOST_FILEUTIL: a target (imported or
#     the parent project's own), or the path of the library file, whose
#     headers NuvLogger.h / CFileUtil.h lie in ..._INCLUDE_DIR;
#   - a target nuv_logger / nuv_fileutil that a parent project defined
#     before adding navconfig;
#   - the stand-in in platform/, built only then.
# navconfig links the library's file, not its target: an installed navconfig
# uses whichever library of that soname the host brings, so the host's
# targets stay out of navconfig's exported package.

set(NAVCONFIG_HOST_LOGGER "" CACHE STRING
    "The host's logger library: a target or a library file (empty: a target nuv_logger, else the stand-in)")
set(NAVCONFIG_HOST_LOGGER_INCLUDE_DIR "" CACHE PATH
    "Where NuvLogger.h lies, when NAVCONFIG_HOST_LOGGER is a library file")
set(NAVCONFIG_HOST_FILEUTIL "" CACHE STRING
    "The host's utility library: a target or a library file (empty: a target nuv_fileutil, else the stand-in)")
set(NAVCONFIG_HOST_FILEUTIL_INCLUDE_DIR "" CACHE PATH
    "Where CFileUtil.h lies, when NAVCONFIG_HOST_FILEUTIL is a library file")

foreach(kind LOGGER FILEUTIL)
    string(TOLOWER ${kind} lower)
    if(NOT NAVCONFIG_HOST_${kind} AND TARGET nuv_${lower})
        set(NAVCONFIG_HOST_${kind} nuv_${lower})
    endif()
endforeach()

add_subdirectory(platform)

# Whether navconfig links both stand-ins, whose behaviour some tests know.
if(NAVCONFIG_HOST_LOGGER OR NAVCONFIG_HOST_FILEUTIL)
    set(NAVCONFIG_HOST_STANDINS OFF)
else()
    set(NAVCONFIG_HOST_STANDINS ON)
endif()

# What the tests and the example hosts link to call the host libraries
# themselves; it is neither exported nor installed.
add_library(navconfig_host_libraries INTERFACE)

# Links navconfig privately with the host library of KIND, whose header is
# HEADER, and adds it to navconfig_host_libraries; the global property
# NAVCONFIG_HOST_LIBRARY_FILES collects the file that the loader finds under
# the name navconfig needs, for tests that copy what a program loads.
function(navconfig_use_host_library kind header)
    string(TOLOWER ${kind} lower)
    set(library "${NAVCONFIG_HOST_${kind}}")
    if(NOT library)
        set(library navconfig_nuv_${lower})
    endif()
    if(TARGET ${library})
        target_include_directories(navconfig PRIVATE
            $<TARGET_PROPERTY:${library},INTERFACE_INCLUDE_DIRECTORIES>)
        target_link_libraries(navconfig PRIVATE $<TARGET_LINKER_FILE:${library}>)
        get_target_property(imported ${library} IMPORTED)
        if(NOT imported)
            add_dependencies(navconfig ${library})
        endif()
        target_link_libraries(navconfig_host_libraries INTERFACE ${library})
        if(imported)
            set_property(GLOBAL APPEND PROPERTY NAVCONFIG_HOST_LIBRARY_FILES
                "$<TARGET_FILE:${library}>")
        else()
            set_property(GLOBAL APPEND PROPERTY NAVCONFIG_HOST_LIBRARY_FILES
                "$<TARGET_SONAME_FILE:${library}>")
        endif()
        return()
    endif()
    set(include_dir "${NAVCONFIG_HOST_${kind}_INCLUDE_DIR}")
    if(NOT EXISTS "${library}")
        message(FATAL_ERROR "NAVCONFIG_HOST_${kind}=${library} is neither a target nor a file")
    endif()
    if(NOT EXISTS "${include_dir}/${header}")
        message(FATAL_ERROR
            "NAVCONFIG_HOST_${kind}_INCLUDE_DIR='${include_dir}' does not hold ${header}")
    endif()
    target_include_directories(navconfig PRIVATE "${include_dir}")
    target_link_libraries(navconfig PRIVATE "${library}")
    target_include_directories(navconfig_host_libraries INTERFACE "${include_dir}")
    target_link_libraries(navconfig_host_libraries INTERFACE "${library}")
    set_property(GLOBAL APPEND PROPERTY NAVCONFIG_HOST_LIBRARY_FILES "${library}")
endfunction()
