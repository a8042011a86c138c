# SPDX-License-Identifier: MIT
# What the install and embedding tests share.

# Runs a command; fails with its output where it fails, and leaves its
# standard output in last_output.
function(run)
    execute_process(COMMAND ${ARGV} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${ARGV}\n failed (${result}):\n${out}\n${err}")
    endif()
    set(last_output "${out}" PARENT_SCOPE)
endfunction()

# Writes the host of docs/host-contract.md into OUT_DIR: every fenced code
# block of the page whose first line is "// file: NAME" or "# file: NAME"
# becomes the file NAME, so that the host is built from the page and nothing
# else.
function(navconfig_host_from_docs page out_dir)
    file(REMOVE_RECURSE ${out_dir})
    file(MAKE_DIRECTORY ${out_dir})
    set(extract [=[
/^```/ { if (inside) { inside = 0; out = "" } else { inside = 1; first = 1 } next }
inside && first {
    first = 0
    if (match($0, /^(\/\/|#) file: /)) { out = dir "/" substr($0, RLENGTH + 1); printf "" > out; next }
}
inside && out != "" { print >> out }
]=])
    execute_process(COMMAND awk -v dir=${out_dir} "${extract}" ${page} RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "could not read the host out of ${page}")
    endif()
    foreach(expected CMakeLists.txt main.cpp NuvLogger.h NuvLogger.cpp CFileUtil.h CFileUtil.cpp)
        if(NOT EXISTS ${out_dir}/${expected})
            message(FATAL_ERROR "${page} gives no ${expected}")
        endif()
    endforeach()
endfunction()

# Runs the host installed in PREFIX (program in app/bin) on a navigation
# file of two top-level entries in PREFIX/data/model, with LD_LIBRARY_PATH
# unset, and checks that it loaded and saved there.
function(navconfig_run_installed_host label prefix)
    file(MAKE_DIRECTORY ${prefix}/data/model)
    file(WRITE ${prefix}/data/model/NavigationWidget.json
        "{\"configure\": {}, \"items\": [{\"name\": \"A\"}, {\"name\": \"B\"}]}\n")
    file(REMOVE ${prefix}/data/model/ButtonGroupWidget.json)
    unset(ENV{LD_LIBRARY_PATH})
    execute_process(COMMAND ${prefix}/app/bin/host RESULT_VARIABLE result
        OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT result EQUAL 0 OR NOT out MATCHES "1 buttons, 2 top-level entries")
        message(FATAL_ERROR "${label}: the host failed (${result}):\n${out}\n${err}")
    endif()
    file(READ ${prefix}/data/model/ButtonGroupWidget.json saved)
    if(NOT saved MATCHES "\"m_button1\"")
        message(FATAL_ERROR "${label}: the host saved no default button:\n${saved}")
    endif()
    message(STATUS "${label}: the host ran without LD_LIBRARY_PATH: ${out}")
endfunction()
