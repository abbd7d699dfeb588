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
