# SPDX-License-Identifier: MIT
# The warnings every target of the project is built with.
function(navconfig_enable_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
endfunction()
