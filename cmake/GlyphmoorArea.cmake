# One static library per source area (src/<area>), built from every .cpp in that folder.
# gm_area(<area> DEPS <libraries>...)
function(gm_area area)
    cmake_parse_arguments(GA "" "" "DEPS" ${ARGN})
    file(GLOB _sources CONFIGURE_DEPENDS
        "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h"
        "${CMAKE_CURRENT_SOURCE_DIR}/*.qrc")
    list(FILTER _sources EXCLUDE REGEX "/main\\.cpp$")
    set(_target gm_${area})
    add_library(${_target} STATIC ${_sources} "${CMAKE_SOURCE_DIR}/cmake/empty.cpp")
    target_include_directories(${_target} PUBLIC "${CMAKE_SOURCE_DIR}/src")
    target_compile_definitions(${_target} PUBLIC
        GLYPHMOOR_DATADIR="${GLYPHMOOR_DATADIR}" GLYPHMOOR_VERSION="${PROJECT_VERSION}"
        QT_NO_KEYWORDS_FOR_SIGNALS)
    target_compile_options(${_target} PRIVATE -Wall -Wextra)
    target_link_libraries(${_target} PUBLIC ${GA_DEPS}
        Qt6::Core Qt6::Gui Qt6::Widgets Qt6::PrintSupport Qt6::Network Qt6::Concurrent Qt6::Svg
        PkgConfig::FONTCONFIG)
endfunction()
