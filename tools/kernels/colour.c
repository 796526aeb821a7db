// Colouring of a slice bitmap, compiled to WebAssembly with 128-bit SIMD: the same pixels as
// the script's own loop (view/lut.js), without the script engine's per-element checks.
//
// A stored value v reads entry c = floor(v + 32768.5) (round half up, the table starting at
// stored value -32768), cut to 0..65535; NaN (outside the volume) is black. The rounding is
// done in double, where v + 32768.5 is exact for every float value that can reach the table.
//
// Two ways to the same pixels:
//   colourTable  reads the window's 65,536-entry table (colour maps);
//   colourLine   works out the grey level of a plain window as a straight line in single
//                precision, four values at a time, and reads no table: a table read is a
//                lane-by-lane gather, several times the cost of that arithmetic.
// Each also from a walked slice's stored 16-bit values as they are (colourTableStored,
// colourLineStored), whose floats the page makes with storedToValues only when read.
//
// Memory layout is the page's (view/colour-kernel.js): it writes the values (float or
// 16-bit) and the table and reads the pixels.
#include <stdint.h>
#include <wasm_simd128.h>

#define STORED_OFFSET 32768.0
#define LAST_ENTRY 65535.0
#define OPAQUE 0xFF000000u
#define LEVELS 255.0f
// Added to a whole number 0..255 held in a float, it leaves that number in the low bits of
// the float's pattern: the conversion to an integer without the saturating conversion's cost.
#define LOW_BITS 8388608.0f // 2^23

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

// Grey levels 0..255, one in each 32-bit lane, to opaque grey pixels: the level times 0x010101
// puts it in red, green and blue. One multiply; a byte shuffle costs one engine several
// instructions a step to make its pattern, and the other about as much as the multiply.
typedef struct {
  v128_t spread, flip, black;
} grey_spread;

// A plain grey window as a line: level = floor((r - base) * a + b), 0 below, 255 from 255 up,
// in single precision, r being the stored value. The page fits base, a and b to the window's
// table and uses this only when the line gives the table's level at both ends of every run of
// equal levels; both are monotonic, so it then gives the table's level for every stored value.
typedef struct {
  v128_t from, slope, offset, zero, top, low_bits, low_byte;
  grey_spread grey;
} grey_line;

// A constant kept in a local through a loop: the compiler otherwise builds it anew at every
// step, which one engine does in several instructions per constant.
static inline v128_t held(v128_t x) {
  __asm__("" : "+r"(x));
  return x;
}

static inline grey_spread spread_of(int32_t inverted) {
  grey_spread grey = {held(wasm_i32x4_splat(0x010101)), wasm_i32x4_splat(inverted ? 0x00FFFFFF : 0),
                      held(wasm_i32x4_splat((int32_t)OPAQUE))};
  return grey;
}

// `flips`: the flip is applied (a constant in each caller, so the other way costs nothing).
static inline v128_t grey_pixels(v128_t levels, const grey_spread* grey, int32_t flips) {
  v128_t pixels = wasm_i32x4_mul(levels, grey->spread);
  if (flips) pixels = wasm_v128_xor(pixels, grey->flip);
  return wasm_v128_or(pixels, grey->black);
}

static inline grey_line line_of(float base, float a, float b, int32_t inverted) {
  grey_line line = {wasm_f32x4_splat(base), wasm_f32x4_splat(a), wasm_f32x4_splat(b), held(wasm_f32x4_splat(0)),
                    held(wasm_f32x4_splat(LEVELS)), held(wasm_f32x4_splat(LOW_BITS)), held(wasm_i32x4_splat(0xFF)),
                    spread_of(inverted)};
  return line;
}

// Four whole stored values, as floats, to four opaque grey pixels: the level, a whole number
// 0..255 plus 2^23, is in the low byte of the float's pattern.
static inline v128_t grey_of(const grey_line* line, v128_t r, int32_t flips) {
  v128_t level = wasm_f32x4_add(wasm_f32x4_mul(wasm_f32x4_sub(r, line->from), line->slope), line->offset);
  level = wasm_f32x4_add(wasm_f32x4_floor(wasm_f32x4_pmin(wasm_f32x4_pmax(line->zero, level), line->top)), line->low_bits);
  return grey_pixels(wasm_v128_and(level, line->low_byte), &line->grey, flips);
}

// One opaque pixel of grey level 0..255, flipped when `inverted`.
static inline uint32_t grey_pixel(uint32_t grey, int32_t inverted) {
  return ((grey * 0x010101u) ^ (inverted ? 0x00FFFFFFu : 0)) | OPAQUE;
}

static inline uint32_t grey_one(float r, float base, float a, float b, int32_t inverted) {
  float level = (r - base) * a + b;
  return grey_pixel(level >= LEVELS ? 255u : level > 0 ? (uint32_t)__builtin_floorf(level) : 0u, inverted);
}

__attribute__((export_name("colourLine")))
void colour_line(const float* values, uint32_t* pixels, int32_t count, float base, float a, float b, int32_t inverted,
                 int32_t whole) {
  const grey_line line = line_of(base, a, b, inverted);
  const v128_t half = held(wasm_f32x4_splat(0.5f)), one = held(wasm_f32x4_splat(1.0f));
  const v128_t first = held(wasm_f32x4_splat(-STORED_OFFSET)), last = held(wasm_f32x4_splat(STORED_OFFSET - 1));
  int32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    v128_t v = wasm_v128_load(values + i);
    v128_t r = v;
    if (!whole) {
      // Round half up: v - floor(v) is exact for every float below 2^23, and from there on
      // every float is whole; then cut to the table's range (NaN is blacked out below).
      v128_t down = wasm_f32x4_floor(v);
      r = wasm_f32x4_add(down, wasm_v128_and(wasm_f32x4_ge(wasm_f32x4_sub(v, down), half), one));
      r = wasm_f32x4_pmin(wasm_f32x4_pmax(first, r), last);
    }
    v128_t grey = grey_of(&line, r, 1);
    if (!whole) grey = wasm_v128_bitselect(grey, line.grey.black, wasm_f32x4_eq(v, v));
    wasm_v128_store(pixels + i, grey);
  }
  for (; i < count; i++) {
    float v = values[i];
    if (v != v) { pixels[i] = OPAQUE; continue; }
    float down = __builtin_floorf(v);
    float r = v - down >= 0.5f ? down + 1.0f : down;
    r = r < -STORED_OFFSET ? -STORED_OFFSET : r > STORED_OFFSET - 1 ? STORED_OFFSET - 1 : r;
    pixels[i] = grey_one(r, base, a, b, inverted);
  }
}

// Stored 16-bit values as floats, eight a step. A script engine's own conversion between typed
// arrays costs from a copy (V8) to several times that (JavaScriptCore), and the compiler turns
// the plain widening conversion into one value at a time; so it goes through the float's bit
// pattern: offset to 0..65535, a value u becomes the float 2^23 + u, from which 2^23 + 32768
// is taken, all exact.
#define CONVERT_BIAS 8421376.0f // 2^23 + 32768

// Widening four offset values and setting the float's exponent is one interleave with the
// 16-bit halves of 0x4B000000 (`exponent`; both engines make it one instruction, where the
// widening conversion and an or cost several times more in one of them).
#define EXPONENT_HALF 0x4B00
#define SIGN_BIT ((int16_t)0x8000)

static inline v128_t biased_low(v128_t offset_values, v128_t exponent) {
  return wasm_i16x8_shuffle(offset_values, exponent, 0, 8, 1, 9, 2, 10, 3, 11);
}

static inline v128_t biased_high(v128_t offset_values, v128_t exponent) {
  return wasm_i16x8_shuffle(offset_values, exponent, 4, 12, 5, 13, 6, 14, 7, 15);
}

// The same two ways straight from a slice's stored 16-bit values, with no float frame written
// and read back: every stored value is whole and inside the table, so nothing is rounded, cut
// or blacked out. Half the bytes read of the float values.
static inline __attribute__((always_inline)) void line_stored(const int16_t* stored, uint32_t* pixels, int32_t count,
                                                                float base, float a, float b, int32_t inverted) {
  // The line starts from the biased float of the stored value: (2^23 + 32768 + r) less
  // (2^23 + 32768 + base) is r - base exactly, both being whole numbers below 2^24.
  const grey_line line = line_of(CONVERT_BIAS + base, a, b, inverted);
  const v128_t sign = held(wasm_i16x8_splat(SIGN_BIT)), exponent = held(wasm_i16x8_splat(EXPONENT_HALF));
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    v128_t u = wasm_v128_xor(wasm_v128_load(stored + i), sign);
    wasm_v128_store(pixels + i, grey_of(&line, biased_low(u, exponent), inverted));
    wasm_v128_store(pixels + i + 4, grey_of(&line, biased_high(u, exponent), inverted));
  }
  for (; i < count; i++) pixels[i] = grey_one((float)stored[i], base, a, b, inverted);
}

__attribute__((export_name("colourLineStored")))
void colour_line_stored(const int16_t* stored, uint32_t* pixels, int32_t count, float base, float a, float b,
                        int32_t inverted) {
  if (inverted) line_stored(stored, pixels, count, base, a, b, 1);
  else line_stored(stored, pixels, count, base, a, b, 0);
}

// A plain grey window over stored values in fixed point, eight values a step in 16 bits and
// four in 32: the table index u = r + 32768, held to [low, high] (the last index of the
// table's first run of equal levels and the first of its last), gives the level
// ((u - low) * slope + offset) >> 24, no float step at all. The page fits slope and offset to
// the table as it fits the line; every sum then lies in 0 .. 2^32 - 1 (levels 0..255), so the
// 32-bit lanes hold it whole however they wrap along the way, and the level is the sum's top
// byte. The clamp works on the stored values as they are (signed), the bounds moved by 32768
// instead.
static inline __attribute__((always_inline)) void fixed_stored(const int16_t* stored, uint32_t* pixels, int32_t count,
                                                                int32_t low, int32_t high, int32_t slope,
                                                                int32_t offset, int32_t inverted) {
  const v128_t from = held(wasm_i16x8_splat((int16_t)(low - (int32_t)STORED_OFFSET)));
  const v128_t to = held(wasm_i16x8_splat((int16_t)(high - (int32_t)STORED_OFFSET)));
  const v128_t times = wasm_i32x4_splat(slope), plus = wasm_i32x4_splat(offset);
  const grey_spread grey = spread_of(inverted);
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    // low <= u <= high, so u - low is 0..65535 whatever the 16-bit subtraction wraps to.
    v128_t d = wasm_i16x8_sub(wasm_i16x8_min(wasm_i16x8_max(wasm_v128_load(stored + i), from), to), from);
    v128_t first = wasm_u32x4_shr(wasm_i32x4_add(wasm_i32x4_mul(wasm_u32x4_extend_low_u16x8(d), times), plus), 24);
    v128_t second = wasm_u32x4_shr(wasm_i32x4_add(wasm_i32x4_mul(wasm_u32x4_extend_high_u16x8(d), times), plus), 24);
    wasm_v128_store(pixels + i, grey_pixels(first, &grey, inverted));
    wasm_v128_store(pixels + i + 4, grey_pixels(second, &grey, inverted));
  }
  for (; i < count; i++) {
    int32_t u = stored[i] + (int32_t)STORED_OFFSET;
    u = u < low ? low : u > high ? high : u;
    pixels[i] = grey_pixel(((uint32_t)(u - low) * (uint32_t)slope + (uint32_t)offset) >> 24, inverted);
  }
}

__attribute__((export_name("colourFixedStored")))
void colour_fixed_stored(const int16_t* stored, uint32_t* pixels, int32_t count, int32_t low, int32_t high,
                         int32_t slope, int32_t offset, int32_t inverted) {
  if (inverted) fixed_stored(stored, pixels, count, low, high, slope, offset, 1);
  else fixed_stored(stored, pixels, count, low, high, slope, offset, 0);
}

// The same from h rows of w stored values `row_step` apart (a slice straight from a volume),
// into w x h pixels.
__attribute__((export_name("colourFixedRows")))
void colour_fixed_rows(const int16_t* stored, int32_t row_step, int32_t w, int32_t h, uint32_t* pixels, int32_t low,
                       int32_t high, int32_t slope, int32_t offset, int32_t inverted) {
  if (row_step == w) {
    colour_fixed_stored(stored, pixels, w * h, low, high, slope, offset, inverted);
    return;
  }
  for (int32_t j = 0; j < h; j++) colour_fixed_stored(stored + j * row_step, pixels + j * w, w, low, high, slope, offset, inverted);
}

__attribute__((export_name("colourTableStored")))
void colour_table_stored(const int16_t* stored, uint32_t* pixels, int32_t count, const uint32_t* table) {
  const uint32_t* zero = table + (int32_t)STORED_OFFSET;
  for (int32_t i = 0; i < count; i++) pixels[i] = zero[stored[i]];
}

__attribute__((export_name("storedToValues")))
void stored_to_values(const int16_t* stored, float* values, int32_t count) {
  const v128_t bias = held(wasm_f32x4_splat(CONVERT_BIAS));
  const v128_t sign = held(wasm_i16x8_splat(SIGN_BIT)), exponent = held(wasm_i16x8_splat(EXPONENT_HALF));
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    v128_t u = wasm_v128_xor(wasm_v128_load(stored + i), sign);
    wasm_v128_store(values + i, wasm_f32x4_sub(biased_low(u, exponent), bias));
    wasm_v128_store(values + i + 4, wasm_f32x4_sub(biased_high(u, exponent), bias));
  }
  for (; i < count; i++) values[i] = (float)stored[i];
}

// Raises `count` of a volume's stored values to `floor` where they lie below it, in place and
// eight at a time, as a slice is stored (view/colour-kernel.js floorByKernel).
__attribute__((export_name("raiseToFloor")))
void raise_to_floor(int16_t* stored, int32_t count, int32_t floor) {
  const v128_t lowest = wasm_i16x8_splat((int16_t)floor);
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) wasm_v128_store(stored + i, wasm_i16x8_max(wasm_v128_load(stored + i), lowest));
  for (; i < count; i++) if (stored[i] < floor) stored[i] = (int16_t)floor;
}
