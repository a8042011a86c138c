# SPDX-License-Identifier: MIT
# Installs the build into a temporary prefix, builds the consumer project
# against it with find_package and with pkg-config, and runs both.
# Expects BUILD_DIR, SOURCE_DIR and WORK_DIR.

file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)

function(run)
    execute_process(COMMAND ${ARGV} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${ARGV}\n failed (${result}):\n${out}\n${err}")
    endif()
    set(last_output "${out}" PARENT_SCOPE)
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
foreach(installed include/navconfig/CJsonOpt.h lib/cmake/navconfig/navconfigConfig.cmake
        lib/cmake/navconfig/navconfigConfigVersion.cmake lib/pkgconfig/navconfig.pc)
    if(NOT EXISTS ${prefix}/${installed})
        message(FATAL_ERROR "not installed: ${installed}")
    endif()
endforeach()

run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/build -DCMAKE_PREFIX_PATH=${prefix})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/build)
# The consumer runs where no configuration is: it gets the default button.
run(${WORK_DIR}/build/consumer)
message(STATUS "find_package consumer: ${last_output}")

find_program(PKG_CONFIG pkg-config)
if(PKG_CONFIG)
    set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig)
    run(${PKG_CONFIG} --cflags --libs navconfig)
    string(STRIP "${last_output}" flags)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    run(c++ -std=c++17 -fPIC ${SOURCE_DIR}/consumer.cpp ${flags} -Wl,-rpath,${prefix}/lib
        -o ${WORK_DIR}/consumer-pc)
    run(${WORK_DIR}/consumer-pc)
    message(STATUS "pkg-config consumer: ${last_output}")
endif()
