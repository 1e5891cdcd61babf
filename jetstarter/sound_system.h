// The one platform call behind the sound system, replaceable so that tests
// can hand the gauge a device of their own; it is DirectSoundCreate unless a
// test says otherwise.
#pragma once

#include <windows.h>
#include <dsound.h>

using SoundDeviceCreate = HRESULT(WINAPI*)(LPCGUID device_id, LPDIRECTSOUND* device,
                                           LPUNKNOWN outer);
extern SoundDeviceCreate sound_device_create;
