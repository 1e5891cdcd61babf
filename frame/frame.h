// The gauge frame shared by every module: the seven gauge routines, the two
// exported records and the library entry are written once here; a gauge
// supplies its records and the additions it makes to the routines, at the
// fixed places below, in one GaugeDefinition at the end of its own file.
#pragma once

#include "panel.h"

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
      .unused = {0, 0, 0},                                                  \
      .gauges = {&(header_record), nullptr},                                \
  }

// The standard routines, for a header's designated initialiser.
#define GAUGE_ROUTINES                                                      \
  .query = gauge_query, .install = gauge_install,                           \
  .initialize = gauge_initialize, .update = gauge_update,                   \
  .generate = gauge_generate, .draw = gauge_draw, .kill = gauge_kill

// Read, set or clear the hide bit, leaving every other flag bit as it is.
inline void element_set_hidden(ElementRecord& element, bool hidden) {
  if (hidden)
    element.flags |= IMAGE_HIDDEN;
  else
    element.flags &= ~IMAGE_HIDDEN;
}
