# Runs at install time (cmake --install): writes the starter with the path of the program as it
# is installed now, whatever prefix the install was given. Inputs: GM_DESKTOP_IN, GM_DESKTOP_OUT,
# GM_BINDIR; CMAKE_INSTALL_PREFIX is the prefix of this install.
if(IS_ABSOLUTE "${GM_BINDIR}")
    set(_bin "${GM_BINDIR}/glyphmoor")
else()
    set(_bin "${CMAKE_INSTALL_PREFIX}/${GM_BINDIR}/glyphmoor")
endif()
file(TO_CMAKE_PATH "${_bin}" _bin)

# Exec= quoting of the desktop entry format: a path with a reserved character is put in double
# quotes, with " ` $ and \ escaped by a backslash; then the value's own escaping doubles every
# backslash, and a % is written %%.
set(_exec "${_bin}")
if(_bin MATCHES "[] \t\n\"'\\\\><~|&;$*?#()`[]")
    string(REPLACE "\\" "\\\\" _exec "${_exec}")
    string(REPLACE "\"" "\\\"" _exec "${_exec}")
    string(REPLACE "`" "\\`" _exec "${_exec}")
    string(REPLACE "$" "\\$" _exec "${_exec}")
    set(_exec "\"${_exec}\"")
endif()
string(REPLACE "\\" "\\\\" _exec "${_exec}")
string(REPLACE "%" "%%" _exec "${_exec}")
set(GLYPHMOOR_EXEC_QUOTED "${_exec}")
# TryExec is a plain string value: only its own backslash escaping applies.
string(REPLACE "\\" "\\\\" GLYPHMOOR_EXEC "${_bin}")
configure_file("${GM_DESKTOP_IN}" "${GM_DESKTOP_OUT}" @ONLY)
