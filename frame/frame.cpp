// The frame's routines: each is the fixed sequence of host calls, with the
// gauge's additions at their places.
#include "frame.h"

extern "C" {
// Writable because the host stores its service table's address in the first entry; until then
// host() returns null, so no routine below can run. The zero entry ends the list.
ImportTableRecord ImportTable = {{{IMPORT_SERVICE_TABLE_ID, nullptr}, {0, nullptr}}};
}

void module_hook() {}
void module_init_hook() {}
void module_deinit_hook() {}

namespace {

ElementRecord* root() { return this_gauge.header->element_list[0]; }

// The host's record of the root's bitmap holds width and height 4 bytes in.
void* root_size() {
  // The cast relies on the root being a static image, whose head is its first member, so both
  // records share one address.
  auto* background = reinterpret_cast<StaticImageElement*>(root());
  return static_cast<uint8_t*>(background->image) + 4;
}

}  // namespace

void PANEL_CALL gauge_query() { host()->element_list_query(root()); }

void PANEL_CALL gauge_install(ResourceHandle resources) {
  const GaugeAdditions& add = this_gauge.additions;
  if (add.install_before) add.install_before(resources);
  host()->element_list_install(root(), resources);
  if (add.install_between) add.install_between(resources);
  // root_size() is evaluated only now because element_list_install fills the image pointer; in a
  // first run, an earlier call would turn null into the bad address 4.
  host()->mouse_list_install(this_gauge.mouse_areas, this_gauge.header, root_size());
  host()->mouse_list_register(this_gauge.mouse_areas, this_gauge.header);
  if (add.install_after) add.install_after(resources);
}

void PANEL_CALL gauge_initialize() {
  host()->element_list_initialize(root());
  if (this_gauge.additions.initialize_after) this_gauge.additions.initialize_after();
}

void PANEL_CALL gauge_update() {
  if (this_gauge.additions.update_before) this_gauge.additions.update_before();
  host()->element_list_update(root());
}

void PANEL_CALL gauge_generate(uint32_t phase) { host()->element_list_generate(root(), phase); }

void PANEL_CALL gauge_draw() { host()->element_list_plot(root()); }

void PANEL_CALL gauge_kill() {
  const GaugeAdditions& add = this_gauge.additions;
  if (add.kill_elements_first) {
    host()->element_list_kill(root());
    host()->mouse_list_unregister(this_gauge.mouse_areas, this_gauge.header);
  } else {
    host()->mouse_list_unregister(this_gauge.mouse_areas, this_gauge.header);
    host()->element_list_kill(root());
  }
  // Comes last in either order, when the tree's text buffers and image records are already gone,
  // so the addition must not touch them.
  if (add.kill_after) add.kill_after();
}
