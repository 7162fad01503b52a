# The program is built as layers, each a static library that names the
# layers it uses (the text rules at the bottom, the application at the top).
#
# A layer's headers are reached as "<folder>/<name>.h" ("text/cp932.h"), but
# not through src/: each layer's include folder is a tree in the build folder
# that links to the layer's own source folder and nothing else. A source file
# therefore finds the headers of its own layer and of the layers it links, and
# an include that reaches a layer it does not link (one above it, or beside
# it) is a build error: "fatal error: processing/gui/RunCommands.h: No such file".
function(hemlet_layer target folder)
  add_library(${target} STATIC ${ARGN})
  set(root ${CMAKE_BINARY_DIR}/layers/${target})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${folder} ${root}/${folder} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${root})
endfunction()
