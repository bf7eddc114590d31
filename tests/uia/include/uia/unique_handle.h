#pragma once
// Owners for the kernel and GDI handles the automation code opens.
#include <windows.h>

#include <utility>

namespace uia {

// Owns one handle; Close is called with it unless it is the type's "none" value.
template <typename Handle, BOOL(WINAPI* Close)(Handle), Handle kNone>
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(Handle handle) : handle_(handle) {}
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.release()) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    reset(other.release());
    return *this;
  }
  ~UniqueHandle() { reset(); }

  Handle get() const { return handle_; }
  explicit operator bool() const { return handle_ != kNone; }
  Handle release() { return std::exchange(handle_, kNone); }
  void reset(Handle handle = kNone) {
    if (handle_ != kNone) Close(handle_);
    handle_ = handle;
  }

 private:
  Handle handle_ = kNone;
};

using UniqueKernelHandle = UniqueHandle<HANDLE, CloseHandle, nullptr>;

inline BOOL WINAPI DeleteGdiObject(HGDIOBJ object) { return DeleteObject(object); }
using UniqueBitmap = UniqueHandle<HGDIOBJ, DeleteGdiObject, nullptr>;
using UniqueMemoryDc = UniqueHandle<HDC, DeleteDC, nullptr>;

// A device context from GetDC, given back with ReleaseDC.
class WindowDc {
 public:
  explicit WindowDc(HWND hwnd) : hwnd_(hwnd), dc_(GetDC(hwnd)) {}
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;
  ~WindowDc() {
    if (dc_ != nullptr) ReleaseDC(hwnd_, dc_);
  }
  HDC get() const { return dc_; }

 private:
  HWND hwnd_;
  HDC dc_;
};

// Selects an object into a DC for the lifetime of this value.
class SelectedObject {
 public:
  SelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), old_(SelectObject(dc, object)) {}
  SelectedObject(const SelectedObject&) = delete;
  SelectedObject& operator=(const SelectedObject&) = delete;
  ~SelectedObject() {
    if (old_ != nullptr) SelectObject(dc_, old_);
  }

 private:
  HDC dc_;
  HGDIOBJ old_;
};

}  // namespace uia
