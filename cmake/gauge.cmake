# add_gauge_module(<target> OUTPUT <file name without .gau> SOURCES ... RC <rc>)
# A module is the frame plus one gauge: a 32-bit DLL named .gau that exports
# exactly Linkage and ImportTable, imports only system DLLs, and carries no
# exceptions, RTTI or C++ runtime DLL.
set(GAUGE_FRAME_DIR ${CMAKE_SOURCE_DIR}/frame)

function(add_gauge_module target)
  cmake_parse_arguments(G "" "OUTPUT;RC" "SOURCES;DEPENDS" ${ARGN})
  add_library(${target} SHARED
    ${G_SOURCES} ${G_RC}
    ${GAUGE_FRAME_DIR}/frame.cpp ${GAUGE_FRAME_DIR}/entry.cpp
    ${GAUGE_FRAME_DIR}/module.def)
  target_include_directories(${target} PRIVATE ${GAUGE_FRAME_DIR})
  # No unwind tables (nothing unwinds without exceptions) and no C runtime
  # start-up code: the library entry is DllMain itself, and every record is
  # constant-initialised, so there is nothing for a start-up routine to run.
  # Nor does the compiler turn a loop into a call of memset or memcpy: a
  # module imports only what its own code names. -O2 rather than the release
  # build's -O3, whose unrolling quadrupled the radio formatter's code.
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables
      -fno-unwind-tables -fno-tree-loop-distribute-patterns -O2
      -ffunction-sections -fdata-sections -Wall -Wextra -Wno-missing-field-initializers>)
  target_link_options(${target} PRIVATE
    -static-libgcc -static-libstdc++ -nostartfiles -Wl,--entry,_DllMain@12
    -Wl,--gc-sections -Wl,--enable-stdcall-fixup -s
    -Wl,-Map=${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
  # Without start-up code nothing would run a dynamic initialiser: a record
  # that needs one would silently stay zero. The link map shows any.
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND sh -c [[if grep -qE '^ \.ctors(\.[0-9]+)? +0x' "$1"; then echo "$2: a static needs run-time initialisation, which a module never runs (see $1)" >&2; exit 1; fi]]
      _ ${CMAKE_CURRENT_BINARY_DIR}/${target}.map ${target}
    VERBATIM)
  set_target_properties(${target} PROPERTIES
    PREFIX "" SUFFIX ".gau" OUTPUT_NAME ${G_OUTPUT}
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/dist
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/dist)
  if(G_DEPENDS)
    add_custom_target(${target}_assets DEPENDS ${G_DEPENDS})
    add_dependencies(${target} ${target}_assets)
    set_source_files_properties(${G_RC} PROPERTIES OBJECT_DEPENDS "${G_DEPENDS}")
  endif()
  set_property(GLOBAL APPEND PROPERTY GAUGE_MODULES ${target})
endfunction()

# not_shipped(<target> [OUTPUT_DIRECTORY <dir>]): a module built for tests
# or the benchmark, left out of the list of shipped gauges and, given a
# folder, built there instead of dist/.
function(not_shipped target)
  cmake_parse_arguments(N "" "OUTPUT_DIRECTORY" "" ${ARGN})
  if(N_OUTPUT_DIRECTORY)
    set_target_properties(${target} PROPERTIES
      RUNTIME_OUTPUT_DIRECTORY ${N_OUTPUT_DIRECTORY} LIBRARY_OUTPUT_DIRECTORY ${N_OUTPUT_DIRECTORY})
  endif()
  get_property(shipped GLOBAL PROPERTY GAUGE_MODULES)
  list(REMOVE_ITEM shipped ${target})
  set_property(GLOBAL PROPERTY GAUGE_MODULES ${shipped})
endfunction()

# add_win32_test(<name> SOURCES ... LIBS ...): one GoogleTest program, run as
# one CTest test (one Wine process), linked statically.
function(add_win32_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;ARGS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} gtest gtest_main)
  target_link_options(${name} PRIVATE -static)
  add_test(NAME ${name} COMMAND ${name} ${T_ARGS})
  set_tests_properties(${name} PROPERTIES TIMEOUT 600)
  if(T_ENV)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${T_ENV}")
  endif()
endfunction()

# needs_shipped_modules(<target>): TARGET (a test that loads dist/) is built
# after every shipped module. The modules are declared after host/, so the
# tie is made once all are known, at the end of the top directory.
function(needs_shipped_modules target)
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL _depend_on_shipped_modules [[${target}]])")
endfunction()
function(_depend_on_shipped_modules target)
  get_property(modules GLOBAL PROPERTY GAUGE_MODULES)
  if(modules)
    add_dependencies(${target} ${modules})
  endif()
endfunction()

# add_gauge_unit_test(<name> SOURCES <gauge sources> <test sources> [LIBS ...])
# Links a gauge's own source with the frame and the recording host table, so
# its routines and callbacks run in-process without loading the module.
function(add_gauge_unit_test name)
  cmake_parse_arguments(U "" "" "SOURCES;LIBS;ENV" ${ARGN})
  add_win32_test(${name}
    SOURCES ${U_SOURCES} ${GAUGE_FRAME_DIR}/frame.cpp
            ${GAUGE_FRAME_DIR}/testing/recording_host.cpp
    LIBS ${U_LIBS} ENV ${U_ENV})
  target_include_directories(${name} PRIVATE ${GAUGE_FRAME_DIR} ${GAUGE_FRAME_DIR}/testing)
endfunction()

# add_gauge_e2e_test(<name> MODULE <module target> SOURCES ... [GENERATOR <generator target>])
# A test of the built module through the host stand-in. It gets the module's
# path (MODULE_PATH, as Wine sees it); with GENERATOR, also the generator, the
# folder of the build's assets and a folder to regenerate them into, so it
# can check that the assets come out byte for byte the same.
function(add_gauge_e2e_test name)
  cmake_parse_arguments(E "" "MODULE;GENERATOR" "SOURCES" ${ARGN})
  add_win32_test(${name} SOURCES ${E_SOURCES} LIBS panelhost)
  add_dependencies(${name} ${E_MODULE})
  target_compile_definitions(${name} PRIVATE MODULE_PATH="Z:$<TARGET_FILE:${E_MODULE}>")
  if(E_GENERATOR)
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/assets/testing)
    target_compile_definitions(${name} PRIVATE
      GENERATOR_PATH="Z:$<TARGET_FILE:${E_GENERATOR}>"
      BUILT_ASSETS_DIR="Z:${${E_GENERATOR}_DIR}"
      REGENERATED_DIR="Z:${CMAKE_CURRENT_BINARY_DIR}/regenerated")
  endif()
endfunction()
