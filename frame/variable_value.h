// Reading and writing the value field of a ModuleVariable: a 64-bit float
// for most tokens, an unsigned 32-bit word in the first four bytes for the
// word tokens (the radios' BCD values). The field is only 4-byte aligned,
// so it is copied, never cast.
#pragma once

#include <cstdint>

#include "panel.h"

inline double variable_number(const ModuleVariable& v) {
  double d;
  __builtin_memcpy(&d, v.value, sizeof d);
  return d;
}
inline uint32_t variable_word(const ModuleVariable& v) {
  uint32_t w;
  __builtin_memcpy(&w, v.value, sizeof w);
  return w;
}
// The writers are the host's (and a test's standing in for it).
inline void set_variable_number(ModuleVariable& v, double d) {
  __builtin_memcpy(v.value, &d, sizeof d);
}
inline void set_variable_word(ModuleVariable& v, uint32_t w) {
  __builtin_memset(v.value, 0, sizeof v.value);
  __builtin_memcpy(v.value, &w, sizeof w);
}
