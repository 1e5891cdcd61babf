// Wave files stored as RCDATA resources of the module. The resource stays
// locked for as long as the module is loaded, so the results may be kept.
#include <windows.h>

#include "sound.h"
#include "wave.h"

int wave_resource_load(ResourceHandle module, const char* name, const uint8_t** format,
                       const uint8_t** data, uint32_t* length) {
  HMODULE instance = static_cast<HMODULE>(module);
  HRSRC resource = FindResourceA(instance, name, MAKEINTRESOURCEA(10));  // RT_RCDATA
  if (!resource) return 0;
  const DWORD size = SizeofResource(instance, resource);
  HGLOBAL loaded = LoadResource(instance, resource);
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  // The walk is bounded by the resource's own size, so a damaged or
  // replaced resource is never read past its end; a null pointer or a size
  // of 0 leaves the results empty.
  wave_parse(static_cast<const uint8_t*>(bytes), bytes ? uint32_t(size) : 0, format, data, length);
  return 1;
}
