# Run after linking (cmake -P): fails when the executable FILE names one of the libraries in
# FORBIDDEN (";"-separated parts of their names) among the libraries it loads at start.
execute_process(COMMAND "${READELF}" -d "${FILE}" OUTPUT_VARIABLE _dynamic RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "readelf -d ${FILE} failed")
endif()
foreach(_lib IN LISTS FORBIDDEN)
    if(_dynamic MATCHES "NEEDED[^\n]*${_lib}")
        message(FATAL_ERROR "${FILE} loads ${_lib} at start; the listing must not need it")
    endif()
endforeach()
