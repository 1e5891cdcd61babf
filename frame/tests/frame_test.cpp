/*
 * Runs the frame's routines through test_header and compares the recording host's log with what is
 * expected. Host services and the gauge's additions write to the same log, the additions with a
 * leading plus, so one list shows both which calls were made and in what order. Tests that call
 * gauge routines construct a RecordingHost first; the last two look only at exported records and
 * the library entry and need none.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "frame.h"
#include "recording_host.h"

extern GaugeHeader test_header;
extern StaticImageElement test_background;
extern MouseRect test_mouse_areas[];
extern "C" LinkageRecord Linkage;
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID);

using Calls = std::vector<std::string>;

namespace {

struct RoutineCase {
  const char* routine;
  // A plain function pointer, so the lambdas below capture nothing and carry their arguments in
  // their bodies.
  void (*call)();
  Calls expected;
};

#ifdef TEST_KILL_ELEMENTS_FIRST
const Calls KILL = {"element_list_kill", "mouse_list_unregister", "+kill_after"};
#else
const Calls KILL = {"mouse_list_unregister", "element_list_kill", "+kill_after"};
#endif

// Copies KILL during start-up, so KILL has to be defined above it in this file.
const RoutineCase ROUTINES[] = {
    {"query", [] { test_header.query(); }, {"element_list_query"}},
    {"install", [] { test_header.install(reinterpret_cast<ResourceHandle>(0x1234)); },
     {"+install_before", "element_list_install", "+install_between", "mouse_list_install",
      "mouse_list_register", "+install_after"}},
    {"initialize", [] { test_header.initialize(); },
     {"element_list_initialize", "+initialize_after"}},
    {"update", [] { test_header.update(); }, {"+update_before", "element_list_update"}},
    {"generate", [] { test_header.generate(7); }, {"element_list_generate"}},
    {"draw", [] { test_header.draw(); }, {"element_list_plot"}},
    {"kill", [] { test_header.kill(); }, KILL},
};

}  // namespace

TEST(Frame, EachRoutineMakesItsHostCallsWithTheAdditionsInPlace) {
  RecordingHost host;
  for (const RoutineCase& c : ROUTINES) {
    // One host serves all the cases, so the log is emptied to leave only the current routine's
    // calls.
    host.clear();
    c.call();
    EXPECT_EQ(host.services(), c.expected) << c.routine;
  }
}

TEST(Frame, RoutinesPassTheRootListHeaderAndHandle) {
  RecordingHost host;
  host.root_bitmap = {0, 64, 32};
  test_header.install(reinterpret_cast<ResourceHandle>(0x1234));
  // Stops before the indexing below if calls are absent. Entries 0, 2 and 5 are the additions'
  // markers, which leaves 1 for the element install, 3 for the mouse install and 4 for the mouse
  // register.
  ASSERT_EQ(host.calls.size(), 6u);
  EXPECT_EQ(host.calls[1].subject, &test_background.head);
  EXPECT_EQ(host.calls[1].a, 0x1234u);
  EXPECT_EQ(host.calls[3].subject, test_mouse_areas);
  // The size handed to the mouse list is the host's record, four bytes in.
  EXPECT_EQ(host.calls[3].a, uint32_t(reinterpret_cast<uintptr_t>(&host.root_bitmap.width)));
  EXPECT_EQ(host.calls[4].subject, test_mouse_areas);
}

TEST(Frame, GeneratePassesAnyPhaseThrough) {
  RecordingHost host;
  // Includes the largest signed and unsigned 32-bit values, so clamping or narrowing on the way to
  // the host would show.
  for (uint32_t phase : {0u, 1u, 5u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
    host.clear();
    test_header.generate(phase);
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].a, phase);
  }
}

TEST(Frame, ServiceTableIsReadAfreshAtEveryCall) {
  RecordingHost first;
  test_header.query();
  {
    RecordingHost second;  // the host moved its table
    test_header.query();
    EXPECT_EQ(second.calls.size(), 1u);
  }
  // The inner host's destructor left current and the slot null, so both must be set again before
  // the next query.
  RecordingHost::current = &first;
  ImportTable.entries[0].table = &first.table;
  test_header.query();
  // The first and third queries landed here; the second went to the inner host.
  EXPECT_EQ(first.calls.size(), 2u);
}

TEST(Frame, ExportedRecordsCarryTheirIds) {
  EXPECT_EQ(Linkage.module_id, 0x13u);
  EXPECT_EQ(Linkage.gauges[0], &test_header);
  EXPECT_EQ(Linkage.gauges[1], nullptr);
  EXPECT_NE(Linkage.init, nullptr);
  EXPECT_EQ(ImportTable.entries[0].id, 0x0Fu);
  EXPECT_EQ(ImportTable.entries[1].id, 0u);
  EXPECT_EQ(test_header.version, 610u);
}

TEST(Frame, LibraryEntrySucceedsForEveryReason) {
  // 99 is none of the defined reasons, so it covers the path for an unknown one.
  for (DWORD reason : {DWORD(DLL_PROCESS_ATTACH), DWORD(DLL_THREAD_ATTACH), DWORD(DLL_THREAD_DETACH),
                       DWORD(DLL_PROCESS_DETACH), DWORD(99)})
    EXPECT_EQ(DllMain(nullptr, reason, nullptr), TRUE) << reason;
}
