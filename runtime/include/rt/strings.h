#pragma once
// Fixed-size NUL-terminated character buffers.
#include <cstddef>

namespace rt {

// CSTRING(n): n bytes, at most n-1 characters and the terminating NUL.
template <std::size_t N>
struct CString {
  static_assert(N > 0);
  char text[N]{};
  static constexpr std::size_t size() { return N; }
};

// Copies at most size-1 bytes of text[0..length) into buffer and terminates it.
// A size of 0 stores nothing; a null text stores the empty string.
void StoreCString(char* buffer, std::size_t size, const char* text, std::size_t length);

template <std::size_t N>
void StoreCString(CString<N>& target, const char* text, std::size_t length) {
  StoreCString(target.text, N, text, length);
}

}  // namespace rt
