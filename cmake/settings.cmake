# Compile settings shared by every target, as INTERFACE targets linked PRIVATE.
#
# -ffp-contract=off: no fused multiply-add may change a result between machines;
# the single-precision rules of the dislocation kernels depend on every rounding
# happening where the code says it does. Never -ffast-math.
add_library(korva_settings INTERFACE)
target_compile_features(korva_settings INTERFACE cxx_std_20)
target_compile_options(korva_settings INTERFACE -ffp-contract=off -fno-fast-math)
target_compile_definitions(korva_settings INTERFACE $<$<CONFIG:Debug>:_GLIBCXX_ASSERTIONS>
  KORVA_NRECMAX=${KORVA_NRECMAX} KORVA_NRECTMAX=${KORVA_NRECTMAX} KORVA_NPSMAX=${KORVA_NPSMAX}
  KORVA_MAX_GREEN_DISTANCES=${KORVA_MAX_GREEN_DISTANCES} KORVA_MAX_GREEN_DEPTHS=${KORVA_MAX_GREEN_DEPTHS})
if(KORVA_TSAN)
  target_compile_options(korva_settings INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(korva_settings INTERFACE -fsanitize=thread)
endif()
if(KORVA_SANITIZE)
  target_compile_options(korva_settings INTERFACE -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(korva_settings INTERFACE -fsanitize=address,undefined)
endif()

add_library(korva_warnings INTERFACE)
target_compile_options(korva_warnings INTERFACE -Wall -Wextra -Wpedantic -Wfloat-conversion -Wshadow)
if(DEFINED ENV{CI})
  target_compile_options(korva_warnings INTERFACE -Werror)
endif()
