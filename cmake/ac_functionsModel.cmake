# ac_functions_add_model(<target> MODEL <name> SOURCES <file>... INTERFACE <json>
#                        [OUTPUT_DIRECTORY <dir>] [INSTALL_DESTINATION <dir>])
#
# Builds a compiled model plug-in: <name>.so, linked with the AC complex
# runtime, exporting the descriptor elab_funcs and nothing else; the host
# services stay undefined and bind to the host executable at load time. The
# interface file is copied beside the .so as <name>.json, where a host looks
# for it, and both are installed to INSTALL_DESTINATION (default
# lib/ams-models, where an ams-host installed in the same prefix looks).

# Captured now: inside the function CMAKE_CURRENT_LIST_DIR is the caller's.
if(NOT DEFINED AC_FUNCTIONS_EXPORT_MAP)
  set(AC_FUNCTIONS_EXPORT_MAP "${CMAKE_CURRENT_LIST_DIR}/model_exports.map")
endif()

function(ac_functions_add_model target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "MODEL;INTERFACE;OUTPUT_DIRECTORY;INSTALL_DESTINATION" "SOURCES")
  if(NOT arg_MODEL OR NOT arg_SOURCES OR NOT arg_INTERFACE)
    message(FATAL_ERROR "ac_functions_add_model(${target}): MODEL, SOURCES and INTERFACE are required")
  endif()
  if(NOT arg_INSTALL_DESTINATION)
    set(arg_INSTALL_DESTINATION lib/ams-models)
  endif()
  get_filename_component(interface "${arg_INTERFACE}" ABSOLUTE)

  add_library(${target} MODULE ${arg_SOURCES})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME "${arg_MODEL}"
    PREFIX ""
    SUFFIX ".so"
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  if(arg_OUTPUT_DIRECTORY)
    set_target_properties(${target} PROPERTIES LIBRARY_OUTPUT_DIRECTORY "${arg_OUTPUT_DIRECTORY}")
  endif()
  target_link_libraries(${target} PRIVATE ac_functions::ac_functions)
  target_link_options(${target} PRIVATE "-Wl,--version-script=${AC_FUNCTIONS_EXPORT_MAP}")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${AC_FUNCTIONS_EXPORT_MAP}")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different "${interface}" "$<TARGET_FILE_DIR:${target}>/${arg_MODEL}.json"
    VERBATIM)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${interface}")

  install(TARGETS ${target} LIBRARY DESTINATION "${arg_INSTALL_DESTINATION}")
  install(FILES "${interface}" DESTINATION "${arg_INSTALL_DESTINATION}" RENAME "${arg_MODEL}.json")
endfunction()
