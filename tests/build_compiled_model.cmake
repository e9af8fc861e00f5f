# Installs the built tree into a private prefix, builds the compiled model in
# examples/compiled_model against that prefix alone, installs it there
# beside the installed ams-host, builds the VHDL-AMS models of examples/vhdl
# with the installed ams-vhdl through the package's CMake function, and checks that ams-host --version, the
# CMake package and the pkg-config file give the same version; the
# installed ams-host's check-model finds nothing in the installed models.
# -DBUILD_DIR= -DEXAMPLE_DIR= -DWORK_DIR= -DCXX=
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "${command} failed (${rc}):\n${out}")
  endif()
endfunction()

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
# Nothing but the prefix to find the package in: no registries, no system paths.
run(${CMAKE_COMMAND} -S ${EXAMPLE_DIR} -B ${WORK_DIR}/build
  -DCMAKE_CXX_COMPILER=${CXX}
  -DCMAKE_PREFIX_PATH=${prefix}
  -DCMAKE_INSTALL_PREFIX=${prefix}
  -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
  -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF
  -DCMAKE_FIND_USE_CMAKE_SYSTEM_PATH=OFF)
run(${CMAKE_COMMAND} --build ${WORK_DIR}/build)
run(${CMAKE_COMMAND} --install ${WORK_DIR}/build)

file(GLOB_RECURSE version_file ${prefix}/*/ac_functionsConfigVersion.cmake)
file(GLOB_RECURSE pc_file ${prefix}/*/ac_functions.pc)
if(NOT version_file OR NOT pc_file)
  message(FATAL_ERROR "no package version file or pkg-config file under ${prefix}")
endif()
include(${version_file})
file(STRINGS ${pc_file} pc_version REGEX "^Version: ")
execute_process(COMMAND ${prefix}/bin/ams-host --version OUTPUT_VARIABLE host_version RESULT_VARIABLE rc)
string(STRIP "${host_version}" host_version)
if(NOT host_version STREQUAL "ams-host ${PACKAGE_VERSION}" OR NOT pc_version STREQUAL "Version: ${PACKAGE_VERSION}")
  message(FATAL_ERROR "versions disagree: '${host_version}', package ${PACKAGE_VERSION}, '${pc_version}'")
endif()
foreach(file bin/ams-host lib/ams-models/GREY-RADIATION_EXCHANGE.so lib/ams-models/GREY-RADIATION_EXCHANGE.json
    share/doc/ams_models/model-interface.md)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "${prefix}/${file} was not installed")
  endif()
endforeach()
run(${prefix}/bin/ams-host check-model GREY-RADIATION_EXCHANGE eps=0.85 area=0.05)
run(${prefix}/bin/ams-host check-model IDEAL-Q_TO_HEAT_FLOW K=0.8)

# The VHDL-AMS examples, compiled by the installed ams-vhdl.
run(${CMAKE_COMMAND} -S ${EXAMPLE_DIR}/../vhdl -B ${WORK_DIR}/vhdl-build
  -DCMAKE_CXX_COMPILER=${CXX}
  -DCMAKE_PREFIX_PATH=${prefix}
  -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
  -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF
  -DCMAKE_FIND_USE_CMAKE_SYSTEM_PATH=OFF)
run(${CMAKE_COMMAND} --build ${WORK_DIR}/vhdl-build)
foreach(model IDEAL-Q_TO_HEAT_FLOW NATURAL-CONVECTION ELECTROTHERMAL-HEATED_RESISTOR LUMPED-THERMAL_MASS
    JUNCTION-DIODE GREY-RADIATION_EXCHANGE)
  foreach(ext so json cpp)
    if(NOT EXISTS ${WORK_DIR}/vhdl-build/vhdl_examples/${model}.${ext})
      message(FATAL_ERROR "ams-vhdl of the installed package made no ${model}.${ext}")
    endif()
  endforeach()
  run(${prefix}/bin/ams-host check-model ${model} --models ${WORK_DIR}/vhdl-build/vhdl_examples)
endforeach()
