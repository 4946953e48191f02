# The arrows of the layers, checked on the sources: a file includes headers of its own layer and
# of the layers below it only, and no Qt header reaches below ui/. The libraries' link lines keep
# the symbols in order; this keeps the headers in order too, where a wrong include would still link.
# The host (questions, dialogs, progress) is known to the operations and the front ends alone: the
# layers below them report progress through platform/Progress.h, wherever the host's header lives.
#
#   cmake -DSOURCE_DIR=<root> -P CheckLayers.cmake

set(below_platform "")
set(below_store platform)
set(below_files store platform)
set(below_imaging store platform)
set(below_ops files imaging store platform)
set(below_ui ops files imaging store platform)
# The command-line tool reaches the formats and the store through the operations only.
set(below_cli ops platform)
set(below_app ui ops files imaging store platform)

set(faults "")
foreach(layer platform store files imaging ops ui cli app)
  set(allowed ${layer} ${below_${layer}})
  file(GLOB sources ${SOURCE_DIR}/${layer}/*.h ${SOURCE_DIR}/${layer}/*.cpp)
  foreach(source ${sources})
    file(STRINGS ${source} includes REGEX "^#include [<\"]")
    foreach(line ${includes})
      if(line MATCHES "^#include \"([a-z]+)/")
        list(FIND allowed ${CMAKE_MATCH_1} at)
        if(at EQUAL -1)
          list(APPEND faults "${source}: ${line}")
        endif()
      elseif(line MATCHES "^#include <Q" AND NOT layer MATCHES "^(ui|app)$")
        list(APPEND faults "${source}: ${line}")
      endif()
      if(line MATCHES "Host\\.h\"" AND NOT layer MATCHES "^(ops|ui|cli|app)$")
        list(APPEND faults "${source}: ${line}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n" text)
  message(FATAL_ERROR "Includes against the arrows of the layers:\n${text}")
endif()
