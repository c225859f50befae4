# kestra_gzip(OUTPUT_VAR FILE...): FILE.gz in this folder of the build tree for each file,
# made with gzip -9n as Debian wants them (no name, no time stamp: the same bytes on every
# build). Gives the files themselves, uncompressed, when there is no gzip.
find_program(GZIP_EXECUTABLE gzip)
function(kestra_gzip output_var)
  set(outputs "")
  foreach(file ${ARGN})
    get_filename_component(name ${file} NAME)
    if(NOT GZIP_EXECUTABLE)
      list(APPEND outputs ${file})
      continue()
    endif()
    set(out ${CMAKE_CURRENT_BINARY_DIR}/gz/${name}.gz)
    add_custom_command(
      OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/gz
      COMMAND ${CMAKE_COMMAND} -E copy ${file} ${CMAKE_CURRENT_BINARY_DIR}/gz/${name}
      COMMAND ${GZIP_EXECUTABLE} -9nf ${CMAKE_CURRENT_BINARY_DIR}/gz/${name}
      DEPENDS ${file}
      COMMENT "Compressing ${name}"
      VERBATIM)
    list(APPEND outputs ${out})
  endforeach()
  set(${output_var} ${outputs} PARENT_SCOPE)
endfunction()
