# Run by the layers.* tests (tamsor_layer_probe): preprocesses an include of
# ALLOWED and one of FORBIDDEN with the include path INCLUDES ("|"-separated);
# fails unless the first is found and the second is not.
string(REPLACE "|" ";" includes "${INCLUDES}")
set(flags "")
foreach(dir IN LISTS includes)
  list(APPEND flags "-I${dir}")
endforeach()
file(MAKE_DIRECTORY ${WORK})

function(preprocess header result_var output_var)
  set(source ${WORK}/${result_var}.cpp)
  file(WRITE ${source} "#include \"${header}\"\n")
  execute_process(COMMAND ${COMPILER} -std=c++20 -E ${flags} ${source}
                  RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
  set(${result_var} ${result} PARENT_SCOPE)
  set(${output_var} "${errors}" PARENT_SCOPE)
endfunction()

preprocess(${ALLOWED} allowed allowed_errors)
if(NOT allowed EQUAL 0)
  message(FATAL_ERROR "${ALLOWED} should be found but is not:\n${allowed_errors}")
endif()
preprocess(${FORBIDDEN} forbidden forbidden_errors)
string(FIND "${forbidden_errors}" "${FORBIDDEN}: No such file or directory" missing)
if(forbidden EQUAL 0 OR missing EQUAL -1)
  message(FATAL_ERROR "${FORBIDDEN} should not be found:\n${forbidden_errors}")
endif()
message(STATUS "found ${ALLOWED}; ${FORBIDDEN} is out of reach")
