// The gauge frame shared by every module: the seven gauge routines, the two
// exported records and the library entry are written once here; a gauge
// supplies its records and the additions it makes to the routines, at the
// fixed places below, in one GaugeDefinition at the end of its own file.
#pragma once

#include "panel.h"
#include "variable_value.h"

// Work a gauge adds to its routines. A null entry adds nothing.
struct GaugeAdditions {
  // install: before element_list_install (variables bound first)
  void (*install_before)(ResourceHandle resources);
  // install: between element_list_install and mouse_list_install
  void (*install_between)(ResourceHandle resources);
  // install: after mouse_list_register
  void (*install_after)(ResourceHandle resources);
  // initialize: after element_list_initialize
  void (*initialize_after)();
  // update: before element_list_update, so the host sees hide bits and
  // module state changed in the same pass
  void (*update_before)();
  // kill: after the two standard steps
  void (*kill_after)();
  // kill: element_list_kill before mouse_list_unregister (the reverse of the
  // standard order)
  bool kill_elements_first;
};

struct GaugeDefinition {
  GaugeHeader* header;
  MouseRect* mouse_areas;
  GaugeAdditions additions;
};

// The one gauge of this module; defined by the gauge's own file.
extern const GaugeDefinition this_gauge;

// The gauge routines that every header names.
void PANEL_CALL gauge_query();
void PANEL_CALL gauge_install(ResourceHandle resources);
void PANEL_CALL gauge_initialize();
void PANEL_CALL gauge_update();
void PANEL_CALL gauge_generate(uint32_t phase);
void PANEL_CALL gauge_draw();
void PANEL_CALL gauge_kill();

// Empty module hooks: one serves as both where a module shares them.
void module_hook();
void module_init_hook();
void module_deinit_hook();

extern "C" ImportTableRecord ImportTable;

// The host's service table as it stands now: read from ImportTable at every
// call, never cached.
inline HostServiceTable* host() {
  return *static_cast<HostServiceTable* volatile*>(&ImportTable.entries[0].table);
}

// The exported Linkage record; the gauge's file states it once, naming its
// header and its hooks.
#define GAUGE_LINKAGE(header_record, init_hook, deinit_hook)                \
  extern "C" LinkageRecord Linkage;                                         \
  LinkageRecord Linkage = {                                                 \
      .module_id = LINKAGE_MODULE_ID,                                       \
      .init = init_hook,                                                    \
      .deinit = deinit_hook,                                                \
      .reserved = {0, 0, 0},                                                \
      .gauges = {&(header_record), nullptr},                                \
  }

// The standard routines, for a header's designated initialiser.
#define GAUGE_ROUTINES                                                      \
  .query = gauge_query, .install = gauge_install,                           \
  .initialize = gauge_initialize, .update = gauge_update,                   \
  .generate = gauge_generate, .draw = gauge_draw, .kill = gauge_kill

// Mouse records as the lists are written: boxes relative to the enclosing
// parent; the outer parent's (0, 0, 0, 0) is the whole gauge.
constexpr MouseRect mouse_parent(int32_t x, int32_t y, int32_t w, int32_t h,
                                 uint32_t help_id = 0, uint32_t mouse_flags = 0) {
  return {.type = MOUSE_PARENT, .x = x, .y = y, .width = w, .height = h,
          .cursor = CURSOR_NONE, .help_id = help_id, .mouse_flags = mouse_flags,
          .key_event = 0, .callback = nullptr, .reserved = 0};
}
// A child the host answers by itself, sending its key event.
constexpr MouseRect mouse_key_area(int32_t x, int32_t y, int32_t w, int32_t h, int32_t cursor,
                                   uint32_t mouse_flags, KeyEventId key_event) {
  return {.type = MOUSE_CHILD, .x = x, .y = y, .width = w, .height = h, .cursor = cursor,
          .help_id = 0, .mouse_flags = mouse_flags, .key_event = key_event,
          .callback = nullptr, .reserved = 0};
}
// A child that calls the gauge back.
constexpr MouseRect mouse_callback_area(int32_t x, int32_t y, int32_t w, int32_t h,
                                        int32_t cursor, uint32_t mouse_flags,
                                        MouseCallback callback) {
  return {.type = MOUSE_CHILD, .x = x, .y = y, .width = w, .height = h, .cursor = cursor,
          .help_id = 0, .mouse_flags = mouse_flags, .key_event = 0, .callback = callback,
          .reserved = 0};
}
constexpr MouseRect MOUSE_END_PARENT = {.type = MOUSE_END_OF_PARENT, .x = 0, .y = 0,
                                        .width = 0, .height = 0, .cursor = CURSOR_NONE,
                                        .help_id = 0, .mouse_flags = 0, .key_event = 0,
                                        .callback = nullptr, .reserved = 0};
constexpr MouseRect MOUSE_END_LIST = {.type = MOUSE_END_OF_LIST, .x = 0, .y = 0,
                                      .width = 0, .height = 0, .cursor = CURSOR_NONE,
                                      .help_id = 0, .mouse_flags = 0, .key_event = 0,
                                      .callback = nullptr, .reserved = 0};

// Read, set or clear the hide bit, leaving every other flag bit as it is.
inline void element_set_hidden(ElementRecord& element, bool hidden) {
  if (hidden)
    element.flags |= IMAGE_HIDDEN;
  else
    element.flags &= ~IMAGE_HIDDEN;
}
