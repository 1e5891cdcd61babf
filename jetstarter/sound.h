// The jet starter's sounds: wave resources of the module held ready in
// DirectSound buffers, the table through which the gauge names them, and the
// device that is open from install to kill. Callers see plain pointers only;
// the DirectSound interfaces are declared, not defined, so this header needs
// no Windows header.
#pragma once

#include <cstdint>

#include "panel.h"

struct IDirectSound;
struct IDirectSoundBuffer;

// One loaded sound: its samples (borrowed from the locked resource, never
// freed) and N buffers filled with them, allocated as one block.
struct SoundObject {
  const uint8_t* data;  // refills a lost buffer
  uint32_t length;      // sample bytes
  int32_t buffer_count;  // N, at least 1
  int32_t current;       // the slot the next play tries first
  IDirectSoundBuffer* buffers[];  // N slots; a slot may be null
};

struct SoundTableEntry {
  char name[32];        // the wave resource's name
  SoundObject* object;  // null while not loaded
};

constexpr uint32_t SOUND_LOOPING = 0x1;  // DSBPLAY_LOOPING, passed to Play as is

// Wave resources (RCDATA by name) of MODULE: 1 when the resource exists,
// whether or not it parses; the results are emptied when it cannot be
// loaded. Each result pointer may be null.
int wave_resource_load(ResourceHandle module, const char* name, const uint8_t** format,
                       const uint8_t** data, uint32_t* length);

// What the gauge calls. Each is silent (returns 0, or does nothing) for an
// entry that holds no object.
int sound_play(SoundTableEntry* entry, uint32_t flags);
int sound_stop(SoundTableEntry* entry);
void sound_set_pan(SoundTableEntry* entry, int32_t pan);
void sound_set_volume(SoundTableEntry* entry, int32_t volume);
void sound_set_frequency(SoundTableEntry* entry, uint32_t frequency);

// Objects and buffers; resources are looked up in sound_module.
SoundObject* sound_object_create(IDirectSound* device, const char* name, int32_t buffer_count);
void sound_object_destroy(SoundObject* object);
IDirectSoundBuffer* sound_buffer_create(IDirectSound* device, const char* name);
int sound_buffer_fill(IDirectSoundBuffer* buffer, const uint8_t* data, uint32_t length);
IDirectSoundBuffer* sound_buffer_pick(SoundObject* object);
int sound_buffer_reload(IDirectSoundBuffer* buffer, const char* name);

// The device and the module whose resources the sounds come from. The
// handle is kept from the first open on, also after close.
extern IDirectSound* sound_device;
extern ResourceHandle sound_module;

// TABLE ends with a null pointer. Open stores the module handle, opens the
// default device at the normal cooperative level and loads every entry with
// one buffer; without a device it leaves every entry empty. Close destroys
// the objects in table order, then releases the device.
void sound_system_open(SoundTableEntry* const* table, ResourceHandle module);
void sound_system_close(SoundTableEntry* const* table);
