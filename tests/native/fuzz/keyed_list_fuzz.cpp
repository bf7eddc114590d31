// The keyed list driven by a byte string of operations and checked against a plain model after
// every step. Each operation is one byte: its low three bits choose add, get, get of a key
// never added, delete current, free or a check of the size; the rest is the key (32 keys, so
// keys repeat and lists of one key grow long).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <list>

#include "rt/error.h"
#include "rt/keyed_list.h"

namespace {

struct Entry {
  std::int32_t key;
  std::int32_t serial;  // which add made the entry
};

using List = rt::KeyedList<Entry, &Entry::key>;

// Names the rule that failed, then ends the run as a crash that libFuzzer keeps.
void Fail(const char* rule, int line) {
  std::fprintf(stderr, "broken rule at line %d: %s\n", line, rule);
  std::abort();
}
#define REQUIRE(rule) ((rule) ? void(0) : Fail(#rule, __LINE__))

// The entries in the order they were added; current is an index into it or none.
struct Model {
  std::list<Entry> entries;
  std::list<Entry>::iterator current = entries.end();
};

bool Same(const Entry& a, const Entry& b) { return a.key == b.key && a.serial == b.serial; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  List list;
  Model model;
  std::int32_t serial = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const int operation = data[i] & 7;
    const std::int32_t key = data[i] >> 3;
    switch (operation) {
      case 0:
      case 1: {  // add
        list.buffer = Entry{key, ++serial};
        list.Add();
        REQUIRE(rt::ErrorCode() == rt::kNoError);
        model.current = model.entries.insert(model.entries.end(), Entry{key, serial});
        break;
      }
      case 2:
      case 3: {  // get: the entry of that key added first and still there
        const Entry before = list.buffer;
        list.buffer.key = key;
        list.Get();
        auto found = model.entries.begin();
        while (found != model.entries.end() && found->key != key) ++found;
        if (found == model.entries.end()) {
          REQUIRE(rt::ErrorCode() == rt::kRecordNotFound);
          REQUIRE(list.buffer.serial == before.serial);
        } else {
          REQUIRE(rt::ErrorCode() == rt::kNoError);
          REQUIRE(Same(list.buffer, *found));
          model.current = found;
        }
        break;
      }
      case 4: {  // get of a key never added: nothing changes but the error code
        const Entry before = list.buffer;
        list.buffer.key = 1000 + key;
        list.Get();
        REQUIRE(rt::ErrorCode() == rt::kRecordNotFound);
        REQUIRE(list.buffer.key == 1000 + key && list.buffer.serial == before.serial);
        break;
      }
      case 5: {  // delete current
        list.DeleteCurrent();
        if (model.current == model.entries.end()) {
          REQUIRE(rt::ErrorCode() == rt::kNoCurrentRecord);
        } else {
          REQUIRE(rt::ErrorCode() == rt::kNoError);
          model.entries.erase(model.current);
          model.current = model.entries.end();
        }
        break;
      }
      case 6: {  // free
        list.Free();
        REQUIRE(rt::ErrorCode() == rt::kNoError);
        model.entries.clear();
        model.current = model.entries.end();
        break;
      }
      default: {  // delete twice: the second finds no current entry
        list.DeleteCurrent();
        if (model.current != model.entries.end()) {
          model.entries.erase(model.current);
          model.current = model.entries.end();
        }
        list.DeleteCurrent();
        REQUIRE(rt::ErrorCode() == rt::kNoCurrentRecord);
        break;
      }
    }
    REQUIRE(list.Records() == model.entries.size());
  }
  // Every entry still there is found by its key, the first of its key in adding order.
  for (const Entry& entry : model.entries) {
    list.buffer.key = entry.key;
    list.Get();
    REQUIRE(rt::ErrorCode() == rt::kNoError);
    for (const Entry& earlier : model.entries) {
      if (earlier.key == entry.key) {
        REQUIRE(Same(list.buffer, earlier));
        break;
      }
    }
  }
  return 0;
}
