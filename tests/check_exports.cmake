# The plug-in must define exactly one dynamic symbol: elab_funcs.
execute_process(COMMAND nm -D --defined-only ${PLUGIN}
  OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${PLUGIN}")
endif()
string(REGEX REPLACE "[0-9a-fA-F]+ [A-Za-z] " "" names "${out}")
string(STRIP "${names}" names)
if(NOT names STREQUAL "elab_funcs")
  message(FATAL_ERROR "unexpected dynamic symbols:\n${out}")
endif()
