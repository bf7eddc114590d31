/*
 * Polls the calling thread's queue for messages sent by other threads and handles them, leaving
 * posted messages queued.
 */
#include "test_support/sent_messages.h"

namespace test {

void ServiceSentMessages() {
  MSG msg;
  // The peek itself runs the window procedures for pending sent messages and returns none of them,
  // so msg goes unread.
  PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
}

void ServiceSentMessagesFor(std::chrono::milliseconds span) {
  const auto until = std::chrono::steady_clock::now() + span;
  while (std::chrono::steady_clock::now() < until) {
    ServiceSentMessages();
    Sleep(0);
  }
}

// The high word tells what is queued now; the low word holds only what came since the last check,
// so repeated polls would miss it.
bool SentMessagePending() { return (HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE) != 0; }

bool AwaitSentMessage(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!SentMessagePending() && std::chrono::steady_clock::now() < deadline) Sleep(0);
  return SentMessagePending();
}

bool JoinServicingSentMessages(HANDLE thread, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // A message already pending would not wake the wait below: handle it first.
    ServiceSentMessages();
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // Less than 1 ms left, say 0.6, truncates to 0; a thread that has ended by then still counts
    // as joined.
    if (left.count() <= 0) return WaitForSingleObject(thread, 0) == WAIT_OBJECT_0;
    const DWORD woken = MsgWaitForMultipleObjects(1, &thread, FALSE,
                                                  static_cast<DWORD>(left.count()), QS_SENDMESSAGE);
    if (woken == WAIT_OBJECT_0) return true;
    if (woken != WAIT_OBJECT_0 + 1) return false;  // timed out, or the wait failed
  }
}

}  // namespace test
