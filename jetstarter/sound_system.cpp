// The sound device of the gauge, open from install to kill, and the loading
// of the table's sounds into it.
#include "sound_system.h"

#include "sound.h"

IDirectSound* sound_device = nullptr;
SoundDeviceCreate sound_device_create = DirectSoundCreate;

void sound_system_open(SoundTableEntry* const* table, ResourceHandle module) {
  sound_module = module;
  if (FAILED(sound_device_create(nullptr, &sound_device, nullptr))) {
    sound_device = nullptr;
    return;
  }
  if (FAILED(sound_device->SetCooperativeLevel(GetActiveWindow(), DSSCL_NORMAL))) {
    sound_device->Release();
    sound_device = nullptr;
    return;
  }
  for (SoundTableEntry* const* entry = table; *entry; ++entry)
    (*entry)->object = sound_object_create(sound_device, (*entry)->name, 1);
}

void sound_system_close(SoundTableEntry* const* table) {
  if (!sound_device) return;
  for (SoundTableEntry* const* entry = table; *entry; ++entry) {
    sound_object_destroy((*entry)->object);
    (*entry)->object = nullptr;
  }
  sound_device->Release();
  sound_device = nullptr;
}
