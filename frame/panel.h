// The panel ABI between a gauge module and the panel host, gauge header
// version 610: the two exported records, the gauge header and its routines,
// the element and mouse records, the callbacks, and the host's service table.
//
// Layout: little-endian, 32-bit pointers, every record packed on 4-byte
// boundaries (so a double may start at any multiple of 4); each size and
// offset is asserted next to its declaration. Colours are 0x00BBGGRR.
//
// Calls: everything the host calls and every host service is PANEL_CALL
// (stdcall). The host calls one module's routines and callbacks one at a
// time, never from two threads at once; a module creates no threads and
// tests the result of no service.
//
// Fields named reserved carry no meaning in this layout: 0 in the module's
// data, never read or written by module code. Fields marked "host" are the
// host's to fill; the module leaves them 0.
//
// This file declares and asserts only; it needs no Windows header, so the
// gauge logic also builds natively. Reading a variable's value field is in
// variable_value.h.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
#define PANEL_CALL __stdcall
#else
#define PANEL_CALL
#endif

// The layout is the 32-bit target's; a native 64-bit build of the logic keeps
// the field order but not the offsets, so the checks hold on 32 bits only.
#define PANEL_LAYOUT(cond) static_assert(sizeof(void*) != 4 || (cond), #cond)

#pragma pack(push, 4)

struct ModuleVariable;
struct ElementRecord;
struct GaugeHeader;
struct MouseRect;
struct HostServiceTable;

using VariableToken = uint32_t;  // names a host variable; 0 = none
using KeyEventId = uint32_t;     // names a simulator event
using ImageFlags = uint32_t;     // drawing options of an element, below
using ResourceHandle = void*;    // the module's instance handle

// ---------------------------------------------------------------- callbacks
//
// A module's callbacks stand as addresses in its records; the host is their
// only caller.

// An element's value callback. Called by the host inside element_list_update,
// after it has refreshed the element's sources, with the source record of the
// callback's own number (an icon's or needle's source, a moving image's axis
// source, a string's source N); returns the display value. The record's value
// field may be read without lookup_var; module-level variables are refreshed
// by the callback itself. Forbidden: element and mouse services, and changing
// any element record (hide bits are changed before element_list_update).
using ValueCallback = double(PANEL_CALL*)(ModuleVariable* source);

// A string element's element callback. Called by the host inside
// element_list_update with a value of the host's choosing; its work is to
// write its one string's text buffer (at most character_count characters and
// a NUL); what it returns is the host's to use. Forbidden: as ValueCallback,
// and writing past the buffer.
using StringCallback = double(PANEL_CALL*)(double value);

// A mouse area's callback. Called by the host when a registered child area
// that names it is clicked, and again while the button is held on an area
// with MOUSE_REPEAT. Both arguments are the host's and no gauge reads them;
// the result is fixed per gauge. It changes module state or sends a key
// event and returns; the picture follows at the next update. Forbidden:
// element and mouse services.
using MouseCallback = uint32_t(PANEL_CALL*)(uint32_t arg1, uint32_t arg2);

// ----------------------------------------------------------- gauge routines
//
// The host calls them through the gauge header. A run is install, then any
// number of initialize, update, generate and draw calls, then kill; a module
// relies on ImportTable being filled before the first routine, on install
// before every other routine and callback except query, and on nothing after
// kill until the next install. Each routine's standard body is a fixed
// sequence of services on the module's own root and mouse list; a gauge adds
// work of its own at fixed places around it.

// Any time after ImportTable is filled, before install too. Body:
// element_list_query(root). Must not assume a run has started.
using QueryRoutine = void(PANEL_CALL*)();
// Starts a run. Body: element_list_install(root, resources), then
// mouse_list_install and mouse_list_register; a gauge binds its variables,
// resets state and opens what it owns here. Forbidden: mouse_list_install
// before element_list_install, which hangs the root's size on the root.
using InstallRoutine = void(PANEL_CALL*)(ResourceHandle resources);
// After install, once the host has installed every gauge of the panel, so a
// variable another gauge registers at install can be bound by name here.
// Body: element_list_initialize(root).
using InitializeRoutine = void(PANEL_CALL*)();
// Repeatedly during a run, as often as the host likes. Body:
// element_list_update(root), during which the callbacks run. Whatever the
// gauge changes for this update (hide bits, module state) it changes before
// that call.
using UpdateRoutine = void(PANEL_CALL*)();
// Repeatedly during a run. Body: element_list_generate(root, phase), the
// phase passed on unchanged whatever its value.
using GenerateRoutine = void(PANEL_CALL*)(uint32_t phase);
// Repeatedly during a run. Body: element_list_plot(root). The gauge never
// draws itself.
using DrawRoutine = void(PANEL_CALL*)();
// Ends a run. Body: mouse_list_unregister, then element_list_kill(root) (the
// jet starter kills its elements first); a gauge closes what it opened and
// unregisters its named variables here. Records are not reset: state lasts
// into the next run unless that run's install resets it.
using KillRoutine = void(PANEL_CALL*)();

// Linkage's init and deinit hooks: take nothing, do nothing. A module does
// all its setup in the gauge routines and relies on no hook being called.
using ModuleHook = void (*)();

// ---------------------------------------------------------------- variables

// A module's handle on one host variable, embedded in an element (its
// sources) or a module-level record of the gauge's own, which carries only
// its token in the data.
struct ModuleVariable {
  VariableToken token;  // data: which host variable
  void* pointer;        // host: the variable's storage once bound; null when
                        // initialize_var_by_name found no such name
  uint32_t type;        // host: its type code
  uint8_t value[8];     // host: the current value, a 64-bit float, or for
                        // the word tokens (the radios' BCD values) an
                        // unsigned 32-bit word in the first four bytes
  uint8_t previous[8];  // host: kept by the host
};
PANEL_LAYOUT(sizeof(ModuleVariable) == 28);
PANEL_LAYOUT(offsetof(ModuleVariable, pointer) == 4);
PANEL_LAYOUT(offsetof(ModuleVariable, type) == 8);
PANEL_LAYOUT(offsetof(ModuleVariable, value) == 12);
PANEL_LAYOUT(offsetof(ModuleVariable, previous) == 20);

// register_var_by_name's type code for a 32-bit word, the only one used.
constexpr uint32_t VARIABLE_TYPE_WORD = 0x13;

// ------------------------------------------------------------ element records

enum ElementKind : uint32_t {
  ELEMENT_STATIC_IMAGE = 0,
  ELEMENT_NEEDLE = 1,
  ELEMENT_STRING = 2,
  ELEMENT_ICON = 4,
  ELEMENT_MOVING_IMAGE = 5,
};

// Drawing options. Gauge code changes only IMAGE_HIDDEN at run time, by
// read, set or clear, write, leaving every other bit as the data set it.
constexpr ImageFlags IMAGE_TRANSPARENT = 0x00000001;  // pure black not drawn
constexpr ImageFlags IMAGE_ERASE = 0x00000002;   // what lay under is restored
                                                 // before each redraw
constexpr ImageFlags IMAGE_BRIGHT = 0x00000004;  // unaffected by panel lighting
constexpr ImageFlags IMAGE_HOST_OPTION = 0x00004000;  // bit 14: a drawing option
                                                      // of the host's own,
                                                      // passed through as set
constexpr ImageFlags IMAGE_HIDDEN = 0x40000000;  // while set, not drawn

// Failure lists and calibration tables carry a field that no gauge touches
// but the host may use, so gauges keep them in writable data like every
// other record they hand over, never const.
struct FailureRecord {
  uint32_t key;     // the host's failure number; 0 ends the list
  uint32_t action;  // the host's action on the element while it is active
  uint32_t reserved;
};
PANEL_LAYOUT(sizeof(FailureRecord) == 12);
PANEL_LAYOUT(offsetof(FailureRecord, action) == 4);

// The head shared by every element kind. Only the root has children, and
// the root is a static image; the host draws children over their parent.
struct ElementRecord {
  ElementKind kind;
  int32_t bitmap;  // resource id; -1 for a string
  int32_t x, y;    // on the background; the root at (0, 0)
  int32_t previous_x, previous_y;  // the host's
  int32_t offset_x, offset_y;      // a needle's pivot inside its bitmap, else 0
  GaugeHeader* gauge;              // the module's one header
  ElementRecord* previous;         // the host's
  ElementRecord* const* children;  // zero-terminated, or null
  const FailureRecord* failures;   // or null
  ImageFlags flags;                // run time: only IMAGE_HIDDEN changes
  uint32_t reserved[2];
};
PANEL_LAYOUT(sizeof(ElementRecord) == 60);
PANEL_LAYOUT(offsetof(ElementRecord, x) == 8);
PANEL_LAYOUT(offsetof(ElementRecord, offset_x) == 24);
PANEL_LAYOUT(offsetof(ElementRecord, gauge) == 32);
PANEL_LAYOUT(offsetof(ElementRecord, children) == 40);
PANEL_LAYOUT(offsetof(ElementRecord, failures) == 44);
PANEL_LAYOUT(offsetof(ElementRecord, flags) == 48);
PANEL_LAYOUT(offsetof(ElementRecord, reserved) == 52);

struct StaticImageElement {
  ElementRecord head;
  void* image;  // host, at element_list_install: its record of the loaded
                // bitmap, width and height (two 32-bit values) 4 bytes in
  uint32_t reserved[4];
};
PANEL_LAYOUT(sizeof(StaticImageElement) == 80);
PANEL_LAYOUT(offsetof(StaticImageElement, image) == 60);

// An image the host picks by a value: 0 is the head's bitmap.
struct IconElement {
  ElementRecord head;
  ModuleVariable source;   // token 0 for none
  ValueCallback callback;  // the icon's value; or null
  uint32_t reserved1[5];
  int32_t image_count;  // images the icon can show, from the head's bitmap on
  uint32_t reserved2[4];
};
PANEL_LAYOUT(sizeof(IconElement) == 132);
PANEL_LAYOUT(offsetof(IconElement, source) == 60);
PANEL_LAYOUT(offsetof(IconElement, callback) == 88);
PANEL_LAYOUT(offsetof(IconElement, reserved1) == 92);
PANEL_LAYOUT(offsetof(IconElement, image_count) == 112);
PANEL_LAYOUT(offsetof(IconElement, reserved2) == 116);

// A text box whose text the gauge's callbacks write; bitmap -1. A string
// uses source callbacks or its element callback, never both.
struct StringElement {
  ElementRecord head;
  ModuleVariable sources[3];  // token 0 for a source not followed
  uint8_t reserved1[24];
  ValueCallback source_callbacks[3];  // for the source of the same number
  StringCallback element_callback;
  char* text;  // host, at element_list_install: the buffer, character_count
               // + 1 bytes at least, set before any callback of the string
  uint32_t reserved2;
  int32_t box_width, box_height;  // pixels; the text is centred in the box
  uint32_t reserved3[2];
  uint32_t text_colour;
  uint32_t background_colour;
  uint32_t highlight_colour;
  uint32_t reserved4[7];
  char font_face[32];  // NUL-padded
  int32_t font_weight;
  uint32_t character_set;    // a Windows character set code
  uint32_t text_format;      // DrawText format bits
  int32_t character_count;   // the most characters the text holds
  uint32_t reserved5[4];
};
PANEL_LAYOUT(sizeof(StringElement) == 312);
PANEL_LAYOUT(offsetof(StringElement, sources) == 60);
PANEL_LAYOUT(offsetof(StringElement, reserved1) == 144);
PANEL_LAYOUT(offsetof(StringElement, source_callbacks) == 168);
PANEL_LAYOUT(offsetof(StringElement, element_callback) == 180);
PANEL_LAYOUT(offsetof(StringElement, text) == 184);
PANEL_LAYOUT(offsetof(StringElement, reserved2) == 188);
PANEL_LAYOUT(offsetof(StringElement, box_width) == 192);
PANEL_LAYOUT(offsetof(StringElement, reserved3) == 200);
PANEL_LAYOUT(offsetof(StringElement, text_colour) == 208);
PANEL_LAYOUT(offsetof(StringElement, background_colour) == 212);
PANEL_LAYOUT(offsetof(StringElement, highlight_colour) == 216);
PANEL_LAYOUT(offsetof(StringElement, reserved4) == 220);
PANEL_LAYOUT(offsetof(StringElement, font_face) == 248);
PANEL_LAYOUT(offsetof(StringElement, font_weight) == 280);
PANEL_LAYOUT(offsetof(StringElement, character_set) == 284);
PANEL_LAYOUT(offsetof(StringElement, text_format) == 288);
PANEL_LAYOUT(offsetof(StringElement, character_count) == 292);
PANEL_LAYOUT(offsetof(StringElement, reserved5) == 296);

// One point of a needle's calibration. A table is entries in ascending
// order of value, its length in the needle record, no terminator.
struct NonlinearityEntry {
  int32_t x, y;  // background pixel the needle points at for this value
  double value;
  uint8_t reserved[8];  // see FailureRecord
};
PANEL_LAYOUT(sizeof(NonlinearityEntry) == 24);
PANEL_LAYOUT(offsetof(NonlinearityEntry, value) == 8);
PANEL_LAYOUT(offsetof(NonlinearityEntry, reserved) == 16);

// A bitmap turned about a pivot. Head: position = the pivot on the
// background, offset = the pivot inside the needle bitmap.
struct NeedleElement {
  ElementRecord head;
  ModuleVariable source;
  ValueCallback callback;  // the needle's value
  uint32_t reserved1[3];
  int32_t reference_x, reference_y;  // the tip, inside the needle bitmap, on
                                     // the needle's axis
  const NonlinearityEntry* calibration;
  uint32_t calibration_size;  // entries
  int32_t turn_limit;         // most degrees the host turns it in one update
  uint32_t reserved2[25];
};
PANEL_LAYOUT(sizeof(NeedleElement) == 224);
PANEL_LAYOUT(offsetof(NeedleElement, source) == 60);
PANEL_LAYOUT(offsetof(NeedleElement, callback) == 88);
PANEL_LAYOUT(offsetof(NeedleElement, reserved1) == 92);
PANEL_LAYOUT(offsetof(NeedleElement, reference_x) == 104);
PANEL_LAYOUT(offsetof(NeedleElement, calibration) == 112);
PANEL_LAYOUT(offsetof(NeedleElement, calibration_size) == 116);
PANEL_LAYOUT(offsetof(NeedleElement, turn_limit) == 120);
PANEL_LAYOUT(offsetof(NeedleElement, reserved2) == 124);

// A bitmap shifted along two axes, one block of fields per axis.
struct MovingImageElement {
  ElementRecord head;
  ModuleVariable x_source;
  ValueCallback x_callback;
  double x_minimum, x_maximum;  // the value range; both 0.0: the axis does
                                // not move
  uint32_t reserved1;
  ModuleVariable y_source;
  ValueCallback y_callback;
  double y_minimum, y_maximum;
  uint32_t reserved2[5];
};
PANEL_LAYOUT(offsetof(MovingImageElement, x_source) == 60);
PANEL_LAYOUT(offsetof(MovingImageElement, x_callback) == 88);
PANEL_LAYOUT(offsetof(MovingImageElement, x_minimum) == 92);
PANEL_LAYOUT(offsetof(MovingImageElement, x_maximum) == 100);
PANEL_LAYOUT(offsetof(MovingImageElement, reserved1) == 108);
PANEL_LAYOUT(offsetof(MovingImageElement, y_source) == 112);
PANEL_LAYOUT(offsetof(MovingImageElement, y_callback) == 140);
PANEL_LAYOUT(offsetof(MovingImageElement, y_minimum) == 144);
PANEL_LAYOUT(offsetof(MovingImageElement, y_maximum) == 152);
PANEL_LAYOUT(offsetof(MovingImageElement, reserved2) == 160);
PANEL_LAYOUT(sizeof(MovingImageElement) == 180);

// ----------------------------------------------------------------- mouse areas

// A mouse area list is a flat array read in order: an outer parent, children
// and nested parents (each closed by its own end of parent), the end of
// parent that closes the outer parent, then the end of list. The records are
// constant: no gauge changes one at run time.
enum MouseRecordType : uint32_t {
  MOUSE_END_OF_LIST = 0,
  MOUSE_PARENT = 1,
  MOUSE_CHILD = 2,
  MOUSE_END_OF_PARENT = 3,
};

// Mouse flags: which actions an area answers; 0 on parents and end records
// except where MOUSE_HOST_OPTION is set.
constexpr uint32_t MOUSE_CLICK = 0x20000000;   // acts on a click; every child
constexpr uint32_t MOUSE_REPEAT = 0x00200000;  // repeats while held
constexpr uint32_t MOUSE_HOST_OPTION = 0x00400000;  // bit 22: a mouse option of
                                                    // the host's own, passed
                                                    // through as set

// The host's cursor shapes, by the role of the areas that show them.
constexpr int32_t CURSOR_NONE = -1;  // parents and end records
constexpr int32_t CURSOR_UP = 1;     // increases a value
constexpr int32_t CURSOR_DOWN = 2;   // decreases a value
constexpr int32_t CURSOR_HAND = 5;   // presses, switches or resets

struct MouseRect {
  MouseRecordType type;
  int32_t x, y, width, height;  // relative to the enclosing parent's box;
                                // the outer (0,0,0,0) is the whole gauge
  int32_t cursor;               // CURSOR_*
  uint32_t help_id;             // the host's help text; 0 for none
  uint32_t mouse_flags;
  KeyEventId key_event;   // sent by the host on a click; 0 for none
  MouseCallback callback; // or null; a child carries exactly one of the two,
                          // a parent or end record neither
  uint32_t reserved;
};
PANEL_LAYOUT(sizeof(MouseRect) == 44);
PANEL_LAYOUT(offsetof(MouseRect, cursor) == 20);
PANEL_LAYOUT(offsetof(MouseRect, mouse_flags) == 28);
PANEL_LAYOUT(offsetof(MouseRect, key_event) == 32);
PANEL_LAYOUT(offsetof(MouseRect, callback) == 36);

// ------------------------------------------------------------ gauge header

constexpr uint32_t GAUGE_HEADER_VERSION = 610;

// One per module, named by Linkage; every element record and every mouse
// service names it too. The routines are described above.
struct GaugeHeader {
  uint32_t version;                    // GAUGE_HEADER_VERSION
  const char* name;                    // the gauge's name on a panel
  ElementRecord* const* element_list;  // the root, then 0
  QueryRoutine query;
  InstallRoutine install;
  InitializeRoutine initialize;
  UpdateRoutine update;
  GenerateRoutine generate;
  DrawRoutine draw;
  KillRoutine kill;
  void* reserved1;
  uint32_t default_size_mm;  // the width the host gives it on a panel
  uint32_t reserved2[10];
};
PANEL_LAYOUT(sizeof(GaugeHeader) == 88);
PANEL_LAYOUT(offsetof(GaugeHeader, name) == 4);
PANEL_LAYOUT(offsetof(GaugeHeader, element_list) == 8);
PANEL_LAYOUT(offsetof(GaugeHeader, query) == 12);
PANEL_LAYOUT(offsetof(GaugeHeader, kill) == 36);
PANEL_LAYOUT(offsetof(GaugeHeader, reserved1) == 40);
PANEL_LAYOUT(offsetof(GaugeHeader, default_size_mm) == 44);
PANEL_LAYOUT(offsetof(GaugeHeader, reserved2) == 48);

// ---------------------------------------------------------- exported records
//
// A module exports exactly these two data symbols, "Linkage" and
// "ImportTable", undecorated; the host finds everything else through them.

constexpr uint32_t LINKAGE_MODULE_ID = 0x13;
constexpr uint32_t IMPORT_SERVICE_TABLE_ID = 0x0F;

// Read by the host after loading the module; constant.
struct LinkageRecord {
  uint32_t module_id;  // LINKAGE_MODULE_ID
  ModuleHook init;     // see ModuleHook
  ModuleHook deinit;
  uint32_t reserved[3];
  GaugeHeader* gauges[2];  // zero-terminated: the module's one header, then 0
};
PANEL_LAYOUT(sizeof(LinkageRecord) == 32);
PANEL_LAYOUT(offsetof(LinkageRecord, init) == 4);
PANEL_LAYOUT(offsetof(LinkageRecord, reserved) == 12);
PANEL_LAYOUT(offsetof(LinkageRecord, gauges) == 24);

struct ImportEntry {
  uint32_t id;
  HostServiceTable* table;  // host: written before the first routine
};
PANEL_LAYOUT(sizeof(ImportEntry) == 8);

// {IMPORT_SERVICE_TABLE_ID, table}, {0, null}. The host writes the address of
// its service table into the first entry. The module never writes that slot
// and keeps no copy of it: every service call reads the slot afresh.
struct ImportTableRecord {
  ImportEntry entries[2];
};
PANEL_LAYOUT(sizeof(ImportTableRecord) == 16);

// ------------------------------------------------------- host service table
//
// The host's services, each at a fixed offset. The module calls them from its
// routines and callbacks only, through ImportTable, and reads no result. Root
// is the gauge's root element; an element service acts on the whole tree
// below it. Names are NUL-terminated 8-bit strings. No module calls a
// reserved slot.

struct HostServiceTable {
  void* reserved1[0x60 / 4];

  // Caller: the query routine. Relied on: nothing.
  void(PANEL_CALL* element_list_query)(ElementRecord* root);
  // Caller: the install routine, first of the element services in a run.
  // Loads each element's bitmap from resources and fills the host fields:
  // the root's image record (width and height 4 bytes in), each string's
  // text buffer. Forbidden: any other element service on root before it.
  void(PANEL_CALL* element_list_install)(ElementRecord* root, ResourceHandle resources);
  // Caller: the initialize routine. Relied on: nothing.
  void(PANEL_CALL* element_list_initialize)(ElementRecord* root);
  // Caller: the update routine, after the gauge's own changes for this
  // update. Refreshes each element's sources and calls its callbacks before
  // it returns. Forbidden: calling it from a callback.
  void(PANEL_CALL* element_list_update)(ElementRecord* root);
  // Caller: the generate routine, with its phase unchanged. Relied on:
  // nothing.
  void(PANEL_CALL* element_list_generate)(ElementRecord* root, uint32_t phase);
  // Caller: the draw routine. The tree is drawn, honouring ImageFlags.
  void(PANEL_CALL* element_list_plot)(ElementRecord* root);
  void* reserved2;
  // Caller: the kill routine. The host gives back what it holds for the
  // tree; text buffers and image records are gone. Forbidden: touching a
  // host field of the tree afterwards, until the next element_list_install.
  void(PANEL_CALL* element_list_kill)(ElementRecord* root);
  // Caller: the install routine, after element_list_install, with the
  // address 4 bytes into the root's image record (its width and height).
  // Relied on: nothing.
  void(PANEL_CALL* mouse_list_install)(MouseRect* list, GaugeHeader* gauge, void* size);
  // Caller: the install routine, after mouse_list_install. From then on a
  // click on a child area sends its key event or calls its callback.
  void(PANEL_CALL* mouse_list_register)(MouseRect* list, GaugeHeader* gauge);
  // Caller: the kill routine. No mouse callback of the list runs after it
  // returns.
  void(PANEL_CALL* mouse_list_unregister)(MouseRect* list, GaugeHeader* gauge);
  void* reserved3;
  // Caller: any routine or callback during a run (a mouse callback, an
  // update addition). The simulator acts on the event; the value goes with
  // it.
  void(PANEL_CALL* trigger_key_event)(KeyEventId event, uint32_t value);
  // Caller: the install routine's addition. Makes the module's storage (a
  // 32-bit word for VARIABLE_TYPE_WORD) the variable of that name, which
  // other gauges bind and write. Forbidden: storage that does not outlive
  // the matching unregister_var_by_name.
  void(PANEL_CALL* register_var_by_name)(void* variable, uint32_t type, const char* name);
  // Caller: the install routine's additions. Binds the record to its token.
  void(PANEL_CALL* initialize_var)(ModuleVariable* variable);
  // Caller: the initialize routine's addition, once partners have installed.
  // Sets the record's pointer to the named variable's storage, or null when
  // no gauge registered the name; the caller tests it before every write.
  void(PANEL_CALL* initialize_var_by_name)(ModuleVariable* variable, const char* name);
  // Caller: any routine or callback, right before it reads a module-level
  // variable. Fills the value field with the variable's current value, also
  // for a record never passed to initialize_var.
  void(PANEL_CALL* lookup_var)(ModuleVariable* variable);
  // Caller: the kill routine's addition, for a name it registered. The name
  // is withdrawn.
  void(PANEL_CALL* unregister_var_by_name)(const char* name);
};
PANEL_LAYOUT(offsetof(HostServiceTable, element_list_query) == 0x60);
PANEL_LAYOUT(offsetof(HostServiceTable, element_list_install) == 0x64);
PANEL_LAYOUT(offsetof(HostServiceTable, element_list_initialize) == 0x68);
PANEL_LAYOUT(offsetof(HostServiceTable, element_list_update) == 0x6c);
PANEL_LAYOUT(offsetof(HostServiceTable, element_list_generate) == 0x70);
PANEL_LAYOUT(offsetof(HostServiceTable, element_list_plot) == 0x74);
PANEL_LAYOUT(offsetof(HostServiceTable, reserved2) == 0x78);
PANEL_LAYOUT(offsetof(HostServiceTable, element_list_kill) == 0x7c);
PANEL_LAYOUT(offsetof(HostServiceTable, mouse_list_install) == 0x80);
PANEL_LAYOUT(offsetof(HostServiceTable, mouse_list_register) == 0x84);
PANEL_LAYOUT(offsetof(HostServiceTable, mouse_list_unregister) == 0x88);
PANEL_LAYOUT(offsetof(HostServiceTable, reserved3) == 0x8c);
PANEL_LAYOUT(offsetof(HostServiceTable, trigger_key_event) == 0x90);
PANEL_LAYOUT(offsetof(HostServiceTable, register_var_by_name) == 0x94);
PANEL_LAYOUT(offsetof(HostServiceTable, initialize_var) == 0x98);
PANEL_LAYOUT(offsetof(HostServiceTable, initialize_var_by_name) == 0x9c);
PANEL_LAYOUT(offsetof(HostServiceTable, lookup_var) == 0xa0);
PANEL_LAYOUT(offsetof(HostServiceTable, unregister_var_by_name) == 0xa4);
PANEL_LAYOUT(sizeof(HostServiceTable) == 0xa8);

#pragma pack(pop)
