// The readouts' text: the flow right-aligned in four characters, as the
// system's own formatter writes it.
#pragma once

#include <cstdint>

// BUFFER holds at least five bytes; POUNDS_PER_HOUR lies in 0..9999.
void write_flow_text(char* buffer, int32_t pounds_per_hour);
