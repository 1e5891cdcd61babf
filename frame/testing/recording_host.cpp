/*
 * Stands in for the host while a gauge runs inside the test program. Constructing a RecordingHost
 * points the module's import slot at a table of free functions, which reach their host through the
 * static current pointer because their signatures carry no context. Each service logs its call
 * first; a few then act on the host's maps or root bitmap. A host must therefore be alive and
 * current whenever a gauge routine runs.
 */
#include "recording_host.h"

#include <cstring>

#include "frame.h"

RecordingHost* RecordingHost::current = nullptr;

namespace {

RecordingHost& rec() { return *RecordingHost::current; }

void record(const char* service, const void* subject, uint32_t a = 0, uint32_t b = 0,
            const char* name = nullptr) {
  // A null name is stored as an empty string, since a std::string cannot be built from a null
  // pointer.
  rec().calls.push_back({service, subject, a, b, name ? name : ""});
}

void PANEL_CALL query(ElementRecord* root) { record("element_list_query", root); }
void PANEL_CALL install(ElementRecord* root, ResourceHandle h) {
  record("element_list_install", root, uint32_t(reinterpret_cast<uintptr_t>(h)));
  // Only a static image has the image field, so the kind is checked before the cast from the head
  // to the whole element.
  if (root->kind == ELEMENT_STATIC_IMAGE)
    reinterpret_cast<StaticImageElement*>(root)->image = &rec().root_bitmap;
}
void PANEL_CALL initialize(ElementRecord* root) { record("element_list_initialize", root); }
void PANEL_CALL update(ElementRecord* root) { record("element_list_update", root); }
void PANEL_CALL generate(ElementRecord* root, uint32_t phase) {
  record("element_list_generate", root, phase);
}
void PANEL_CALL plot(ElementRecord* root) { record("element_list_plot", root); }
void PANEL_CALL kill(ElementRecord* root) {
  record("element_list_kill", root);
  // Undoes what install hung on the root, so the element keeps no pointer into a host that is
  // about to go.
  if (root->kind == ELEMENT_STATIC_IMAGE)
    reinterpret_cast<StaticImageElement*>(root)->image = nullptr;
}
void PANEL_CALL mouse_install(MouseRect* list, GaugeHeader*, void* size) {
  // The pointer is logged as a number, so a test can compare it with the address of
  // root_bitmap.width.
  record("mouse_list_install", list, uint32_t(reinterpret_cast<uintptr_t>(size)));
}
void PANEL_CALL mouse_register(MouseRect* list, GaugeHeader*) {
  record("mouse_list_register", list);
}
void PANEL_CALL mouse_unregister(MouseRect* list, GaugeHeader*) {
  record("mouse_list_unregister", list);
}
void PANEL_CALL key_event(KeyEventId id, uint32_t value) {
  record("trigger_key_event", nullptr, id, value);
}
void PANEL_CALL register_named(void* variable, uint32_t type, const char* name) {
  record("register_var_by_name", variable, type, 0, name);
  rec().named[name] = variable;
}
void PANEL_CALL init_var(ModuleVariable* v) { record("initialize_var", v, v->token); }
void PANEL_CALL init_named(ModuleVariable* v, const char* name) {
  record("initialize_var_by_name", v, 0, 0, name);
  // Uses find rather than indexing, so asking for an unknown name yields a null pointer without
  // adding an entry.
  auto it = rec().named.find(name);
  v->pointer = it == rec().named.end() ? nullptr : it->second;
}
// A token present in both maps is delivered as a word, because words is searched first; one in
// neither map reads as 0.0.
void PANEL_CALL lookup(ModuleVariable* v) {
  record("lookup_var", v, v->token);
  auto& r = rec();
  if (auto w = r.words.find(v->token); w != r.words.end())
    set_variable_word(*v, w->second);
  else if (auto n = r.numbers.find(v->token); n != r.numbers.end())
    set_variable_number(*v, n->second);
  else
    set_variable_number(*v, 0.0);
}
void PANEL_CALL unregister_named(const char* name) {
  record("unregister_var_by_name", nullptr, 0, 0, name);
  rec().named.erase(name);
}

}  // namespace

RecordingHost::RecordingHost() {
  current = this;
  table.element_list_query = query;
  table.element_list_install = install;
  table.element_list_initialize = initialize;
  table.element_list_update = update;
  table.element_list_generate = generate;
  table.element_list_plot = plot;
  table.element_list_kill = kill;
  table.mouse_list_install = mouse_install;
  table.mouse_list_register = mouse_register;
  table.mouse_list_unregister = mouse_unregister;
  table.trigger_key_event = key_event;
  table.register_var_by_name = register_named;
  table.initialize_var = init_var;
  table.initialize_var_by_name = init_named;
  table.lookup_var = lookup;
  table.unregister_var_by_name = unregister_named;
  // The slot holds the address of this object's own member, so the host has to stay in place while
  // gauge code runs.
  ImportTable.entries[0].table = &table;
}

// Clears both pointers without restoring an earlier host, so a test that nests hosts must point
// them back itself.
RecordingHost::~RecordingHost() {
  ImportTable.entries[0].table = nullptr;
  current = nullptr;
}

std::vector<std::string> RecordingHost::services() const {
  std::vector<std::string> out;
  for (auto& c : calls) out.push_back(c.service);
  return out;
}
