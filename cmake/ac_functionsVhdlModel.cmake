# ac_functions_add_vhdl_model(<target> SOURCES <file.vhd>...
#                             [OUTPUT_DIRECTORY <dir>] [INSTALL_DESTINATION <dir>]
#                             [OPTIONS <ams-vhdl option>...])
#
# Compiles every architecture of the VHDL-AMS sources with ams-vhdl into
# ARCH-ENTITY.so and ARCH-ENTITY.json in OUTPUT_DIRECTORY (default a folder
# named after the target in the current binary folder); the generated C++ is
# kept there too. Both are installed to INSTALL_DESTINATION (default
# lib/ams-models, where an ams-host installed in the same prefix looks).
# OPTIONS go to ams-vhdl (e.g. --derivatives forward).
# The compiler is the ams-vhdl target of this build, or the one installed
# beside the package.

if(NOT DEFINED AC_FUNCTIONS_VHDL_COMPILER)
  get_filename_component(_ac_vhdl_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
  set(AC_FUNCTIONS_VHDL_COMPILER "${_ac_vhdl_prefix}/bin/ams-vhdl")
endif()

function(ac_functions_add_vhdl_model target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "OUTPUT_DIRECTORY;INSTALL_DESTINATION" "SOURCES;OPTIONS")
  if(NOT arg_SOURCES)
    message(FATAL_ERROR "ac_functions_add_vhdl_model(${target}): SOURCES are required")
  endif()
  if(NOT arg_OUTPUT_DIRECTORY)
    set(arg_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}/${target}")
  endif()
  if(NOT arg_INSTALL_DESTINATION)
    set(arg_INSTALL_DESTINATION lib/ams-models)
  endif()
  if(TARGET ams-vhdl)
    set(compiler $<TARGET_FILE:ams-vhdl>)
    set(compiler_dep ams-vhdl ac_functions)
  else()
    set(compiler "${AC_FUNCTIONS_VHDL_COMPILER}")
    set(compiler_dep "${AC_FUNCTIONS_VHDL_COMPILER}")
  endif()
  set(sources)
  foreach(src IN LISTS arg_SOURCES)
    get_filename_component(abs "${src}" ABSOLUTE)
    list(APPEND sources "${abs}")
  endforeach()
  set(stamp "${arg_OUTPUT_DIRECTORY}/${target}.stamp")
  add_custom_command(OUTPUT "${stamp}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${arg_OUTPUT_DIRECTORY}"
    COMMAND ${compiler} ${arg_OPTIONS} -o "${arg_OUTPUT_DIRECTORY}" --emit-cpp "${arg_OUTPUT_DIRECTORY}" ${sources}
    COMMAND ${CMAKE_COMMAND} -E touch "${stamp}"
    DEPENDS ${sources} ${compiler_dep}
    COMMENT "ams-vhdl ${arg_SOURCES}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS "${stamp}")
  install(DIRECTORY "${arg_OUTPUT_DIRECTORY}/" DESTINATION "${arg_INSTALL_DESTINATION}"
    FILES_MATCHING PATTERN "*.so" PATTERN "*.json")
endfunction()
