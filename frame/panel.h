// The panel ABI between a gauge module and the panel host (gauge header
// version 610): the exported records, the element and mouse records, and the
// host's service table. Every record is little-endian, 32-bit, packed on
// 4-byte boundaries; each size and offset the host relies on is asserted next
// to its declaration. This header needs no Windows header, so the gauge logic
// also builds natively.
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

using VariableToken = uint32_t;
using KeyEventId = uint32_t;
using ImageFlags = uint32_t;
using ResourceHandle = void*;  // the module's instance handle

// Called by the host during element update with the element's own source
// record (already refreshed); returns the display value.
using ValueCallback = double(PANEL_CALL*)(ModuleVariable* source);
// A string's element callback: the host passes a value, the callback writes
// the text buffer of the one element it is bound to.
using StringCallback = double(PANEL_CALL*)(double value);
// Called by the host when a child area naming it is clicked (and while held,
// with the repeat flag). Neither argument is read by any gauge.
using MouseCallback = uint32_t(PANEL_CALL*)(uint32_t arg1, uint32_t arg2);

using QueryRoutine = void(PANEL_CALL*)();
using InstallRoutine = void(PANEL_CALL*)(ResourceHandle resources);
using InitializeRoutine = void(PANEL_CALL*)();
using UpdateRoutine = void(PANEL_CALL*)();
using GenerateRoutine = void(PANEL_CALL*)(uint32_t phase);
using DrawRoutine = void(PANEL_CALL*)();
using KillRoutine = void(PANEL_CALL*)();
using ModuleHook = void (*)();

// ---------------------------------------------------------------- variables

struct ModuleVariable {
  VariableToken token;  // which host variable; 0 = none
  void* pointer;        // host: the variable's storage once bound
  uint32_t type;        // host's type code
  uint8_t value[8];     // host: a 64-bit float, or for the radio tokens an
                        // unsigned 32-bit word in the first four bytes
  uint8_t previous[8];  // host's
};
PANEL_LAYOUT(sizeof(ModuleVariable) == 28);
PANEL_LAYOUT(offsetof(ModuleVariable, pointer) == 4);
PANEL_LAYOUT(offsetof(ModuleVariable, value) == 12);
PANEL_LAYOUT(offsetof(ModuleVariable, previous) == 20);

// ------------------------------------------------------------ element records

enum ElementKind : uint32_t {
  ELEMENT_STATIC_IMAGE = 0,
  ELEMENT_NEEDLE = 1,
  ELEMENT_STRING = 2,
  ELEMENT_ICON = 4,
  ELEMENT_MOVING_IMAGE = 5,
};

constexpr ImageFlags IMAGE_TRANSPARENT = 0x00000001;  // pure black not drawn
constexpr ImageFlags IMAGE_ERASE = 0x00000002;
constexpr ImageFlags IMAGE_BRIGHT = 0x00000004;
constexpr ImageFlags IMAGE_OPTION_14 = 0x00004000;
constexpr ImageFlags IMAGE_HIDDEN = 0x40000000;  // the only bit gauges change

// Failure lists and calibration tables carry a field that no gauge touches
// but the host may use, so gauges keep them in writable data like every
// other record they hand over, never const.
struct FailureRecord {
  uint32_t key;     // host failure number; 0 ends the list
  uint32_t action;  // host action code while that failure is active
  uint32_t reserved;
};
PANEL_LAYOUT(sizeof(FailureRecord) == 12);

// The head shared by every element kind.
struct ElementRecord {
  ElementKind kind;
  int32_t bitmap;  // resource id; -1 for a string
  int32_t x, y;    // position on the background
  int32_t previous_x, previous_y;
  int32_t offset_x, offset_y;  // a needle's pivot inside its bitmap, else 0
  GaugeHeader* gauge;          // the module's one header
  ElementRecord* previous;
  ElementRecord* const* children;  // zero-terminated, or null
  const FailureRecord* failures;   // or null
  ImageFlags flags;                // run time: only the hide bit
  uint32_t extra_flags;
  uint32_t reserved;
};
PANEL_LAYOUT(sizeof(ElementRecord) == 60);
PANEL_LAYOUT(offsetof(ElementRecord, gauge) == 32);
PANEL_LAYOUT(offsetof(ElementRecord, children) == 40);
PANEL_LAYOUT(offsetof(ElementRecord, failures) == 44);
PANEL_LAYOUT(offsetof(ElementRecord, flags) == 48);

struct StaticImageElement {
  ElementRecord head;
  void* image;  // host: its bitmap record; width, height 4 bytes in
  uint32_t unused[4];
};
PANEL_LAYOUT(sizeof(StaticImageElement) == 80);
PANEL_LAYOUT(offsetof(StaticImageElement, image) == 60);

struct IconElement {
  ElementRecord head;  // bitmap = image 0
  ModuleVariable source;
  ValueCallback callback;  // or null
  uint32_t unused1[5];
  int32_t image_count;
  uint32_t unused2[4];
};
PANEL_LAYOUT(sizeof(IconElement) == 132);
PANEL_LAYOUT(offsetof(IconElement, source) == 60);
PANEL_LAYOUT(offsetof(IconElement, callback) == 88);
PANEL_LAYOUT(offsetof(IconElement, image_count) == 112);

struct StringElement {
  ElementRecord head;  // bitmap -1
  ModuleVariable sources[3];  // token 0 where unused
  uint8_t unused1[24];
  ValueCallback source_callbacks[3];  // for the source of the same number
  StringCallback element_callback;
  char* text;  // host: the buffer, character_count + 1 bytes at least
  uint32_t unused2;
  int32_t box_width, box_height;
  uint32_t unused3[2];
  uint32_t text_colour;  // 0x00BBGGRR
  uint32_t background_colour;
  uint32_t highlight_colour;
  uint32_t unused4[7];
  char font_face[32];  // NUL-padded
  int32_t font_weight;
  uint32_t character_set;
  uint32_t text_format;  // DrawText format bits
  int32_t character_count;
  uint32_t unused5[4];
};
PANEL_LAYOUT(sizeof(StringElement) == 312);
PANEL_LAYOUT(offsetof(StringElement, sources) == 60);
PANEL_LAYOUT(offsetof(StringElement, source_callbacks) == 168);
PANEL_LAYOUT(offsetof(StringElement, element_callback) == 180);
PANEL_LAYOUT(offsetof(StringElement, text) == 184);
PANEL_LAYOUT(offsetof(StringElement, box_width) == 192);
PANEL_LAYOUT(offsetof(StringElement, text_colour) == 208);
PANEL_LAYOUT(offsetof(StringElement, background_colour) == 212);
PANEL_LAYOUT(offsetof(StringElement, highlight_colour) == 216);
PANEL_LAYOUT(offsetof(StringElement, font_face) == 248);
PANEL_LAYOUT(offsetof(StringElement, font_weight) == 280);
PANEL_LAYOUT(offsetof(StringElement, character_set) == 284);
PANEL_LAYOUT(offsetof(StringElement, text_format) == 288);
PANEL_LAYOUT(offsetof(StringElement, character_count) == 292);

// A needle's calibration: ascending values, no terminator.
struct NonlinearityEntry {
  int32_t x, y;  // background pixel the needle points at for this value
  double value;
  uint8_t unused[8];  // the host's, see FailureRecord
};
PANEL_LAYOUT(sizeof(NonlinearityEntry) == 24);
PANEL_LAYOUT(offsetof(NonlinearityEntry, value) == 8);

struct NeedleElement {
  ElementRecord head;  // position = pivot on the background, offset = pivot
                       // inside the needle bitmap
  ModuleVariable source;
  ValueCallback callback;
  uint32_t unused1[3];
  int32_t reference_x, reference_y;  // the tip, inside the needle bitmap
  const NonlinearityEntry* calibration;
  uint32_t calibration_size;
  int32_t turn_limit;  // most degrees turned in one update
  uint32_t unused2[25];
};
PANEL_LAYOUT(sizeof(NeedleElement) == 224);
PANEL_LAYOUT(offsetof(NeedleElement, source) == 60);
PANEL_LAYOUT(offsetof(NeedleElement, callback) == 88);
PANEL_LAYOUT(offsetof(NeedleElement, reference_x) == 104);
PANEL_LAYOUT(offsetof(NeedleElement, calibration) == 112);
PANEL_LAYOUT(offsetof(NeedleElement, calibration_size) == 116);
PANEL_LAYOUT(offsetof(NeedleElement, turn_limit) == 120);

struct MovingImageElement {
  ElementRecord head;
  ModuleVariable x_source;
  ValueCallback x_callback;
  double x_minimum, x_maximum;  // both 0.0: the axis does not move
  uint32_t unused1;
  ModuleVariable y_source;
  ValueCallback y_callback;
  double y_minimum, y_maximum;
  uint32_t unused2;
  uint32_t unused3[4];
};
PANEL_LAYOUT(offsetof(MovingImageElement, x_source) == 60);
PANEL_LAYOUT(offsetof(MovingImageElement, x_callback) == 88);
PANEL_LAYOUT(offsetof(MovingImageElement, x_minimum) == 92);
PANEL_LAYOUT(offsetof(MovingImageElement, x_maximum) == 100);
PANEL_LAYOUT(offsetof(MovingImageElement, y_source) == 112);
PANEL_LAYOUT(offsetof(MovingImageElement, y_callback) == 140);
PANEL_LAYOUT(offsetof(MovingImageElement, y_minimum) == 144);
PANEL_LAYOUT(offsetof(MovingImageElement, y_maximum) == 152);
PANEL_LAYOUT(sizeof(MovingImageElement) == 180);

// ----------------------------------------------------------------- mouse areas

enum MouseRecordType : uint32_t {
  MOUSE_END_OF_LIST = 0,
  MOUSE_PARENT = 1,
  MOUSE_CHILD = 2,
  MOUSE_END_OF_PARENT = 3,
};

constexpr uint32_t MOUSE_CLICK = 0x20000000;   // acts on a click
constexpr uint32_t MOUSE_REPEAT = 0x00200000;  // repeats while held
constexpr uint32_t MOUSE_OPTION_22 = 0x00400000;

constexpr int32_t CURSOR_NONE = -1;
constexpr int32_t CURSOR_UP = 1;
constexpr int32_t CURSOR_DOWN = 2;
constexpr int32_t CURSOR_HAND = 5;

struct MouseRect {
  MouseRecordType type;
  int32_t x, y, width, height;  // relative to the enclosing parent's box;
                                // the outer (0,0,0,0) is the whole gauge
  int32_t cursor;
  uint32_t help_id;
  uint32_t mouse_flags;
  KeyEventId key_event;  // a child carries exactly one of these two
  MouseCallback callback;
  uint32_t reserved;
};
PANEL_LAYOUT(sizeof(MouseRect) == 44);
PANEL_LAYOUT(offsetof(MouseRect, key_event) == 32);
PANEL_LAYOUT(offsetof(MouseRect, callback) == 36);

// ------------------------------------------------------------ gauge header

constexpr uint32_t GAUGE_HEADER_VERSION = 610;

struct GaugeHeader {
  uint32_t version;            // 610
  const char* name;
  ElementRecord* const* element_list;  // the root, then 0
  QueryRoutine query;
  InstallRoutine install;
  InitializeRoutine initialize;
  UpdateRoutine update;
  GenerateRoutine generate;
  DrawRoutine draw;
  KillRoutine kill;
  void* reserved;
  uint32_t default_size_mm;
  uint32_t unused[10];
};
PANEL_LAYOUT(sizeof(GaugeHeader) == 88);
PANEL_LAYOUT(offsetof(GaugeHeader, element_list) == 8);
PANEL_LAYOUT(offsetof(GaugeHeader, query) == 12);
PANEL_LAYOUT(offsetof(GaugeHeader, kill) == 36);
PANEL_LAYOUT(offsetof(GaugeHeader, default_size_mm) == 44);

// ---------------------------------------------------------- exported records

constexpr uint32_t LINKAGE_MODULE_ID = 0x13;
constexpr uint32_t IMPORT_SERVICE_TABLE_ID = 0x0F;

struct LinkageRecord {
  uint32_t module_id;  // 0x13
  ModuleHook init;     // both do nothing
  ModuleHook deinit;
  uint32_t unused[3];
  GaugeHeader* gauges[2];  // one header, then 0
};
PANEL_LAYOUT(sizeof(LinkageRecord) == 32);
PANEL_LAYOUT(offsetof(LinkageRecord, gauges) == 24);

struct HostServiceTable;

struct ImportEntry {
  uint32_t id;
  HostServiceTable* table;  // written by the host; the module never writes it
};
struct ImportTableRecord {
  ImportEntry entries[2];  // {0x0F, host table}, {0, null}
};
PANEL_LAYOUT(sizeof(ImportTableRecord) == 16);

// ------------------------------------------------------- host service table

constexpr uint32_t VARIABLE_TYPE_WORD = 0x13;  // the only type code registered

struct HostServiceTable {
  void* unused_before[0x60 / 4];  // no module calls these
  void(PANEL_CALL* element_list_query)(ElementRecord* root);
  void(PANEL_CALL* element_list_install)(ElementRecord* root, ResourceHandle resources);
  void(PANEL_CALL* element_list_initialize)(ElementRecord* root);
  void(PANEL_CALL* element_list_update)(ElementRecord* root);
  void(PANEL_CALL* element_list_generate)(ElementRecord* root, uint32_t phase);
  void(PANEL_CALL* element_list_plot)(ElementRecord* root);
  void* unused_78;
  void(PANEL_CALL* element_list_kill)(ElementRecord* root);
  void(PANEL_CALL* mouse_list_install)(MouseRect* list, GaugeHeader* gauge, void* size);
  void(PANEL_CALL* mouse_list_register)(MouseRect* list, GaugeHeader* gauge);
  void(PANEL_CALL* mouse_list_unregister)(MouseRect* list, GaugeHeader* gauge);
  void* unused_8c;
  void(PANEL_CALL* trigger_key_event)(KeyEventId event, uint32_t value);
  void(PANEL_CALL* register_var_by_name)(void* variable, uint32_t type, const char* name);
  void(PANEL_CALL* initialize_var)(ModuleVariable* variable);
  void(PANEL_CALL* initialize_var_by_name)(ModuleVariable* variable, const char* name);
  void(PANEL_CALL* lookup_var)(ModuleVariable* variable);
  void(PANEL_CALL* unregister_var_by_name)(const char* name);
};
PANEL_LAYOUT(offsetof(HostServiceTable, element_list_query) == 0x60);
PANEL_LAYOUT(offsetof(HostServiceTable, element_list_install) == 0x64);
PANEL_LAYOUT(offsetof(HostServiceTable, element_list_initialize) == 0x68);
PANEL_LAYOUT(offsetof(HostServiceTable, element_list_update) == 0x6c);
PANEL_LAYOUT(offsetof(HostServiceTable, element_list_generate) == 0x70);
PANEL_LAYOUT(offsetof(HostServiceTable, element_list_plot) == 0x74);
PANEL_LAYOUT(offsetof(HostServiceTable, element_list_kill) == 0x7c);
PANEL_LAYOUT(offsetof(HostServiceTable, mouse_list_install) == 0x80);
PANEL_LAYOUT(offsetof(HostServiceTable, mouse_list_register) == 0x84);
PANEL_LAYOUT(offsetof(HostServiceTable, mouse_list_unregister) == 0x88);
PANEL_LAYOUT(offsetof(HostServiceTable, trigger_key_event) == 0x90);
PANEL_LAYOUT(offsetof(HostServiceTable, register_var_by_name) == 0x94);
PANEL_LAYOUT(offsetof(HostServiceTable, initialize_var) == 0x98);
PANEL_LAYOUT(offsetof(HostServiceTable, initialize_var_by_name) == 0x9c);
PANEL_LAYOUT(offsetof(HostServiceTable, lookup_var) == 0xa0);
PANEL_LAYOUT(offsetof(HostServiceTable, unregister_var_by_name) == 0xa4);
PANEL_LAYOUT(sizeof(HostServiceTable) == 0xa8);

#pragma pack(pop)

// Reading a variable's value field: a 64-bit float for most tokens, an
// unsigned 32-bit word in the first four bytes for the radio tokens.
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
inline void set_variable_number(ModuleVariable& v, double d) {
  __builtin_memcpy(v.value, &d, sizeof d);
}
inline void set_variable_word(ModuleVariable& v, uint32_t w) {
  __builtin_memset(v.value, 0, sizeof v.value);
  __builtin_memcpy(v.value, &w, sizeof w);
}
