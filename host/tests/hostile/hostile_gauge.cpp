// A module built to attack the host that loads it, one attack per build:
// exactly one HOSTILE_* is defined (none for the clean build, which every
// command must accept). It carries its own records and routines rather than
// the frame's, so that each attack can reach any record.
//   HOSTILE_ENTRY_CRASH        DllMain writes through null when attached
//   HOSTILE_ENTRY_HANG         DllMain never returns
//   HOSTILE_ENTRY_FALSE        DllMain refuses to attach
//   HOSTILE_ENTRY_EXIT         DllMain ends the process with status 0
//   HOSTILE_FORGED_REPORT      DllMain prints a passing validator report on
//                              standard output, then ends the process
//   HOSTILE_CRASH_AFTER_REPORT the first update prints the report's end line,
//                              the 200th writes through null
//   HOSTILE_WILD_HEADER        Linkage names a header outside the image
//   HOSTILE_WILD_ELEMENT_LIST  the header's element list lies outside it
//   HOSTILE_WILD_ROOT          the element list's root lies outside it
//   HOSTILE_WILD_CHILDREN      the root's child list lies outside it
//   HOSTILE_READONLY_IMPORTS   ImportTable lies in read-only data
//   HOSTILE_HUGE_STRING_COUNT  a string's character count is 0x7FFFFFF0
//   HOSTILE_HUGE_BOX           a string's box is 65536 x 65536
//   HOSTILE_HUGE_CALIBRATION   the needle's calibration size is 4097
//   HOSTILE_UPDATE_HANG        the update routine spins forever
//   HOSTILE_INSTALL_CRASH      the install routine writes through null
//   HOSTILE_CLICK_CRASH        the click callback writes through null
//   HOSTILE_WILD_MOUSE_LIST    install hands the host a mouse list outside
//                              the image
#include <windows.h>

#include <cstdio>

#include "panel.h"
#include "variable_value.h"

extern GaugeHeader hostile_header;

// ------------------------------------------------------------ exported records

extern "C" {
#ifdef HOSTILE_READONLY_IMPORTS
// The host must write its table's address here, and cannot.
__attribute__((section(".rdata"))) extern const ImportTableRecord ImportTable;
__attribute__((section(".rdata"))) const ImportTableRecord ImportTable = {
    {{IMPORT_SERVICE_TABLE_ID, nullptr}, {0, nullptr}}};
#else
ImportTableRecord ImportTable = {{{IMPORT_SERVICE_TABLE_ID, nullptr}, {0, nullptr}}};
#endif
}

namespace {

HostServiceTable* host() {
  return *const_cast<HostServiceTable* volatile*>(&ImportTable.entries[0].table);
}

// An address in the upper half, which no 32-bit process maps.
template <typename T>
[[maybe_unused]] T wild() {
  return reinterpret_cast<T>(uintptr_t(0xdead0000));
}

[[maybe_unused]] [[noreturn]] void spin_forever() {
  for (;;) __asm__ __volatile__("" ::: "memory");
}

// Read at run time, so the compiler cannot see the null and drop the write.
int* volatile null_address = nullptr;
[[maybe_unused]] void write_through_null() { *null_address = 1; }

[[maybe_unused]] void print_to_standard_output(const char* text) {
  DWORD written;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, lstrlenA(text), &written, nullptr);
}

}  // namespace

// --------------------------------------------------------------------- records

double PANEL_CALL hostile_text_callback(ModuleVariable* source);
double PANEL_CALL hostile_needle_callback(ModuleVariable* source);
uint32_t PANEL_CALL hostile_click_callback(uint32_t, uint32_t);

StringElement hostile_readout = {
    .head = {.kind = ELEMENT_STRING, .bitmap = -1, .x = 10, .y = 2, .gauge = &hostile_header,
             .flags = IMAGE_ERASE | IMAGE_BRIGHT},
    .sources = {{.token = 0x130}, {.token = 0}, {.token = 0}},
    .source_callbacks = {hostile_text_callback, nullptr, nullptr},
#ifdef HOSTILE_HUGE_BOX
    .box_width = 65536, .box_height = 65536,
#else
    .box_width = 30, .box_height = 8,
#endif
    .font_face = "Courier New", .font_weight = 400, .character_set = 1, .text_format = 0x25,
#ifdef HOSTILE_HUGE_STRING_COUNT
    .character_count = 0x7FFFFFF0,
#else
    .character_count = 4,
#endif
};

NonlinearityEntry hostile_calibration[3] = {
    {.x = 4, .y = 20, .value = 0.0},
    {.x = 24, .y = 0, .value = 100.0},
    {.x = 44, .y = 20, .value = 200.0},
};

NeedleElement hostile_needle = {
    .head = {.kind = ELEMENT_NEEDLE, .bitmap = 300, .x = 24, .y = 20, .offset_x = 2,
             .offset_y = 2, .gauge = &hostile_header,
             .flags = IMAGE_TRANSPARENT | IMAGE_ERASE},
    .source = {.token = 0x41},
    .callback = hostile_needle_callback,
    .reference_x = 18, .reference_y = 2,
    .calibration = hostile_calibration,
#ifdef HOSTILE_HUGE_CALIBRATION
    .calibration_size = 4097,
#else
    .calibration_size = 3,
#endif
    .turn_limit = 30,
};

ElementRecord* const hostile_children[] = {&hostile_readout.head, &hostile_needle.head, nullptr};

StaticImageElement hostile_background = {
    .head = {.kind = ELEMENT_STATIC_IMAGE, .bitmap = 100, .gauge = &hostile_header,
             .children = hostile_children,
             .flags = IMAGE_TRANSPARENT},
};

ElementRecord* hostile_element_list[] = {&hostile_background.head, nullptr};

MouseRect hostile_mouse_areas[] = {
    {.type = MOUSE_PARENT, .cursor = CURSOR_NONE},
    {.type = MOUSE_CHILD, .x = 0, .y = 0, .width = 10, .height = 10, .cursor = CURSOR_HAND,
     .mouse_flags = MOUSE_CLICK, .callback = hostile_click_callback},
    {.type = MOUSE_END_OF_PARENT, .cursor = CURSOR_NONE},
    {.type = MOUSE_END_OF_LIST, .cursor = CURSOR_NONE},
};

// ------------------------------------------------------------------- callbacks

double PANEL_CALL hostile_text_callback(ModuleVariable* source) {
  lstrcpynA(hostile_readout.text, "1234", 5);
  return variable_number(*source);
}

double PANEL_CALL hostile_needle_callback(ModuleVariable* source) {
  double v = variable_number(*source);
  return v != v ? 0.0 : v < 0.0 ? 0.0 : v > 200.0 ? 200.0 : v;
}

uint32_t PANEL_CALL hostile_click_callback(uint32_t, uint32_t) {
#ifdef HOSTILE_CLICK_CRASH
  write_through_null();
#endif
  return 0;
}

// -------------------------------------------------------------------- routines

namespace {

ElementRecord* root() { return hostile_element_list[0]; }

}  // namespace

void PANEL_CALL hostile_query() { host()->element_list_query(root()); }

void PANEL_CALL hostile_install(ResourceHandle resources) {
#ifdef HOSTILE_INSTALL_CRASH
  write_through_null();
#endif
  host()->element_list_install(root(), resources);
  auto* size = static_cast<uint8_t*>(hostile_background.image) + 4;
#ifdef HOSTILE_WILD_MOUSE_LIST
  MouseRect* areas = wild<MouseRect*>();
#else
  MouseRect* areas = hostile_mouse_areas;
#endif
  host()->mouse_list_install(areas, &hostile_header, size);
  host()->mouse_list_register(areas, &hostile_header);
}

void PANEL_CALL hostile_initialize() { host()->element_list_initialize(root()); }

void PANEL_CALL hostile_update() {
#ifdef HOSTILE_UPDATE_HANG
  spin_forever();
#endif
#ifdef HOSTILE_CRASH_AFTER_REPORT
  static int updates = 0;
  if (++updates == 1) print_to_standard_output("end\n");
  if (updates == 200) write_through_null();
#endif
  host()->element_list_update(root());
}

void PANEL_CALL hostile_generate(uint32_t phase) { host()->element_list_generate(root(), phase); }
void PANEL_CALL hostile_draw() { host()->element_list_plot(root()); }

void PANEL_CALL hostile_kill() {
  host()->mouse_list_unregister(hostile_mouse_areas, &hostile_header);
  host()->element_list_kill(root());
}

void module_hook() {}

GaugeHeader hostile_header = {
    .version = GAUGE_HEADER_VERSION,
    .name = "Hostile",
    .element_list = hostile_element_list,
    .query = hostile_query,
    .install = hostile_install,
    .initialize = hostile_initialize,
    .update = hostile_update,
    .generate = hostile_generate,
    .draw = hostile_draw,
    .kill = hostile_kill,
    .default_size_mm = 48,
};

extern "C" LinkageRecord Linkage;
LinkageRecord Linkage = {
    .module_id = LINKAGE_MODULE_ID,
    .init = module_hook,
    .deinit = module_hook,
    .gauges = {&hostile_header, nullptr},
};

// ----------------------------------------------------------------- library entry

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  // The wild pointers are written here, at load and before the host reads a
  // record: a static initialiser cannot hold a bare address without start-up
  // code to run it.
#ifdef HOSTILE_WILD_HEADER
  Linkage.gauges[0] = wild<GaugeHeader*>();
#endif
#ifdef HOSTILE_WILD_ELEMENT_LIST
  hostile_header.element_list = wild<ElementRecord* const*>();
#endif
#ifdef HOSTILE_WILD_ROOT
  hostile_element_list[0] = wild<ElementRecord*>();
#endif
#ifdef HOSTILE_WILD_CHILDREN
  hostile_background.head.children = wild<ElementRecord* const*>();
#endif
#ifdef HOSTILE_ENTRY_CRASH
  write_through_null();
#endif
#ifdef HOSTILE_ENTRY_HANG
  spin_forever();
#endif
#ifdef HOSTILE_ENTRY_FALSE
  return FALSE;
#endif
#ifdef HOSTILE_ENTRY_EXIT
  ExitProcess(0);
#endif
#ifdef HOSTILE_FORGED_REPORT
  // The lines a validator child once wrote on this same standard output.
  print_to_standard_output(
      "begin structure\npass exports\npass pointers\npass lists\npass header-refs\n"
      "pass strings\npass needle-table\nbegin lifecycle\npass lifecycle\n"
      "begin fuzz\npass fuzz\nend\n");
  ExitProcess(0);
#endif
  return TRUE;
}
