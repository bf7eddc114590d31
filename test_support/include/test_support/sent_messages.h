#pragma once
// Letting messages that other threads send to this one through, for tests and benchmarks
// whose thread owns a window that a wait thread sends to: a thread that takes no messages
// holds such a sender in SendMessageA.
#include <windows.h>

#include <chrono>

namespace test {

// Handles the sent messages waiting for this thread now, as a dispatching thread would.
void ServiceSentMessages();

// Handles sent messages as they come for about span.
void ServiceSentMessagesFor(std::chrono::milliseconds span);

// True when a message sent from another thread waits for this thread to take it.
bool SentMessagePending();

// Waits, taking no message, until one sent from another thread waits for this thread (true)
// or timeout passes (false).
bool AwaitSentMessage(std::chrono::milliseconds timeout);

// Waits for thread to end while handling the messages sent to this thread; false when it has
// not ended within timeout.
bool JoinServicingSentMessages(HANDLE thread, std::chrono::milliseconds timeout);

}  // namespace test
