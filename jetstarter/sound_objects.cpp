// Sound objects over DirectSound: a sound's buffers, which one plays next,
// and the repair of buffers the device lost.
#include <windows.h>
#include <dsound.h>

#include <cstddef>
#include <cstring>

#include "sound.h"

ResourceHandle sound_module = nullptr;

namespace {

// Every buffer is static, 3D-capable and controllable in pan, volume and
// frequency; the position is read the way current hardware reports it.
constexpr DWORD BUFFER_FLAGS = DSBCAPS_STATIC | DSBCAPS_CTRL3D | DSBCAPS_CTRLFREQUENCY |
                               DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME |
                               DSBCAPS_GETCURRENTPOSITION2;
static_assert(BUFFER_FLAGS == 0x100F2);

// {279AFA86-4981-11CE-A521-0020AF0BE560}, stated here so the module needs no
// GUID library.
constexpr GUID SOUND_3D_BUFFER_ID = {
    0x279AFA86, 0x4981, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};

// The device's buffer description in its 20-byte form, without the 3D
// algorithm identifier that later versions appended.
struct BufferDescription {
  DWORD size;
  DWORD flags;
  DWORD buffer_bytes;
  DWORD reserved;
  const void* format;
};
static_assert(sizeof(BufferDescription) == 20);
static_assert(offsetof(DSBUFFERDESC, dwSize) == offsetof(BufferDescription, size));
static_assert(offsetof(DSBUFFERDESC, lpwfxFormat) == offsetof(BufferDescription, format));

// The range every DirectSound version accepts (later ones allow 200000).
constexpr uint32_t FREQUENCY_MIN = 100;
constexpr uint32_t FREQUENCY_MAX = 100000;

DWORD status_of(IDirectSoundBuffer* buffer) {
  DWORD status = 0;
  if (FAILED(buffer->GetStatus(&status))) return 0;  // taken as idle, not lost
  return status;
}

}  // namespace

IDirectSoundBuffer* sound_buffer_create(IDirectSound* device, const char* name) {
  const uint8_t* format = nullptr;
  const uint8_t* data = nullptr;
  uint32_t length = 0;
  if (!wave_resource_load(sound_module, name, &format, &data, &length)) return nullptr;

  BufferDescription description = {.size = sizeof(BufferDescription),
                                   .flags = BUFFER_FLAGS,
                                   .buffer_bytes = length,
                                   .reserved = 0,
                                   .format = format};
  IDirectSoundBuffer* buffer = nullptr;
  if (FAILED(device->CreateSoundBuffer(reinterpret_cast<DSBUFFERDESC*>(&description), &buffer,
                                       nullptr)))
    buffer = nullptr;
  if (buffer && !sound_buffer_fill(buffer, data, length)) {
    buffer->Release();
    buffer = nullptr;
  }
  if (buffer) {
    // The 3D interface only proves that the buffer supports 3D control;
    // nothing uses it, so its reference is given back at once instead of
    // being kept (and leaked) until the next creation.
    IDirectSound3DBuffer* buffer_3d = nullptr;
    if (buffer->QueryInterface(SOUND_3D_BUFFER_ID, reinterpret_cast<void**>(&buffer_3d)) != 0) {
      buffer->Release();
      buffer = nullptr;
    } else if (buffer_3d) {
      buffer_3d->Release();
    }
  }
  return buffer;
}

int sound_buffer_fill(IDirectSoundBuffer* buffer, const uint8_t* data, uint32_t length) {
  if (!buffer || !data || length == 0) return 0;
  void* first = nullptr;
  void* second = nullptr;
  DWORD first_size = 0, second_size = 0;
  if (FAILED(buffer->Lock(0, length, &first, &first_size, &second, &second_size, 0))) return 0;
  std::memcpy(first, data, first_size);
  if (second_size != 0) std::memcpy(second, data + first_size, second_size);
  buffer->Unlock(first, first_size, second, second_size);
  return 1;
}

SoundObject* sound_object_create(IDirectSound* device, const char* name, int32_t buffer_count) {
  const uint8_t* format = nullptr;
  const uint8_t* data = nullptr;
  uint32_t length = 0;
  if (!wave_resource_load(sound_module, name, &format, &data, &length)) return nullptr;
  if (buffer_count < 1) buffer_count = 1;

  const size_t bytes =
      offsetof(SoundObject, buffers) + size_t(buffer_count) * sizeof(IDirectSoundBuffer*);
  auto* object = static_cast<SoundObject*>(LocalAlloc(LPTR, bytes));
  if (!object) return nullptr;
  object->buffer_count = buffer_count;
  object->data = data;
  object->length = length;

  // An empty slot 0 leaves a silent sound, not a failure.
  object->buffers[0] = sound_buffer_create(device, name);
  for (int32_t i = 1; i < buffer_count; ++i) {
    if (FAILED(device->DuplicateSoundBuffer(object->buffers[0], &object->buffers[i])))
      object->buffers[i] = sound_buffer_create(device, name);
    if (!object->buffers[i]) {
      sound_object_destroy(object);
      return nullptr;
    }
  }
  return object;
}

void sound_object_destroy(SoundObject* object) {
  if (!object) return;
  for (int32_t i = 0; i < object->buffer_count; ++i) {
    if (object->buffers[i]) {
      object->buffers[i]->Release();
      object->buffers[i] = nullptr;
    }
  }
  LocalFree(object);
}

IDirectSoundBuffer* sound_buffer_pick(SoundObject* object) {
  if (!object) return nullptr;
  IDirectSoundBuffer* buffer = object->buffers[object->current];
  if (!buffer) return nullptr;
  DWORD status = status_of(buffer);
  if (status & DSBSTATUS_PLAYING) {
    // A sound with one buffer is never cut off or doubled.
    if (object->buffer_count <= 1) return nullptr;
    object->current = object->current + 1 == object->buffer_count ? 0 : object->current + 1;
    buffer = object->buffers[object->current];
    if (!buffer) return nullptr;
    DWORD next_status = 0;
    if (SUCCEEDED(buffer->GetStatus(&next_status))) {
      status = next_status;
      // The pool is exhausted: the buffer next in turn is cut off.
      if (status & DSBSTATUS_PLAYING) {
        buffer->Stop();
        buffer->SetCurrentPosition(0);
      }
    }
  }
  if (status & DSBSTATUS_BUFFERLOST) {
    if (FAILED(buffer->Restore()) || !sound_buffer_fill(buffer, object->data, object->length))
      return nullptr;
  }
  return buffer;
}

int sound_buffer_reload(IDirectSoundBuffer* buffer, const char* name) {
  const uint8_t* data = nullptr;
  uint32_t length = 0;
  if (!wave_resource_load(sound_module, name, nullptr, &data, &length)) return 0;
  if (FAILED(buffer->Restore())) return 0;
  return sound_buffer_fill(buffer, data, length);
}

int sound_play(SoundTableEntry* entry, uint32_t flags) {
  SoundObject* object = entry->object;
  if (!object) return 0;
  // Only a single-buffer sound may loop.
  if ((flags & SOUND_LOOPING) && object->buffer_count != 1) return 0;
  IDirectSoundBuffer* buffer = sound_buffer_pick(object);
  if (!buffer) return 0;
  return SUCCEEDED(buffer->Play(0, 0, flags)) ? 1 : 0;
}

int sound_stop(SoundTableEntry* entry) {
  SoundObject* object = entry->object;
  if (!object) return 0;
  for (int32_t i = 0; i < object->buffer_count; ++i) {
    if (IDirectSoundBuffer* buffer = object->buffers[i]) {
      buffer->Stop();
      buffer->SetCurrentPosition(0);  // the next play starts from the beginning
    }
  }
  return 1;
}

void sound_set_pan(SoundTableEntry* entry, int32_t pan) {
  IDirectSoundBuffer* buffer = sound_buffer_pick(entry->object);
  if (!buffer) return;
  if (pan > DSBPAN_RIGHT) pan = DSBPAN_RIGHT;
  if (pan < DSBPAN_LEFT) pan = DSBPAN_LEFT;
  buffer->SetPan(pan);
}

void sound_set_volume(SoundTableEntry* entry, int32_t volume) {
  IDirectSoundBuffer* buffer = sound_buffer_pick(entry->object);
  if (!buffer) return;
  if (volume > DSBVOLUME_MAX) volume = DSBVOLUME_MAX;
  if (volume < DSBVOLUME_MIN) volume = DSBVOLUME_MIN;
  buffer->SetVolume(volume);
}

void sound_set_frequency(SoundTableEntry* entry, uint32_t frequency) {
  IDirectSoundBuffer* buffer = sound_buffer_pick(entry->object);
  if (!buffer) return;
  if (frequency > FREQUENCY_MAX) frequency = FREQUENCY_MAX;
  if (frequency < FREQUENCY_MIN) frequency = FREQUENCY_MIN;
  buffer->SetFrequency(frequency);
}
