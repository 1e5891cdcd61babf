// The probe gauge as the tests see it: where it lies and what its element
// indices and key events are.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "host.h"

inline std::string test_module(const std::string& name) {
  return std::string(TEST_MODULE_DIR) + "/" + name + ".gau";
}

// Elements in tree order.
enum ProbeElement {
  BACKGROUND = 0,
  ICON = 1,
  HEX_READOUT = 2,     // source 1 token 0x17 (word), source callback writes "%06x"
  GREEDY_READOUT = 3,  // writes source 1 (0x130) characters; no NUL while 0x131 != 0
  WORD_READOUT = 4,    // element callback, source 1 token 0x10 (word); writes "%4d"
  BAR = 5,
  NEEDLE = 6,
};

constexpr uint32_t CORNER_EVENT = 0x10001;
constexpr uint32_t INNER_GROUP_EVENT = 0x10003;
constexpr uint32_t DOWN_EVENT = 0x20001;
constexpr uint32_t UP_EVENT = 0x20002;

// A host with the probe loaded, installed and initialized.
class ProbeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(host.load(test_module("probe"), &error)) << error;
    host.install();
    host.initialize();
    host.take_trace();
  }
  panelhost::Host host;
};
