#include "test_support/event_wait.h"

#include <windows.h>

#include <thread>

#include "rt/rt.h"
#include "win32/unique_handle.h"

namespace test {
namespace {

// Marker codes lie far above any event the tests post; each wait has its own, so a marker
// left over from an earlier wait is skipped.
rt::LONG NextMarker() {
  static rt::LONG next = 0x40000000;
  return ++next;
}

// Posts `marker` to `thread` after `span`, unless cancelled first.
class Deadline {
 public:
  Deadline(rt::LONG marker, rt::LONG thread, std::chrono::milliseconds span)
      : cancel_(CreateEventA(nullptr, TRUE, FALSE, nullptr)), poster_([this, marker, thread, span] {
          if (WaitForSingleObject(cancel_.get(), static_cast<DWORD>(span.count())) ==
              WAIT_TIMEOUT) {
            rt::Post(marker, 0, thread);
          }
        }) {}
  ~Deadline() {
    SetEvent(cancel_.get());
    poster_.join();
  }
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;

 private:
  win32::UniqueKernelHandle cancel_;
  std::thread poster_;
};

// Reads events until `stop` says so for one or the marker arrives; true when stopped by `stop`.
template <typename Stop>
bool ReadEvents(std::chrono::milliseconds span, Stop stop) {
  const rt::LONG marker = NextMarker();
  Deadline deadline(marker, rt::ThreadNumber(), span);
  rt::LoopStart();
  do {
    const rt::LONG event = rt::Event();
    if (event == marker) return false;
    if (event >= 0x40000000) continue;  // an earlier wait's marker
    if (stop(event)) return true;
  } while (rt::EndPass(0) == 0);
  return false;
}

}  // namespace

std::vector<rt::LONG> RunLoopFor(std::chrono::milliseconds span) {
  std::vector<rt::LONG> events;
  ReadEvents(span, [&](rt::LONG event) {
    events.push_back(event);
    return false;
  });
  return events;
}

bool WaitForEvent(rt::LONG event, std::chrono::milliseconds timeout) {
  return ReadEvents(timeout, [event](rt::LONG read) { return read == event; });
}

void DrainEvents() {
  const rt::LONG marker = NextMarker();
  rt::Post(marker);
  rt::LoopStart();
  do {
    if (rt::Event() == marker) return;
  } while (rt::EndPass(0) == 0);
}

}  // namespace test
