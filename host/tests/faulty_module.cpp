// A module that is wrong in exactly one way, chosen at build time, for the
// host's refusal tests. It carries no frame: only the exported records.
#include "panel.h"

#ifndef FAULTY_MODULE_ID
#define FAULTY_MODULE_ID LINKAGE_MODULE_ID
#endif
#ifndef FAULTY_IMPORT_ID
#define FAULTY_IMPORT_ID IMPORT_SERVICE_TABLE_ID
#endif
#ifndef FAULTY_VERSION
#define FAULTY_VERSION GAUGE_HEADER_VERSION
#endif

extern GaugeHeader faulty_header;

StaticImageElement faulty_background = {
    .head = {.kind = ELEMENT_STATIC_IMAGE, .bitmap = 100, .gauge = &faulty_header},
};
ElementRecord* const faulty_element_list[] = {&faulty_background.head, nullptr};

GaugeHeader faulty_header = {
    .version = FAULTY_VERSION,
    .name = "Faulty",
    .element_list = faulty_element_list,
};

extern "C" {

#ifndef FAULTY_WITHOUT_LINKAGE
__declspec(dllexport) LinkageRecord Linkage = {
    .module_id = FAULTY_MODULE_ID,
#ifdef FAULTY_WITHOUT_GAUGE
    .gauges = {nullptr, nullptr},
#else
    .gauges = {&faulty_header, nullptr},
#endif
};
#endif

#ifndef FAULTY_WITHOUT_IMPORT_TABLE
__declspec(dllexport) ImportTableRecord ImportTable = {
    {{FAULTY_IMPORT_ID, nullptr}, {0, nullptr}}};
#endif

// Keeps a module without either export a valid library.
__declspec(dllexport) int faulty_marker = 1;

}  // extern "C"
