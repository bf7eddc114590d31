// Path test, string store and copy.
#include <windows.h>

#include <algorithm>
#include <cstring>

#include "rt/files.h"
#include "rt/records.h"
#include "rt/strings.h"

namespace rt {

LONG PathExists(const char* path) {
  if (path == nullptr) return 0;
  return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES ? 1 : 0;
}

void StoreCString(char* buffer, std::size_t size, const char* text, std::size_t length) {
  if (buffer == nullptr || size == 0) return;
  // One byte is kept for the NUL: size 4 with length 10 stores 3 characters and puts the NUL at
  // index 3.
  const std::size_t stored = text == nullptr ? 0 : std::min(length, size - 1);
  // Unlike memcpy, this allows text to lie inside buffer.
  if (stored > 0) std::memmove(buffer, text, stored);
  buffer[stored] = '\0';
}

void Copy(void* target, const void* source, std::size_t length) {
  // memcpy requires valid pointers even for zero bytes.
  if (length == 0) return;
  std::memcpy(target, source, length);
}

}  // namespace rt
