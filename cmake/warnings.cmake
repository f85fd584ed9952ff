# Warning flags shared by every target of the project.
add_library(g726enc_warnings INTERFACE)
target_compile_options(g726enc_warnings INTERFACE
  $<$<COMPILE_LANG_AND_ID:CXX,GNU,Clang>:-Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow -Wcast-qual -Wold-style-cast -Wnon-virtual-dtor>
  $<$<COMPILE_LANG_AND_ID:C,GNU,Clang>:-Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow -Wstrict-prototypes>
  $<$<BOOL:${G726ENC_WERROR}>:-Werror>)

# Tests and tools: the same minus the sign-conversion and cast-style checks,
# which test tables of mixed signed and unsigned values trip without finding
# anything.
add_library(g726enc_test_warnings INTERFACE)
target_compile_options(g726enc_test_warnings INTERFACE
  $<$<COMPILE_LANG_AND_ID:CXX,GNU,Clang>:-Wall -Wextra -Wconversion -Wno-sign-conversion -Wshadow>
  $<$<BOOL:${G726ENC_WERROR}>:-Werror>)
