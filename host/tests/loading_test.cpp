// Loading: the probe is taken and served; every faulty file is refused with
// one line that names it and its fault.
#include <windows.h>

#include "probe.h"

namespace {

struct Refusal {
  const char* file;
  const char* fault;
};

const Refusal kRefusals[] = {
    {"missing", "no such file"},
    {"not_a_module", "not a loadable 32-bit module"},
    {"no_exports", "no export \"Linkage\""},
    {"no_import_table", "no export \"ImportTable\""},
    {"wrong_module_id", "Linkage module id 0x14, expected 0x13"},
    {"wrong_import_id", "ImportTable entry id 0xe, expected 0xf"},
    {"no_gauge", "Linkage lists no gauge"},
    {"wrong_version", "gauge header version 600, expected 610"},
};

TEST(Loading, RefusesEachFaultyFileWithOneLineNamingFileAndFault) {
  for (const Refusal& r : kRefusals) {
    SCOPED_TRACE(r.file);
    panelhost::Host host;
    std::string path = test_module(r.file);
    std::string error;
    EXPECT_FALSE(host.load(path, &error));
    EXPECT_EQ(error, "gauge-host: " + path + ": " + r.fault);
    EXPECT_FALSE(host.loaded());
    EXPECT_EQ(host.header(), nullptr);
  }
}

TEST(Loading, WritesTheServiceTableIntoTheModulesImportTable) {
  panelhost::Host host;
  std::string error;
  ASSERT_TRUE(host.load(test_module("probe"), &error)) << error;
  auto* imports = reinterpret_cast<ImportTableRecord*>(GetProcAddress(host.module(), "ImportTable"));
  ASSERT_NE(imports, nullptr);
  HostServiceTable* table = imports->entries[0].table;
  ASSERT_NE(table, nullptr);
  // Every slot a module calls is served.
  void* const* slots = reinterpret_cast<void* const*>(table);
  for (size_t offset = 0x60; offset <= 0xa4; offset += 4) {
    if (offset == 0x78 || offset == 0x8c) continue;
    EXPECT_NE(slots[offset / 4], nullptr) << "slot 0x" << std::hex << offset;
  }
  EXPECT_STREQ(host.header()->name, "Host Probe");
}

TEST(Loading, AFailedLoadLeavesNothingLoadedAndAGoodOneWorksAfterIt) {
  panelhost::Host host;
  std::string error;
  ASSERT_TRUE(host.load(test_module("probe"), &error)) << error;
  EXPECT_FALSE(host.load(test_module("wrong_version"), &error));
  EXPECT_FALSE(host.loaded());
  ASSERT_TRUE(host.load(test_module("probe"), &error)) << error;
  host.install();
  EXPECT_EQ(host.texts().size(), 3u);
}

}  // namespace

namespace {

// The loader hands out one copy of a module per process, and that copy
// holds one gauge's state: a second host cannot be served it too.
TEST(Loading, AModuleIsServedToOneGaugeInTheProcessAtATime) {
  panelhost::Host first, second;
  std::string error;
  ASSERT_TRUE(first.load(test_module("probe"), &error)) << error;
  EXPECT_FALSE(second.load(test_module("probe"), &error));
  EXPECT_EQ(error, "gauge-host: " + test_module("probe") +
                       ": already served in this process (a module holds one gauge)");
  EXPECT_FALSE(second.loaded());
  // The refusal left the first gauge served.
  first.install();
  EXPECT_EQ(first.texts().size(), 3u);
  first.unload();
  EXPECT_TRUE(second.load(test_module("probe"), &error)) << error;
}

}  // namespace
