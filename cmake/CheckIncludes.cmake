# Run by varnoth_room() at build time: fails when a source of ROOM includes a header of a
# room it may not include. ROOMS is every room of the project, ALLOWED those ROOM may
# include besides its own, SOURCES its files.
cmake_minimum_required(VERSION 3.25)
foreach(source IN LISTS SOURCES)
  file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[A-Za-z_]+/")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[^\"]*\"([A-Za-z_]+)/.*$" "\\1" included "${line}")
    if(included IN_LIST ROOMS AND NOT included STREQUAL ROOM AND NOT included IN_LIST ALLOWED)
      message(FATAL_ERROR "${source}: ${ROOM}/ may not include ${included}/ "
                          "(it may include: ${ALLOWED}); the rooms are in the README")
    endif()
  endforeach()
endforeach()
file(TOUCH ${STAMP})
