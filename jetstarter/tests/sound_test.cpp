// The sound objects and the sound system against the fake device: which
// buffer a play uses, looping, stopping, the setters' ranges, lost buffers,
// creation failing at each step, and every reference given back.
#include <gtest/gtest.h>

#include <cstring>

#include "fake_dsound.h"
#include "sound.h"
#include "sound_system.h"

namespace {

struct Wave {
  const uint8_t* format = nullptr;
  const uint8_t* data = nullptr;
  uint32_t length = 0;
};
Wave resource(const char* name) {
  Wave w;
  EXPECT_EQ(wave_resource_load(GetModuleHandleA(nullptr), name, &w.format, &w.data, &w.length), 1);
  return w;
}
fake::Buffer* fake_of(IDirectSoundBuffer* b) { return static_cast<fake::Buffer*>(b); }

class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::reset();
    sound_module = GetModuleHandleA(nullptr);
    sound_device_create = fake::create_device;
    ASSERT_EQ(fake::create_device(nullptr, &device_handle, nullptr), DS_OK);
    device = fake::last_device;
    fake::log.clear();
  }
  void TearDown() override {
    sound_device_create = DirectSoundCreate;
    if (device) device->Release();
    fake::reset();
  }
  // Everything the code under test created has been given back.
  void expect_all_released() {
    EXPECT_EQ(fake::live_buffers, 0);
    EXPECT_EQ(fake::live_3d, 0);
  }
  SoundObject* make(const char* name, int n) {
    SoundObject* o = sound_object_create(device, name, n);
    fake::log.clear();
    return o;
  }

  IDirectSound* device_handle = nullptr;
  fake::Device* device = nullptr;
};

// ------------------------------------------------------------ buffer creation

TEST_F(SoundTest, BufferIsDescribedFromTheResourceFilledAndItsThreeDInterfaceGivenBack) {
  const Wave spool = resource("SPOOL");
  IDirectSoundBuffer* b = sound_buffer_create(device, "SPOOL");
  ASSERT_NE(b, nullptr);
  const DSBUFFERDESC& d = device->last_description;
  EXPECT_EQ(d.dwSize, 20u);
  EXPECT_EQ(d.dwFlags, 0x100F2u);
  EXPECT_EQ(d.dwBufferBytes, spool.length);
  EXPECT_EQ(d.dwReserved, 0u);
  EXPECT_EQ(static_cast<const void*>(d.lpwfxFormat), spool.format);  // in place
  ASSERT_EQ(fake_of(b)->bytes.size(), spool.length);
  EXPECT_EQ(std::memcmp(fake_of(b)->bytes.data(), spool.data, spool.length), 0);
  // Only the buffer's own reference is left: none on a 3D interface.
  EXPECT_EQ(fake::live_3d, 0);
  EXPECT_EQ(fake_of(b)->refs, 1u);
  b->Release();
  expect_all_released();
}

TEST_F(SoundTest, FillCopiesBothPartsOfASplitLock) {
  fake::failures.lock_in_two_parts = true;
  const Wave roar = resource("ROAR");
  IDirectSoundBuffer* b = sound_buffer_create(device, "ROAR");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(std::memcmp(fake_of(b)->bytes.data(), roar.data, roar.length), 0);
  b->Release();
}

TEST_F(SoundTest, FillRefusesWhatItCannotCopy) {
  const Wave click = resource("CLICK");
  IDirectSoundBuffer* b = sound_buffer_create(device, "CLICK");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(sound_buffer_fill(nullptr, click.data, click.length), 0);
  EXPECT_EQ(sound_buffer_fill(b, nullptr, click.length), 0);
  EXPECT_EQ(sound_buffer_fill(b, click.data, 0), 0);
  fake::failures.lock = {fake::counts.lock};
  EXPECT_EQ(sound_buffer_fill(b, click.data, click.length), 0);
  EXPECT_EQ(sound_buffer_fill(b, click.data, click.length), 1);
  b->Release();
}

TEST_F(SoundTest, BufferCreationFailsCleanlyAtEachStep) {
  struct Case {
    const char* why;
    const char* name;
    int fail;  // 0 none, 1 CreateSoundBuffer, 2 Lock, 3 QueryInterface
  } cases[] = {
      {"no such resource", "NOSUCH", 0},
      {"resource is no wave: nothing to fill", "NOTWAVE", 0},
      {"device refuses the buffer", "CLICK", 1},
      {"lock refused: fill fails", "CLICK", 2},
      {"no 3D interface", "CLICK", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    fake::reset();
    fake::Device* d = new fake::Device;
    if (c.fail == 1) fake::failures.create_buffer = {0};
    if (c.fail == 2) fake::failures.lock = {0};
    if (c.fail == 3) fake::failures.query_3d = {0};
    EXPECT_EQ(sound_buffer_create(d, c.name), nullptr);
    expect_all_released();
    d->Release();
  }
}

// ----------------------------------------------------------- object creation

TEST_F(SoundTest, ObjectHoldsOneBufferPerSlotDuplicatedFromTheFirst) {
  const Wave down = resource("DOWN");
  SoundObject* o = sound_object_create(device, "DOWN", 3);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->buffer_count, 3);
  EXPECT_EQ(o->current, 0);
  EXPECT_EQ(o->data, down.data);
  EXPECT_EQ(o->length, down.length);
  EXPECT_EQ(fake::counts.create_buffer, 1);
  EXPECT_EQ(fake::counts.duplicate, 2);
  for (int i = 0; i < 3; ++i) ASSERT_NE(o->buffers[i], nullptr);
  sound_object_destroy(o);
  expect_all_released();
}

TEST_F(SoundTest, BufferCountBelowOneIsOne) {
  for (int n : {0, -1, INT32_MIN}) {
    SoundObject* o = make("CLICK", n);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->buffer_count, 1) << n;
    sound_object_destroy(o);
  }
  expect_all_released();
}

TEST_F(SoundTest, ObjectCreationFailingInEachSlot) {
  struct Case {
    const char* why;
    std::set<int> create_failures, duplicate_failures;
    bool object_made;
    bool slot0_empty;
  } cases[] = {
      {"slot 0 refused: a silent object, later slots made afresh", {0}, {}, true, true},
      {"slot 1 duplicate refused: made afresh", {}, {0}, true, false},
      {"slot 1 neither duplicated nor made: no object", {1}, {0}, false, false},
      {"slot 2 neither duplicated nor made: no object", {1}, {1}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    fake::reset();
    fake::Device* d = new fake::Device;
    fake::failures.create_buffer = c.create_failures;
    fake::failures.duplicate = c.duplicate_failures;
    SoundObject* o = sound_object_create(d, "CLICK", 3);
    EXPECT_EQ(o != nullptr, c.object_made);
    if (o) {
      EXPECT_EQ(o->buffers[0] == nullptr, c.slot0_empty);
      EXPECT_NE(o->buffers[1], nullptr);
      EXPECT_NE(o->buffers[2], nullptr);
      sound_object_destroy(o);
    }
    expect_all_released();
    d->Release();
  }
  fake::reset();
  fake::Device* d = new fake::Device;
  EXPECT_EQ(sound_object_create(d, "NOSUCH", 1), nullptr);
  EXPECT_EQ(fake::counts.create_buffer, 0);
  d->Release();
}

TEST_F(SoundTest, DestroyReleasesEverySlotAndToleratesNull) {
  sound_object_destroy(nullptr);
  SoundObject* o = make("SPOOL", 2);
  sound_object_destroy(o);
  EXPECT_EQ(fake::log, (std::vector<std::string>{"b0.Release", "b1.Release"}));
  expect_all_released();
}

// -------------------------------------------------------------- the pick rule

TEST_F(SoundTest, OneBufferSoundIsNeverCutOffOrDoubled) {
  SoundTableEntry e = {"CLICK", make("CLICK", 1)};
  fake::Buffer* b = fake_of(e.object->buffers[0]);
  EXPECT_EQ(sound_play(&e, 0), 1);
  b->position = 200;  // it is playing, part way through
  EXPECT_EQ(sound_play(&e, 0), 0);
  EXPECT_EQ(b->plays, 1);
  EXPECT_EQ(b->position, 200u);
  EXPECT_TRUE(b->playing);
  b->finish();
  EXPECT_EQ(sound_play(&e, 0), 1);
  EXPECT_EQ(b->plays, 2);
  EXPECT_EQ(e.object->current, 0);
  sound_object_destroy(e.object);
}

TEST_F(SoundTest, FourQuickPlaysOfThreeBuffersCutOffTheFirst) {
  SoundTableEntry e = {"CLICK", make("CLICK", 3)};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(sound_play(&e, 0), 1);
  std::vector<std::string> plays_and_stops;
  for (auto& line : fake::log)
    if (line.find(".Play") != std::string::npos || line.find(".Stop") != std::string::npos ||
        line.find(".SetCurrentPosition") != std::string::npos)
      plays_and_stops.push_back(line);
  EXPECT_EQ(plays_and_stops,
            (std::vector<std::string>{"b0.Play 0", "b1.Play 0", "b2.Play 0", "b0.Stop",
                                      "b0.SetCurrentPosition 0", "b0.Play 0"}));
  EXPECT_EQ(e.object->current, 0);
  sound_object_destroy(e.object);
}

TEST_F(SoundTest, StatusThatCannotBeReadCountsAsIdleOrAsBefore) {
  // The first read fails: the buffer is taken as idle and played.
  SoundTableEntry one = {"CLICK", make("CLICK", 1)};
  sound_play(&one, 0);
  fake::failures.get_status = {fake::counts.get_status};
  EXPECT_EQ(sound_play(&one, 0), 1);
  // With two buffers the second read fails: the first read (playing)
  // stands, so the next buffer plays without being stopped.
  SoundTableEntry two = {"CLICK", make("CLICK", 2)};
  sound_play(&two, 0);
  fake::log.clear();
  fake::failures.get_status = {fake::counts.get_status + 1};
  EXPECT_EQ(sound_play(&two, 0), 1);
  EXPECT_EQ(fake::log, (std::vector<std::string>{"b2.Play 0"}));
  EXPECT_EQ(two.object->current, 1);
  sound_object_destroy(one.object);
  sound_object_destroy(two.object);
}

TEST_F(SoundTest, LostBufferIsRestoredAndRefilledBeforeItPlays) {
  const Wave click = resource("CLICK");
  SoundTableEntry e = {"CLICK", make("CLICK", 1)};
  fake::Buffer* b = fake_of(e.object->buffers[0]);
  b->lose();
  fake::failures.restore = {0};
  EXPECT_EQ(sound_play(&e, 0), 0);  // restore refused: still lost, not played
  EXPECT_TRUE(b->lost);
  EXPECT_EQ(b->plays, 0);
  fake::failures.lock = {fake::counts.lock};
  EXPECT_EQ(sound_play(&e, 0), 0);  // restored, but the refill failed
  EXPECT_EQ(b->plays, 0);
  b->lose();
  fake::log.clear();
  EXPECT_EQ(sound_play(&e, 0), 1);  // tried again at the next pick
  EXPECT_EQ(fake::log, (std::vector<std::string>{"b0.Restore", "b0.Lock", "b0.Unlock",
                                                 "b0.Play 0"}));
  EXPECT_EQ(std::memcmp(b->bytes.data(), click.data, click.length), 0);
  sound_object_destroy(e.object);
}

TEST_F(SoundTest, ReloadRestoresAndRefillsByName) {
  const Wave down = resource("DOWN");
  IDirectSoundBuffer* b = sound_buffer_create(device, "DOWN");
  fake_of(b)->lose();
  fake::failures.restore = {fake::counts.restore};
  EXPECT_EQ(sound_buffer_reload(b, "DOWN"), 0);
  EXPECT_EQ(sound_buffer_reload(b, "NOSUCH"), 0);
  EXPECT_EQ(sound_buffer_reload(b, "DOWN"), 1);
  EXPECT_EQ(std::memcmp(fake_of(b)->bytes.data(), down.data, down.length), 0);
  b->Release();
}

// ----------------------------------------------------- play, stop and setters

TEST_F(SoundTest, OnlyASingleBufferSoundLoops) {
  SoundTableEntry one = {"ROAR", make("ROAR", 1)};
  SoundTableEntry two = {"ROAR", make("ROAR", 2)};
  EXPECT_EQ(sound_play(&two, SOUND_LOOPING), 0);
  EXPECT_TRUE(fake::log.empty());  // refused before any buffer is touched
  EXPECT_EQ(sound_play(&one, SOUND_LOOPING), 1);
  EXPECT_EQ(fake::log.back(), "b0.Play 1");
  EXPECT_TRUE(fake_of(one.object->buffers[0])->looping);
  sound_object_destroy(one.object);
  sound_object_destroy(two.object);
}

TEST_F(SoundTest, PlayThatFailsReportsZero) {
  SoundTableEntry e = {"CLICK", make("CLICK", 1)};
  fake::failures.play = {0};
  EXPECT_EQ(sound_play(&e, 0), 0);
  EXPECT_EQ(sound_play(&e, 0), 1);
  sound_object_destroy(e.object);
}

TEST_F(SoundTest, StopHaltsAndRewindsEveryBufferSoTheNextPlayStartsAtTheBeginning) {
  SoundTableEntry e = {"ROAR", make("ROAR", 1)};
  sound_play(&e, SOUND_LOOPING);
  fake_of(e.object->buffers[0])->position = 5000;
  EXPECT_EQ(sound_stop(&e), 1);
  EXPECT_FALSE(fake_of(e.object->buffers[0])->playing);
  EXPECT_EQ(fake_of(e.object->buffers[0])->position, 0u);
  EXPECT_EQ(sound_play(&e, 0), 1);
  sound_object_destroy(e.object);

  // An empty slot 0 is skipped.
  fake::failures.create_buffer = {fake::counts.create_buffer};
  SoundTableEntry silent = {"CLICK", make("CLICK", 1)};
  ASSERT_NE(silent.object, nullptr);
  EXPECT_EQ(silent.object->buffers[0], nullptr);
  EXPECT_EQ(sound_stop(&silent), 1);
  EXPECT_EQ(sound_play(&silent, 0), 0);
  sound_object_destroy(silent.object);
}

TEST_F(SoundTest, EveryOperationOnAnEmptyEntryDoesNothing) {
  SoundTableEntry e = {"CLICK", nullptr};
  EXPECT_EQ(sound_play(&e, 0), 0);
  EXPECT_EQ(sound_play(&e, SOUND_LOOPING), 0);
  EXPECT_EQ(sound_stop(&e), 0);
  sound_set_pan(&e, 1);
  sound_set_volume(&e, -1);
  sound_set_frequency(&e, 22050);
  EXPECT_TRUE(fake::log.empty());
}

TEST_F(SoundTest, SettersClampToTheDevicesRanges) {
  SoundTableEntry e = {"SPOOL", make("SPOOL", 1)};
  fake::Buffer* b = fake_of(e.object->buffers[0]);
  struct PanCase { int32_t in, out; } pans[] = {
      {20000, 10000}, {10000, 10000}, {-20000, -10000}, {-10000, -10000}, {1234, 1234}};
  for (auto c : pans) {
    sound_set_pan(&e, c.in);
    EXPECT_EQ(b->pan, c.out) << c.in;
  }
  struct VolumeCase { int32_t in, out; } volumes[] = {
      {300, 0}, {0, 0}, {-20000, -10000}, {-2500, -2500}, {INT32_MIN, -10000}};
  for (auto c : volumes) {
    sound_set_volume(&e, c.in);
    EXPECT_EQ(b->volume, c.out) << c.in;
  }
  struct FrequencyCase { uint32_t in, out; } frequencies[] = {
      {50, 100}, {0, 100}, {200000, 100000}, {0xFFFFFFFFu, 100000}, {100, 100}, {22050, 22050}};
  for (auto c : frequencies) {
    sound_set_frequency(&e, c.in);
    EXPECT_EQ(b->frequency, c.out) << c.in;
  }
  // A one-buffer sound that plays is out of a setter's reach.
  sound_play(&e, 0);
  sound_set_volume(&e, -5000);
  EXPECT_EQ(b->volume, -10000);  // still the last value set before the play
  sound_object_destroy(e.object);
}

// --------------------------------------------------------------- sound system

class SoundSystemTest : public SoundTest {
 protected:
  SoundTableEntry click = {"CLICK", nullptr}, spool = {"SPOOL", nullptr},
                  roar = {"ROAR", nullptr}, down = {"DOWN", nullptr};
  SoundTableEntry* const table[5] = {&click, &spool, &roar, &down, nullptr};
  void TearDown() override {
    sound_system_close(table);
    SoundTest::TearDown();
  }
};

TEST_F(SoundSystemTest, OpenLoadsEverySoundWithOneBufferAndCloseReleasesInOrder) {
  sound_module = nullptr;
  sound_system_open(table, GetModuleHandleA(nullptr));
  EXPECT_EQ(sound_module, GetModuleHandleA(nullptr));
  ASSERT_NE(sound_device, nullptr);
  EXPECT_EQ(fake::last_device->cooperative_level_set, DWORD(DSSCL_NORMAL));
  for (SoundTableEntry* e : {&click, &spool, &roar, &down}) {
    ASSERT_NE(e->object, nullptr) << e->name;
    EXPECT_EQ(e->object->buffer_count, 1);
    EXPECT_NE(e->object->buffers[0], nullptr);
  }
  fake::log.clear();
  sound_system_close(table);
  EXPECT_EQ(fake::log, (std::vector<std::string>{"b0.Release", "b1.Release", "b2.Release",
                                                 "b3.Release", "device.Release"}));
  for (SoundTableEntry* e : {&click, &spool, &roar, &down}) EXPECT_EQ(e->object, nullptr);
  EXPECT_EQ(sound_device, nullptr);
  EXPECT_EQ(fake::live_devices, 1);  // the fixture's own device only
  expect_all_released();
  EXPECT_EQ(sound_module, GetModuleHandleA(nullptr));  // kept after close
}

TEST_F(SoundSystemTest, WithoutADeviceTheGaugeIsSilentAndCloseTouchesNothing) {
  struct Case {
    const char* why;
    bool create_fails, level_fails;
  } cases[] = {{"DirectSoundCreate fails", true, false},
               {"the cooperative level is refused", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    fake::failures.create_device = c.create_fails ? std::set<int>{fake::counts.create_device}
                                                  : std::set<int>{};
    fake::failures.cooperative_level =
        c.level_fails ? std::set<int>{fake::counts.cooperative_level} : std::set<int>{};
    sound_module = nullptr;
    sound_system_open(table, GetModuleHandleA(nullptr));
    EXPECT_EQ(sound_module, GetModuleHandleA(nullptr));  // stored before anything failed
    EXPECT_EQ(sound_device, nullptr);
    for (SoundTableEntry* e : {&click, &spool, &roar, &down}) EXPECT_EQ(e->object, nullptr);
    EXPECT_EQ(sound_play(&click, 0), 0);
    EXPECT_EQ(fake::live_devices, 1);  // a refused device was released
    click.object = reinterpret_cast<SoundObject*>(&click);  // must stay untouched
    fake::log.clear();
    sound_system_close(table);
    EXPECT_TRUE(fake::log.empty());
    EXPECT_EQ(click.object, reinterpret_cast<SoundObject*>(&click));
    click.object = nullptr;
  }
}

TEST_F(SoundSystemTest, TheTableIsWalkedToItsNull) {
  SoundTableEntry* const one[] = {&roar, nullptr, &down};
  sound_system_open(one, GetModuleHandleA(nullptr));
  EXPECT_NE(roar.object, nullptr);
  EXPECT_EQ(down.object, nullptr);
  EXPECT_EQ(fake::counts.create_buffer, 1);
  sound_system_close(one);
  EXPECT_EQ(roar.object, nullptr);
}

TEST_F(SoundSystemTest, OneSoundThatFailsToLoadLeavesTheOthersPlaying) {
  fake::failures.create_buffer = {1};  // SPOOL's buffer
  sound_system_open(table, GetModuleHandleA(nullptr));
  ASSERT_NE(spool.object, nullptr);
  EXPECT_EQ(spool.object->buffers[0], nullptr);
  EXPECT_EQ(sound_play(&spool, 0), 0);
  EXPECT_EQ(sound_play(&roar, SOUND_LOOPING), 1);
  EXPECT_EQ(sound_play(&click, 0), 1);
}

}  // namespace
