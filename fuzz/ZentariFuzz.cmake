# Fuzz targets: libFuzzer with clang, AddressSanitizer and UndefinedBehaviorSanitizer, built by the
# preset "fuzz" (scripts/fuzz.sh builds and runs them).
#
# zentari_fuzz_target(NAME SOURCES files... [LIBS libs...] [INCLUDES dirs...] [SEEDS files-or-dirs...])
#   One target per parser of outside input. Any room may add its own; outside the fuzz build the
#   function does nothing. SEEDS are copied into build/<preset>/fuzz/seeds/NAME, the target's seed
#   corpus; what the fuzzer finds beyond them goes to build/<preset>/fuzz/corpus/NAME.
option(ZENTARI_FUZZ "Build the libFuzzer targets (clang only)" OFF)

if(ZENTARI_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "ZENTARI_FUZZ needs clang (use the preset \"fuzz\")")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  add_custom_target(fuzz_targets)
endif()

function(zentari_fuzz_target name)
  if(NOT ZENTARI_FUZZ)
    return()
  endif()
  cmake_parse_arguments(FT "" "" "SOURCES;LIBS;INCLUDES;SEEDS" ${ARGN})
  add_executable(${name} ${FT_SOURCES})
  target_link_libraries(${name} PRIVATE ${FT_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/fuzz ${FT_INCLUDES})
  set(seed_dir ${CMAKE_BINARY_DIR}/fuzz/seeds/${name})
  file(MAKE_DIRECTORY ${seed_dir} ${CMAKE_BINARY_DIR}/fuzz/corpus/${name})
  foreach(seed ${FT_SEEDS})
    if(IS_DIRECTORY ${seed})
      file(GLOB seed_files ${seed}/*)
      if(seed_files)
        file(COPY ${seed_files} DESTINATION ${seed_dir})
      endif()
    else()
      file(COPY ${seed} DESTINATION ${seed_dir})
    endif()
  endforeach()
  add_dependencies(fuzz_targets ${name})
  set_property(GLOBAL APPEND PROPERTY ZENTARI_FUZZ_TARGETS ${name})
endfunction()

# Called once at the end of the top-level list: the names of all targets, one a line, for
# scripts/fuzz.sh.
function(zentari_fuzz_write_target_list)
  if(NOT ZENTARI_FUZZ)
    return()
  endif()
  get_property(targets GLOBAL PROPERTY ZENTARI_FUZZ_TARGETS)
  list(JOIN targets "\n" text)
  file(WRITE ${CMAKE_BINARY_DIR}/fuzz/targets.txt "${text}\n")
endfunction()
