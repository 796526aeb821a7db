// Grey and colour-mapped colouring of a slice bitmap, compiled to WebAssembly with 128-bit
// SIMD: the same table and the same entry rule as the script's own loop (view/lut.js), so
// the same pixels, without the script engine's per-element checks.
//
// A stored value v reads entry c = floor(v + 32768.5) (round half up, the table starting at
// stored value -32768), cut to 0..65535; NaN (outside the volume) is black. The rounding is
// done in double, where v + 32768.5 is exact for every float value that can reach the table.
//
// Memory layout is the page's (view/colour-kernel.js): it writes the values and the table
// and reads the pixels.
#include <stdint.h>
#include <wasm_simd128.h>

#define STORED_OFFSET 32768.0
#define LAST_ENTRY 65535.0
#define OPAQUE 0xFF000000u

__attribute__((export_name("colourTable")))
void colour_table(const float* values, uint32_t* pixels, int32_t count, const uint32_t* table) {
  const v128_t half = wasm_f64x2_splat(STORED_OFFSET + 0.5);
  const v128_t zero = wasm_i32x4_splat(0), last = wasm_i32x4_splat(65535);
  int32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    v128_t v = wasm_v128_load(values + i);
    v128_t low = wasm_i32x4_trunc_sat_f64x2_zero(wasm_f64x2_floor(wasm_f64x2_add(wasm_f64x2_promote_low_f32x4(v), half)));
    v128_t high = wasm_i32x4_trunc_sat_f64x2_zero(
        wasm_f64x2_floor(wasm_f64x2_add(wasm_f64x2_promote_low_f32x4(wasm_i32x4_shuffle(v, v, 2, 3, 0, 1)), half)));
    v128_t c = wasm_i32x4_min(wasm_i32x4_max(wasm_i32x4_shuffle(low, high, 0, 1, 4, 5), zero), last);
    uint32_t out[4];
    out[0] = table[wasm_i32x4_extract_lane(c, 0)];
    out[1] = table[wasm_i32x4_extract_lane(c, 1)];
    out[2] = table[wasm_i32x4_extract_lane(c, 2)];
    out[3] = table[wasm_i32x4_extract_lane(c, 3)];
    wasm_v128_store(pixels + i, wasm_v128_bitselect(wasm_v128_load(out), wasm_i32x4_splat((int32_t)OPAQUE), wasm_f32x4_eq(v, v)));
  }
  for (; i < count; i++) {
    float v = values[i];
    if (v != v) { pixels[i] = OPAQUE; continue; }
    double c = __builtin_floor((double)v + (STORED_OFFSET + 0.5));
    pixels[i] = table[c < 0 ? 0 : c > LAST_ENTRY ? 65535 : (int32_t)c];
  }
}
