/*
 * Formats with wsprintfA, where %4d pads on the left with spaces, so 99 gets two in front.
 */
#include <windows.h>

#include "flow_text.h"

void write_flow_text(char* buffer, int32_t pounds_per_hour) {
  wsprintfA(buffer, "%4d", static_cast<int>(pounds_per_hour));
}
