# Warning flags shared by every target of the project, for GCC, Clang (also
# Apple's) and MSVC.
set(g726_gnu_like GNU,Clang,AppleClang)
set(g726_warn_error $<IF:$<CXX_COMPILER_ID:MSVC>,/WX,-Werror>)

add_library(g726enc_warnings INTERFACE)
target_compile_options(g726enc_warnings INTERFACE
  $<$<COMPILE_LANG_AND_ID:CXX,${g726_gnu_like}>:-Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow -Wcast-qual -Wold-style-cast -Wnon-virtual-dtor>
  $<$<COMPILE_LANG_AND_ID:C,${g726_gnu_like}>:-Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow -Wstrict-prototypes>
  $<$<COMPILE_LANG_AND_ID:CXX,MSVC>:/W4 /permissive->
  $<$<COMPILE_LANG_AND_ID:C,MSVC>:/W4>
  $<$<BOOL:${G726ENC_WERROR}>:${g726_warn_error}>)

# Tests and tools: the same minus the sign-conversion and cast-style checks,
# which test tables of mixed signed and unsigned values trip without finding
# anything.
add_library(g726enc_test_warnings INTERFACE)
target_compile_options(g726enc_test_warnings INTERFACE
  $<$<COMPILE_LANG_AND_ID:CXX,${g726_gnu_like}>:-Wall -Wextra -Wconversion -Wno-sign-conversion -Wshadow>
  $<$<COMPILE_LANG_AND_ID:CXX,MSVC>:/W4 /permissive->
  $<$<BOOL:${G726ENC_WERROR}>:${g726_warn_error}>)

# The library code uses neither exceptions nor RTTI.
set(G726ENC_NO_EXCEPTIONS $<$<COMPILE_LANG_AND_ID:CXX,${g726_gnu_like}>:-fno-exceptions -fno-rtti>)
