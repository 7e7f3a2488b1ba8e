# The project's rooms, each a library that includes only the rooms below it:
# app > editor > chooser > host > pictures > roster > folder. The build refuses an include that runs
# back up, so the order stays what the README says.
set(VARNOTH_ROOMS app editor chooser host pictures roster folder)

# varnoth_room(TARGET MAY_INCLUDE room...): checks, before TARGET is built, that its
# sources include no room but its own and those named.
function(varnoth_room target)
  cmake_parse_arguments(R "" "" "MAY_INCLUDE" ${ARGN})
  get_filename_component(room ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  get_target_property(sources ${target} SOURCES)
  list(TRANSFORM sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ REGEX "^[^/]")
  list(FILTER sources INCLUDE REGEX "\\.(h|cpp)$")
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}.includes)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DROOM=${room} "-DROOMS=${VARNOTH_ROOMS}"
            "-DALLOWED=${R_MAY_INCLUDE}" "-DSOURCES=${sources}" -DSTAMP=${stamp}
            -P ${PROJECT_SOURCE_DIR}/cmake/CheckIncludes.cmake
    DEPENDS ${sources} ${PROJECT_SOURCE_DIR}/cmake/CheckIncludes.cmake
    COMMENT "Checking what ${room}/ includes" VERBATIM)
  add_custom_target(${target}_includes DEPENDS ${stamp})
  add_dependencies(${target} ${target}_includes)
endfunction()
