#include "test_support/event_wait.h"

#include <windows.h>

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

// Posts `marker` to the calling thread after `span`, unless cancelled first. A timer of the
// thread's own, which the event loop dispatches while it waits: no thread of its own, so the
// wait adds no thread and no lock contention to what the tests count.
class Deadline {
 public:
  Deadline(rt::LONG marker, std::chrono::milliseconds span)
      : timer_(SetTimer(nullptr, 0, static_cast<UINT>(span.count()), &Expired)) {
    pending_marker = marker;
  }
  ~Deadline() {
    if (timer_ != 0) KillTimer(nullptr, timer_);
    pending_marker = 0;
  }
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;

 private:
  static void CALLBACK Expired(HWND /*unused*/, UINT /*unused*/, UINT_PTR timer, DWORD /*unused*/) {
    KillTimer(nullptr, timer);
    if (pending_marker != 0) rt::Post(pending_marker);
  }

  static thread_local rt::LONG pending_marker;
  UINT_PTR timer_;
};

thread_local rt::LONG Deadline::pending_marker = 0;

// Reads events until `stop` says so for one or the marker arrives; true when stopped by `stop`.
template <typename Stop>
bool ReadEvents(std::chrono::milliseconds span, Stop stop) {
  const rt::LONG marker = NextMarker();
  const Deadline deadline(marker, span);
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
