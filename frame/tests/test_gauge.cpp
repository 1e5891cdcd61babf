// A gauge with an addition at every place the frame offers; each addition
// writes a marker into the recording host's log, so a test sees where it ran
// among the host calls.
#include "frame.h"
#include "recording_host.h"

#ifndef TEST_KILL_ELEMENTS_FIRST
#define TEST_KILL_ELEMENTS_FIRST false
#endif

extern GaugeHeader test_header;

StaticImageElement test_background = {
    .head = {.kind = ELEMENT_STATIC_IMAGE, .bitmap = 1, .gauge = &test_header, .flags = 0x1},
};
ElementRecord* const test_elements[] = {&test_background.head, nullptr};

MouseRect test_mouse_areas[] = {mouse_parent(0, 0, 0, 0), MOUSE_END_PARENT, MOUSE_END_LIST};

namespace {
void mark(const char* where) { RecordingHost::current->calls.push_back({where, nullptr, 0, 0, ""}); }
void install_before(ResourceHandle) { mark("+install_before"); }
void install_between(ResourceHandle) { mark("+install_between"); }
void install_after(ResourceHandle) { mark("+install_after"); }
void initialize_after() { mark("+initialize_after"); }
void update_before() { mark("+update_before"); }
void kill_after() { mark("+kill_after"); }
}  // namespace

GaugeHeader test_header = {
    .version = GAUGE_HEADER_VERSION,
    .name = "Frame test",
    .element_list = test_elements,
    GAUGE_ROUTINES,
    .default_size_mm = 10,
};

const GaugeDefinition this_gauge = {
    .header = &test_header,
    .mouse_areas = test_mouse_areas,
    .additions = {.install_before = install_before,
                  .install_between = install_between,
                  .install_after = install_after,
                  .initialize_after = initialize_after,
                  .update_before = update_before,
                  .kill_after = kill_after,
                  .kill_elements_first = TEST_KILL_ELEMENTS_FIRST},
};

GAUGE_LINKAGE(test_header, module_hook, module_hook);
