#pragma once

// For functions whose products and sums must each round on their own, as the steps they stand in for do: the
// compiler would otherwise fuse a product and the sum after it into one multiply-add where the CPU has one,
// which rounds once instead of twice. Put TALVIK_ROUND_EACH_STEP before the function and
// TALVIK_ROUND_EACH_STEP_BODY first in its body.
#if defined(__clang__)
#define TALVIK_ROUND_EACH_STEP
#define TALVIK_ROUND_EACH_STEP_BODY _Pragma("clang fp contract(off)")
#else
#define TALVIK_ROUND_EACH_STEP __attribute__((optimize("fp-contract=off")))
#define TALVIK_ROUND_EACH_STEP_BODY
#endif
