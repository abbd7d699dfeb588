# One interface target carries every compile setting that our code shares.
add_library(spotmira_options INTERFACE)
target_compile_features(spotmira_options INTERFACE cxx_std_20)
target_compile_options(spotmira_options INTERFACE
  -Wall -Wextra -Wpedantic -Wnon-virtual-dtor
  $<$<BOOL:${SPOTMIRA_WERROR}>:-Werror>)
target_compile_definitions(spotmira_options INTERFACE
  QT_NO_CONTEXTLESS_CONNECT
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  SPOTMIRA_VERSION_TEXT="${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.${PROJECT_VERSION_TWEAK}")

# The programs' own code spells every text's encoding out; tests may use plain literals.
add_library(spotmira_source_options INTERFACE)
target_link_libraries(spotmira_source_options INTERFACE spotmira_options)
target_compile_definitions(spotmira_source_options INTERFACE QT_NO_CAST_FROM_ASCII)

# The fuzz build: every library carries libFuzzer's coverage and the address and
# undefined-behaviour checks; only the fuzz target links the fuzzer itself.
if(SPOTMIRA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "SPOTMIRA_FUZZ needs clang (CMAKE_CXX_COMPILER=clang++)")
  endif()
  target_compile_options(spotmira_options INTERFACE
    -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(spotmira_options INTERFACE -fsanitize=address,undefined)
endif()
