// Storing into CSTRINGs, copying and clearing records, the path test and the error code.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <thread>

#include "rt/error.h"
#include "rt/files.h"
#include "rt/records.h"
#include "rt/strings.h"
#include "win32/unique_handle.h"

namespace {

// size is the room the call is told of, and length is how many characters of text it may take;
// stored is what must be in the buffer afterwards.
struct StoreCase {
  const char* name;
  std::size_t size;
  const char* text;
  std::size_t length;
  std::string stored;
};

// GoogleTest finds this by its name and prints the case's name instead of the struct's bytes.
void PrintTo(const StoreCase& c, std::ostream* out) { *out << c.name; }

class StoreCString : public testing::TestWithParam<StoreCase> {};

TEST_P(StoreCString, TruncatesAndTerminates) {
  const StoreCase& c = GetParam();
  // A case's size can be at most 15, because buffer[c.size] is read below. With size 14, 13
  // characters and the NUL fill indexes 0 to 13, and index 14 must still be 'X'.
  char buffer[16];
  std::memset(buffer, 'X', sizeof buffer);
  rt::StoreCString(buffer, c.size, c.text, c.length);
  // With no room even for a NUL the buffer stays unterminated, so it must not be read as a string.
  if (c.size == 0) {
    EXPECT_EQ(buffer[0], 'X') << "size 0 stores nothing";
    return;
  }
  EXPECT_EQ(std::string(buffer), c.stored);
  EXPECT_EQ(buffer[c.size], 'X') << "nothing written past the buffer";
}

INSTANTIATE_TEST_SUITE_P(
    Table, StoreCString,
    testing::Values(StoreCase{"Fits", 15, "c:\\mydownloads", 14, "c:\\mydownloads"},
                    StoreCase{"CutToTheBuffer", 14, "c:\\mydownloads", 14, "c:\\mydownload"},
                    StoreCase{"RoomForTheNulOnly", 1, "abc", 3, ""},
                    StoreCase{"SizeZero", 0, "abc", 3, ""},
                    StoreCase{"LengthShorterThanTheText", 8, "abcdef", 3, "abc"},
                    StoreCase{"NullText", 8, nullptr, 5, ""}, StoreCase{"EmptyText", 8, "", 0, ""}),
    [](const testing::TestParamInfo<StoreCase>& param) { return std::string(param.param.name); });

TEST(StoreCString, IntoACStringOfItsOwnSize) {
  rt::CString<260> target;
  rt::StoreCString(target, "c:\\mydownloads", 14);
  EXPECT_STREQ(target.text, "c:\\mydownloads");
  static_assert(rt::CString<260>::size() == 260);
}

TEST(Records, ClearAndCopy) {
  struct Record {
    rt::LONG a;
    char b[6];
    rt::LONG c;
  } record{1, "hello", 3}, copy{};
  rt::Copy(&copy, &record, sizeof record);
  EXPECT_EQ(copy.c, 3);
  EXPECT_STREQ(copy.b, "hello");
  rt::Clear(record);
  EXPECT_EQ(record.a, 0);
  EXPECT_EQ(record.b[0], 0);
  EXPECT_EQ(record.c, 0);
  rt::Copy(&copy, &record, 0);  // nothing
  // record was cleared just before, so a copy that ignored the length of 0 would have made this 0.
  EXPECT_EQ(copy.a, 1);
}

TEST(PathExists, FilesAndDirectories) {
  char temp[MAX_PATH]{};
  ASSERT_GT(GetTempPathA(sizeof temp, temp), 0u);
  EXPECT_NE(rt::PathExists(temp), 0);
  const std::string file = std::string(temp) + "rt_tests_path_exists.txt";
  // The temporary closes the file at the end of this statement. Left open with share mode 0, it
  // would make the deletion below fail.
  ASSERT_TRUE(win32::UniqueFile(CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                            FILE_ATTRIBUTE_NORMAL, nullptr)));
  EXPECT_NE(rt::PathExists(file.c_str()), 0);
  DeleteFileA(file.c_str());
  EXPECT_EQ(rt::PathExists(file.c_str()), 0);
  EXPECT_EQ(rt::PathExists("c:\\no such directory here"), 0);
  EXPECT_EQ(rt::PathExists(""), 0);
  EXPECT_EQ(rt::PathExists(nullptr), 0);
}

TEST(ErrorCode, BelongsToTheThread) {
  rt::SetErrorCode(rt::kRecordNotFound);
  rt::LONG other = -1;
  // The new thread has set no code of its own, and join makes its write to other visible here.
  std::thread([&] { other = rt::ErrorCode(); }).join();
  EXPECT_EQ(other, rt::kNoError);
  EXPECT_EQ(rt::ErrorCode(), rt::kRecordNotFound);
  // Later tests may run on this thread and would otherwise find the code still set.
  rt::SetErrorCode(rt::kNoError);
}

// A caller may set or read the code between a failed system call and its GetLastError.
TEST(ErrorCode, LeavesTheSystemsLastErrorAlone) {
  // Covers setting a code, clearing it, and clearing it when it is already clear.
  for (const rt::LONG code : {rt::kRecordNotFound, rt::kNoError, rt::kNoError}) {
    // Set anew for each code, before both the setter and the getter, so a change made by either
    // shows in GetLastError.
    SetLastError(ERROR_FILE_NOT_FOUND);
    rt::SetErrorCode(code);
    EXPECT_EQ(rt::ErrorCode(), code);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND)) << "code " << code;
  }
}

}  // namespace
