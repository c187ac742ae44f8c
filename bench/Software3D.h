// 3D benchmarks draw through Mesa's llvmpipe with 128-bit vectors, as the
// tests do, unless the environment already names another driver; without the
// sample data they say so and run nothing.
#pragma once

#include <cstdlib>

namespace bench {

inline void UseSoftware3D()
{
    setenv("GALLIUM_DRIVER", "llvmpipe", 0);
    setenv("LP_NATIVE_VECTOR_WIDTH", "128", 0);
}

} // namespace bench

#define BENCH_REQUIRE_SAMPLE(ready)                                                                                    \
    if (!(ready)) {                                                                                                    \
        state.SkipWithError("no sample data (build with TARNWICK_SAMPLE_DATA, or set TARNWICK_SAMPLE_DATA_DIR)");      \
        return;                                                                                                        \
    }
