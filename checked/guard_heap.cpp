// operator new and delete of the checked build: every block ends where an inaccessible page
// begins, and a deleted block's pages are given back, so that in C++ code
//   - a write or read past the end of a block faults at once (when the block's size is a
//     multiple of the alignment) or is found at delete (the few bytes of padding before the
//     inaccessible page hold a pattern that delete checks),
//   - a use after delete faults at once, since a freed slot is reused only after every other
//     slot of the arena has been used,
//   - a double delete, or a delete of a pointer new never returned (one into a block among
//     them), is reported,
//   - a size no block can have fails as new must: std::bad_alloc, or null from nothrow new.
// Each report ends the process through a trap, which the test run treats as a failure.
// malloc and the system's own heaps are untouched.
#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

constexpr std::size_t page_size = 4096;
constexpr std::size_t default_alignment = __STDCPP_DEFAULT_NEW_ALIGNMENT__;
constexpr unsigned char padding_pattern = 0xAB;

// Blocks of up to a page live in an arena of two-page slots: the data page, then a guard page
// that is never committed. 512 MiB leaves room in a 32-bit process.
constexpr std::size_t slot_size = 2 * page_size;
constexpr std::uint32_t slot_count = 65536;
constexpr std::uint32_t free_slot = 0xFFFFFFFF;
// Each committed page between inaccessible ones is a mapping of its own for the kernel, which
// allows about 65,000 per process: past this many live blocks, new ones come from the heap.
constexpr std::uint32_t max_live_slots = 16384;

// Larger blocks each get a reservation of their own, with a header just before the block.
constexpr std::uint32_t large_magic = 0x6C617267;
// Small blocks beyond the arena's slots come from the process heap, with the same header and
// a checked tail of padding, but no guard page and no delay before reuse.
constexpr std::uint32_t plain_magic = 0x706C6169;
constexpr std::size_t plain_tail = 16;
constexpr std::size_t large_quarantine = 256;

struct LargeHeader {
  std::uint32_t magic;
  std::size_t size;
  void* reservation;
  std::size_t reserved_bytes;
};
constexpr std::size_t header_room = 32;
static_assert(sizeof(LargeHeader) <= header_room);

SRWLOCK heap_lock = SRWLOCK_INIT;
char* arena = nullptr;
bool arena_failed = false;
std::uint32_t next_unused_slot = 0;
std::uint32_t live_slots = 0;
// The size asked for in each slot, free_slot when the slot holds no block, and where in the
// slot's data page the block starts.
std::uint32_t slot_sizes[slot_count];
std::uint16_t slot_offsets[slot_count];
// Freed slots, oldest first: reuse waits as long as it can.
std::uint32_t freed_slots[slot_count];
std::uint32_t freed_head = 0;
std::uint32_t freed_count = 0;
// Freed large reservations, kept inaccessible for a while before they are released.
void* large_freed[large_quarantine];
std::size_t large_freed_next = 0;

class HeapLock {
 public:
  HeapLock() { AcquireSRWLockExclusive(&heap_lock); }
  ~HeapLock() { ReleaseSRWLockExclusive(&heap_lock); }
  HeapLock(const HeapLock&) = delete;
  HeapLock& operator=(const HeapLock&) = delete;
};

[[noreturn]] void report(const char* what, const void* block) {
  char text[160] = "rt checked heap: ";
  std::strncat(text, what, 100);
  std::strcat(text, " (block 0x");
  char* digit = text + std::strlen(text);
  const auto value = reinterpret_cast<std::uintptr_t>(block);
  for (int shift = static_cast<int>(sizeof value * 8) - 4; shift >= 0; shift -= 4) {
    *digit++ = "0123456789abcdef"[(value >> shift) & 0xF];
  }
  std::strcpy(digit, ")\r\n");
  DWORD written = 0;
  const HANDLE error_output = GetStdHandle(STD_ERROR_HANDLE);
  if (error_output != nullptr && error_output != INVALID_HANDLE_VALUE) {
    WriteFile(error_output, text, static_cast<DWORD>(std::strlen(text)), &written, nullptr);
  }
  OutputDebugStringA(text);
  __builtin_trap();
}

std::uintptr_t address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

// Where a block of `size` bytes starts so that it ends as near to `end` as `alignment` allows.
char* place(char* end, std::size_t size, std::size_t alignment) {
  return reinterpret_cast<char*>((address(end) - size) & ~(alignment - 1));
}

void fill_padding(char* block, std::size_t size, char* end) {
  std::memset(block + size, padding_pattern, static_cast<std::size_t>(end - (block + size)));
}

void check_padding(const char* block, std::size_t size, const char* end) {
  for (const char* p = block + size; p < end; ++p) {
    if (static_cast<unsigned char>(*p) != padding_pattern) {
      report("write past the end of a block", block);
    }
  }
}

bool ensure_arena() {
  if (arena == nullptr && !arena_failed) {
    arena = static_cast<char*>(
        VirtualAlloc(nullptr, slot_size * slot_count, MEM_RESERVE, PAGE_NOACCESS));
    arena_failed = arena == nullptr;
    for (std::uint32_t& s : slot_sizes) {
      s = free_slot;
    }
  }
  return arena != nullptr;
}

// A slot for a block of `size` bytes, or slot_count when the arena has none.
std::uint32_t take_slot(std::size_t size) {
  const HeapLock lock;
  if (!ensure_arena()) {
    return slot_count;
  }
  std::uint32_t slot = slot_count;
  if (live_slots >= max_live_slots) {
    return slot;
  }
  if (next_unused_slot < slot_count) {
    slot = next_unused_slot++;
  } else if (freed_count > 0) {
    slot = freed_slots[freed_head];
    freed_head = (freed_head + 1) % slot_count;
    --freed_count;
  }
  if (slot != slot_count) {
    slot_sizes[slot] = static_cast<std::uint32_t>(size);
    ++live_slots;
  }
  return slot;
}

void* allocate_small(std::size_t size, std::size_t alignment) {
  const std::uint32_t slot = take_slot(size);
  if (slot == slot_count) {
    return nullptr;
  }
  char* data = arena + std::size_t{slot} * slot_size;
  if (VirtualAlloc(data, page_size, MEM_COMMIT, PAGE_READWRITE) == nullptr) {
    const HeapLock lock;
    slot_sizes[slot] = free_slot;
    --live_slots;
    freed_slots[(freed_head + freed_count) % slot_count] = slot;
    ++freed_count;
    return nullptr;
  }
  char* const end = data + page_size;
  char* const block = place(end, size, alignment);
  {
    const HeapLock lock;
    slot_offsets[slot] = static_cast<std::uint16_t>(block - data);
  }
  fill_padding(block, size, end);
  return block;
}

void release_small(char* block) {
  const auto offset = static_cast<std::size_t>(block - arena);
  const auto slot = static_cast<std::uint32_t>(offset / slot_size);
  char* const data = arena + std::size_t{slot} * slot_size;
  std::uint32_t size = 0;
  {
    const HeapLock lock;
    size = slot_sizes[slot];
    // A slot without a block was deleted already; any address in a slot but where new put its
    // block (one in the guard page, or inside the block) was never returned by new.
    if (size == free_slot) {
      report("delete of a block already deleted", block);
    }
    if (block != data + slot_offsets[slot]) {
      report("delete of a pointer new did not return", block);
    }
    slot_sizes[slot] = free_slot;
  }
  check_padding(block, size, data + page_size);
  if (!VirtualFree(data, page_size, MEM_DECOMMIT))
    report("could not give back a block's page", block);
  const HeapLock lock;
  --live_slots;
  freed_slots[(freed_head + freed_count) % slot_count] = slot;
  ++freed_count;
}

void* allocate_large(std::size_t size, std::size_t alignment) {
  if (size > SIZE_MAX - alignment - header_room - 2 * page_size) {
    return nullptr;
  }
  const std::size_t data_pages = (size + alignment + header_room + page_size - 1) / page_size;
  const std::size_t reserved = (data_pages + 1) * page_size;
  auto* const base =
      static_cast<char*>(VirtualAlloc(nullptr, reserved, MEM_RESERVE, PAGE_NOACCESS));
  if (base == nullptr) {
    return nullptr;
  }
  if (VirtualAlloc(base, data_pages * page_size, MEM_COMMIT, PAGE_READWRITE) == nullptr) {
    if (!VirtualFree(base, 0, MEM_RELEASE)) report("could not release a reservation", base);
    return nullptr;
  }
  char* const end = base + data_pages * page_size;
  char* const block = place(end, size, alignment);
  const LargeHeader header{large_magic, size, base, reserved};
  std::memcpy(block - header_room, &header, sizeof header);
  fill_padding(block, size, end);
  return block;
}

void* allocate_plain(std::size_t size, std::size_t alignment) {
  if (size > SIZE_MAX - alignment - header_room - plain_tail) {
    return nullptr;
  }
  const std::size_t total = header_room + alignment + size + plain_tail;
  auto* const base = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, total));
  if (base == nullptr) {
    return nullptr;
  }
  char* const block = place(base + header_room + alignment + size, size, alignment);
  const LargeHeader header{plain_magic, size, base, total};
  std::memcpy(block - header_room, &header, sizeof header);
  fill_padding(block, size, block + size + plain_tail);
  return block;
}

void release_large(char* block) {
  LargeHeader header{};
  std::memcpy(&header, block - header_room, sizeof header);
  char* const base = static_cast<char*>(header.reservation);
  if ((header.magic != large_magic && header.magic != plain_magic) || base == nullptr ||
      block <= base || block >= base + header.reserved_bytes) {
    report("delete of a pointer new did not return, or of a block already deleted", block);
  }
  if (header.magic == plain_magic) {
    check_padding(block, header.size, block + header.size + plain_tail);
    std::memset(block - header_room, 0, sizeof header);
    if (!HeapFree(GetProcessHeap(), 0, base)) report("could not free a block", block);
    return;
  }
  char* const end = base + header.reserved_bytes - page_size;
  check_padding(block, header.size, end);
  std::memset(block - header_room, 0, sizeof header);
  if (!VirtualFree(base, static_cast<std::size_t>(end - base), MEM_DECOMMIT)) {
    report("could not give back a block's pages", block);
  }
  void* oldest = nullptr;
  {
    const HeapLock lock;
    oldest = large_freed[large_freed_next];
    large_freed[large_freed_next] = base;
    large_freed_next = (large_freed_next + 1) % large_quarantine;
  }
  if (oldest != nullptr) {
    if (!VirtualFree(oldest, 0, MEM_RELEASE)) report("could not release a reservation", oldest);
  }
}

bool in_arena(const void* p) {
  return arena != nullptr && address(p) >= address(arena) &&
         address(p) < address(arena) + slot_size * slot_count;
}

void* try_allocate(std::size_t size, std::size_t alignment) {
  alignment = std::max(alignment, default_alignment);
  if (size == 0) {
    size = 1;
  }
  void* block = nullptr;
  // Written so that no huge size wraps round to a small one.
  if (alignment <= page_size && size <= page_size - alignment) {
    block = allocate_small(size, alignment);
    if (block == nullptr) {
      block = allocate_plain(size, alignment);
    }
  } else {
    block = allocate_large(size, alignment);
  }
  return block;
}

void* allocate(std::size_t size, std::size_t alignment) {
  for (;;) {
    if (void* block = try_allocate(size, alignment)) {
      return block;
    }
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) {
      throw std::bad_alloc();
    }
    handler();
  }
}

void release(void* p) {
  if (p == nullptr) {
    return;
  }
  if (in_arena(p)) {
    release_small(static_cast<char*>(p));
  } else {
    release_large(static_cast<char*>(p));
  }
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size, default_alignment); }
void* operator new[](std::size_t size) { return allocate(size, default_alignment); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  return allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return try_allocate(size, default_alignment);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return try_allocate(size, default_alignment);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return try_allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return try_allocate(size, static_cast<std::size_t>(alignment));
}

void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }
