// The checked build's operator new and delete (checked/guard_heap.cpp), linked into this
// exe in every MinGW GCC build: sizes no block can have fail as new must, blocks of every size
// and alignment come back whole, and a delete of a pointer new did not return is reported.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

constexpr std::size_t page_size = 4096;

// Keeps the compiler from folding a size or dropping an allocation whose result is unused.
std::size_t opaque(std::size_t n) {
  volatile std::size_t kept = n;
  return kept;
}
void* volatile last_block = nullptr;
void keep(void* p) { last_block = p; }

struct HugeSize {
  std::size_t size;
  std::size_t alignment;
};

// Sizes past anything the address space holds, some of them near enough to SIZE_MAX that
// `size + alignment` wraps round to a small number.
const HugeSize huge_sizes[] = {
    {SIZE_MAX, 16},      {SIZE_MAX - 15, 16},        {SIZE_MAX - 30, 32},
    {SIZE_MAX - 30, 64}, {SIZE_MAX - page_size, 16}, {SIZE_MAX / 2 + 1, 16},
};

TEST(GuardHeap, HugeSizeThrowsBadAlloc) {
  for (const HugeSize& huge : huge_sizes) {
    SCOPED_TRACE(testing::Message() << "size " << huge.size << ", alignment " << huge.alignment);
    EXPECT_THROW(keep(::operator new(opaque(huge.size))), std::bad_alloc);
    EXPECT_THROW(keep(::operator new[](opaque(huge.size))), std::bad_alloc);
    EXPECT_THROW(keep(::operator new (opaque(huge.size), std::align_val_t{huge.alignment})),
                 std::bad_alloc);
    EXPECT_THROW(keep(::operator new[](opaque(huge.size), std::align_val_t{huge.alignment})),
                 std::bad_alloc);
  }
}

TEST(GuardHeap, HugeArrayOfCharThrowsBadAlloc) {
  const std::size_t n = opaque(SIZE_MAX);
  EXPECT_THROW(keep(new char[n]), std::bad_alloc);
}

TEST(GuardHeap, HugeSizeGivesNullFromNothrowNew) {
  for (const HugeSize& huge : huge_sizes) {
    SCOPED_TRACE(testing::Message() << "size " << huge.size << ", alignment " << huge.alignment);
    EXPECT_EQ(::operator new(opaque(huge.size), std::nothrow), nullptr);
    EXPECT_EQ(::operator new[](opaque(huge.size), std::nothrow), nullptr);
    const std::align_val_t alignment{huge.alignment};
    EXPECT_EQ(::operator new(opaque(huge.size), alignment, std::nothrow), nullptr);
    EXPECT_EQ(::operator new[](opaque(huge.size), alignment, std::nothrow), nullptr);
  }
}

// Sizes and alignments at the edges of the page-sized slots and past them.
TEST(GuardHeap, BlocksComeBackWholeAndAligned) {
  const HugeSize cases[] = {
      {1, 16},         {page_size - 16, 16}, {page_size - 15, 16}, {page_size - 64, 64},
      {page_size, 16}, {1, page_size},       {1, 2 * page_size},   {100000, page_size},
  };
  for (const HugeSize& c : cases) {
    SCOPED_TRACE(testing::Message() << "size " << c.size << ", alignment " << c.alignment);
    const std::align_val_t alignment{c.alignment};
    auto* const block = static_cast<unsigned char*>(::operator new(opaque(c.size), alignment));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % c.alignment, 0U);
    std::memset(block, 0x5A, c.size);
    ::operator delete(block, alignment);
  }
}

// A block of 4 GiB or more must keep its whole size: cut to 32 bits, its delete took the block's
// own bytes for overwritten padding.
TEST(GuardHeap, BlockOfFourGibibytesAndMore) {
  if (sizeof(void*) < 8) {
    GTEST_SKIP() << "a 32-bit process has no room for such a block";
  }
  // 4 GiB and a byte: a single byte, cut to 32 bits.
  constexpr unsigned shift = sizeof(void*) < 8 ? 0 : 32;
  const std::size_t size = opaque(std::size_t{1} << shift) + 1;
  auto* const block = static_cast<unsigned char*>(::operator new(size));
  block[0] = 1;
  block[size - 1] = 1;
  ::operator delete(block);
}

using GuardHeapDeathTest = testing::Test;

// The death tests' child ends at the report's trap without the system's crash handling, whose
// debugger would print a backtrace among the test's output (where the checked run takes it for
// a crash of the test itself).
LONG WINAPI end_at_once(EXCEPTION_POINTERS* /*exception*/) { return EXCEPTION_EXECUTE_HANDLER; }

// Deletes of addresses inside blocks: of a page-sized slot's block, of one with a reservation
// of its own, and of the guard page after a slot's block.
TEST_F(GuardHeapDeathTest, DeleteOfAnInteriorPointerIsReported) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Interior {
    std::size_t size;
    std::size_t offset;
  };
  const Interior cases[] = {{3, 2},       {3, 1},         {64, 16}, {100, 50},
                            {100000, 16}, {100000, 8192}, {16, 16}};
  for (const Interior& c : cases) {
    SCOPED_TRACE(testing::Message() << "size " << c.size << ", offset " << c.offset);
    EXPECT_DEATH(
        {
          SetUnhandledExceptionFilter(end_at_once);
          char* const block = new char[opaque(c.size)];
          delete[](block + opaque(c.offset));
        },
        "rt checked heap: delete of a pointer new did not return");
  }
}

TEST_F(GuardHeapDeathTest, DoubleDeleteIsReported) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        SetUnhandledExceptionFilter(end_at_once);
        char* const block = new char[opaque(3)];
        char* volatile again = block;
        delete[] block;
        delete[] again;
      },
      "rt checked heap: delete of a block already deleted");
}

}  // namespace
