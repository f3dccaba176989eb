# Every source of the core names the folder of each header it includes, and includes only from
# its own folder or the folders below it. The folders, from the bottom up:
set(layers
    platform    # files, spawning, GBK, byte order
    services    # the user-interface services and the text catalogue
    signal      # record processing on plain arrays
    survey      # the store of lines, points and measurements; a point's normalised curve
    formats     # project, point, settings, section data and CSV files; the save transaction
    gates       # gate times, gate values, the gate cache
    surfer      # the contouring program's scripts and how it is run
    sections    # resistivity and depth, section files, fan geometry
    physics     # the response of the loop in rock, in ohm-m and metres
    inversion   # layered models from soundings: smooth and laterally constrained
    gridding    # kriging, convex hull, grid files
    simulation  # the survey simulator
    reports     # what a line's report shows, and the job that makes it
    views       # the chart interface, the decay and profile views, the status panes
    document    # the open project
    presenters  # the logic of every dialog
)
file(GLOB_RECURSE sources RELATIVE ${CORE} ${CORE}/*.h ${CORE}/*.cpp)
set(problems "")
foreach(source IN LISTS sources)
  string(REGEX MATCH "^[^/]+" folder "${source}")
  list(FIND layers "${folder}" rank)
  if(rank EQUAL -1 OR NOT source MATCHES "/")
    string(APPEND problems "${source}: not in one of the folders\n")
    continue()
  endif()
  file(STRINGS ${CORE}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" header "${line}")
    string(REGEX MATCH "^[^/]+" below "${header}")
    list(FIND layers "${below}" belowRank)
    if(NOT header MATCHES "/" OR belowRank EQUAL -1)
      string(APPEND problems "${source}: includes \"${header}\" without its folder\n")
    elseif(belowRank GREATER rank)
      string(APPEND problems "${source}: includes \"${header}\" from a folder above its own\n")
    endif()
  endforeach()
endforeach()
if(problems)
  message(FATAL_ERROR "${problems}")
endif()
list(LENGTH sources count)
message(STATUS "${count} core sources include only their own folder and those below it")
