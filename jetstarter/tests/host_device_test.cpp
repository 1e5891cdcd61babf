// The sound objects over the host's recording device, reached as the module
// reaches it, through this program's own DirectSoundCreate import: a sound
// of three buffers duplicated from the first, played round the pool on the
// host's clock, the fourth quick play cutting off the first, and every
// reference given back.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "host_sound.h"
#include "sound.h"
#include "sound_system.h"

namespace {

namespace rec = panelhost::sound;

struct Seen {
  uint64_t update;
  std::string call;
  int buffer;
  std::string name;
  bool operator==(const Seen&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Seen& s) {
  return o << s.update << " " << s.call << " " << s.buffer << " " << s.name;
}

TEST(HostDevice, APoolOfThreeBuffersPlaysRoundAndCutsOffTheOldestWhenAllSound) {
  uint64_t now = 0;
  rec::RecordingDevice device([&] { return rec::Clock{now, double(now)}; });
  HMODULE self = GetModuleHandleA(nullptr);
  ASSERT_TRUE(device.attach(self));
  sound_module = self;
  IDirectSound* ds = nullptr;
  ASSERT_EQ(sound_device_create(nullptr, &ds, nullptr), 0);
  ASSERT_NE(ds, nullptr);

  SoundTableEntry click = {"CLICK", sound_object_create(ds, "CLICK", 3)};
  ASSERT_NE(click.object, nullptr);
  now = 10;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(sound_play(&click, 0), 1);
  now = 11;  // CLICK (438 samples) is over within an update: the slot in
             // turn, the one cut off, is free again
  EXPECT_EQ(sound_play(&click, 0), 1);
  sound_object_destroy(click.object);
  ds->Release();
  EXPECT_EQ(device.references(), 0);
  device.detach(self);

  std::vector<Seen> seen;
  for (const rec::SoundRecord& r : device.log().records)
    if (r.call != rec::SoundCall::WRITE)
      seen.push_back({r.at.update, rec::call_name(r.call), r.buffer,
                      r.buffer >= 0 ? device.log().buffers[r.buffer].name : ""});
  const std::vector<Seen> expected = {
      {0, "open", -1, ""},        {0, "create", 0, "CLICK"},  {0, "duplicate", 1, "CLICK"},
      {0, "duplicate", 2, "CLICK"}, {10, "play", 0, "CLICK"}, {10, "play", 1, "CLICK"},
      {10, "play", 2, "CLICK"},   {10, "stop", 0, "CLICK"},   {10, "rewind", 0, "CLICK"},
      {10, "play", 0, "CLICK"},   {11, "play", 0, "CLICK"},   {11, "release", 0, "CLICK"},
      {11, "release", 1, "CLICK"}, {11, "release", 2, "CLICK"}, {11, "close", -1, ""},
  };
  EXPECT_EQ(seen, expected);
  for (int b = 1; b < 3; ++b) {
    EXPECT_EQ(device.log().buffers[b].duplicate_of, 0);
    EXPECT_EQ(device.log().buffers[b].samples, device.log().buffers[0].samples);
  }
}

}  // namespace
