#include "radio_callbacks.h"

double PANEL_CALL indicator_value_callback(ModuleVariable* source) {
  return variable_number(*source) - 1.0;
}
