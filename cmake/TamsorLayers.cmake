# The layers as build targets. The direction
#   app -> supervision -> vpn -> lines -> service -> platform
# is a build rule, not a convention: a target sees only its own headers and
# those of the targets it links, so an include against the direction fails to
# compile ("No such file or directory").
#
# The sources keep their paths ("lines/line_rows.h"), but the source root is on
# no include path. Each target instead gets an include root of its own under
# build/layers/<target>/, holding a link to each of its headers at the header's
# path below the source root; the root is PUBLIC, so a target that links it sees
# it too. A folder may so be shared by two targets (the Widget-free logic of
# lines/ and its view code) while each header still belongs to exactly one.

# tamsor_stage_headers(<target> <scope> <header>...): links the headers under
# the target's include root and puts the root on its include path with <scope>.
function(tamsor_stage_headers target scope)
  set(root ${CMAKE_BINARY_DIR}/layers/${target})
  # Afresh on every configure: a header that moved to another target or went
  # must not stay reachable through an old link.
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root})
  foreach(header IN LISTS ARGN)
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${header})
    get_filename_component(folder ${root}/${relative} DIRECTORY)
    file(MAKE_DIRECTORY ${folder})
    file(CREATE_LINK ${header} ${root}/${relative} SYMBOLIC)
  endforeach()
  target_include_directories(${target} ${scope} ${root})
endfunction()

# tamsor_sources(<var> [FOLDERS <folder>...] [FILES <file>...] [EXCEPT <file>...]):
# every .cpp/.h below the folders (but main.cpp) and the files, less the
# exceptions; relative paths are taken from the current source folder.
function(tamsor_sources var)
  cmake_parse_arguments(ARG "" "" "FOLDERS;FILES;EXCEPT" ${ARGN})
  set(sources "")
  foreach(folder IN LISTS ARG_FOLDERS)
    get_filename_component(folder ${folder} ABSOLUTE)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${folder}/*.cpp ${folder}/*.h)
    list(FILTER found EXCLUDE REGEX "/main\\.cpp$")
    list(APPEND sources ${found})
  endforeach()
  foreach(file IN LISTS ARG_FILES)
    get_filename_component(file ${file} ABSOLUTE)
    list(APPEND sources ${file})
  endforeach()
  foreach(file IN LISTS ARG_EXCEPT)
    get_filename_component(file ${file} ABSOLUTE)
    list(REMOVE_ITEM sources ${file})
  endforeach()
  list(REMOVE_DUPLICATES sources)
  set(${var} ${sources} PARENT_SCOPE)
endfunction()

# tamsor_library(<name> [FOLDERS ...] [FILES ...] [EXCEPT ...] [DEPS ...]
#                [PRIVATE_DEPS ...]): a static library of the sources that
# tamsor_sources picks (an interface library when they hold no .cpp), with its
# own include root. DEPS are the layers and libraries its headers need; a
# library only its .cpp files use goes in PRIVATE_DEPS.
function(tamsor_library name)
  cmake_parse_arguments(ARG "" "" "FOLDERS;FILES;EXCEPT;DEPS;PRIVATE_DEPS" ${ARGN})
  tamsor_sources(sources FOLDERS ${ARG_FOLDERS} FILES ${ARG_FILES} EXCEPT ${ARG_EXCEPT})
  set(headers ${sources})
  list(FILTER headers INCLUDE REGEX "\\.h$")
  set(cpp ${sources})
  list(FILTER cpp INCLUDE REGEX "\\.cpp$")
  if(cpp)
    add_library(${name} STATIC ${sources})
    target_link_libraries(${name} PUBLIC tamsor_options ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
    tamsor_stage_headers(${name} PUBLIC ${headers})
  else()
    add_library(${name} INTERFACE ${sources})
    target_link_libraries(${name} INTERFACE tamsor_options ${ARG_DEPS})
    tamsor_stage_headers(${name} INTERFACE ${headers})
  endif()
endfunction()

# tamsor_layer_probe(<name> <target> ALLOWED <header> FORBIDDEN <header>): a
# test that a source of <target> finds <ALLOWED> and does not find <FORBIDDEN>,
# preprocessed with exactly the include path the target's own sources get.
function(tamsor_layer_probe name target)
  cmake_parse_arguments(ARG "" "ALLOWED;FORBIDDEN" "" ${ARGN})
  add_test(NAME layers.${name}
    COMMAND ${CMAKE_COMMAND}
            -DCOMPILER=${CMAKE_CXX_COMPILER}
            "-DINCLUDES=$<JOIN:$<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>,|>"
            -DALLOWED=${ARG_ALLOWED} -DFORBIDDEN=${ARG_FORBIDDEN}
            -DWORK=${CMAKE_BINARY_DIR}/layer-probes/${name}
            -P ${PROJECT_SOURCE_DIR}/cmake/layer_probe.cmake)
  set_tests_properties(layers.${name} PROPERTIES LABELS unit)
endfunction()
