/* Forced into every file of the MSVC-dialect check (cmake/msvc-dialect.cmake), where
   MinGW-w64's headers stand in for the Windows SDK's. They were written for GCC, and for any
   other compiler they turn GNU attributes off and put MSVC's after a declarator, where MSVC's
   own headers never put them: here they get GCC's, which Clang reads in either dialect. */
#pragma once
#include <_mingw.h>
#include <corecrt.h>

/* LLVM's C++ library needs GNU attributes (using_if_exists; the vector types of the
   intrinsics' headers). */
#undef __attribute__

#undef __MINGW_ATTRIB_NORETURN
#define __MINGW_ATTRIB_NORETURN __attribute__((__noreturn__))
#undef __MINGW_ATTRIB_DEPRECATED
#define __MINGW_ATTRIB_DEPRECATED __attribute__((__deprecated__))
#undef __MINGW_ATTRIB_DEPRECATED_MSG
#define __MINGW_ATTRIB_DEPRECATED_MSG(x) __attribute__((__deprecated__(x)))
#undef __MINGW_NOTHROW
#define __MINGW_NOTHROW __attribute__((__nothrow__))
#undef __MINGW_ATTRIB_MALLOC
#define __MINGW_ATTRIB_MALLOC __attribute__((__malloc__))

/* Functions of the universal CRT that LLVM's C++ library calls and MinGW-w64 does not declare. */
#ifdef __cplusplus
extern "C" {
#endif
float __cdecl _strtof_l(const char*, char**, _locale_t);
long double __cdecl _strtold_l(const char*, char**, _locale_t);
#ifdef __cplusplus
}
#endif

/* MinGW-w64's headers name each COM interface's GUID with __CRT_UUID_DECL, which declares
   nothing for a compiler other than GCC, where the SDK's headers give the interface
   __declspec(uuid(...)); __uuidof (IID_PPV_ARGS) would then find no GUID. Here it gets the
   headers' own emulation, as GCC does. */
#ifdef __cplusplus
#undef USE___UUIDOF
#define USE___UUIDOF 0
#undef __CRT_UUID_DECL
#define __CRT_UUID_DECL(type, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8)              \
  extern "C++" {                                                                      \
  template <>                                                                         \
  struct __mingw_uuidof_s<type> {                                                     \
    static constexpr IID __uuid_inst = {l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}}; \
  };                                                                                  \
  template <>                                                                         \
  constexpr const GUID& __mingw_uuidof<type>() {                                      \
    return __mingw_uuidof_s<type>::__uuid_inst;                                       \
  }                                                                                   \
  template <>                                                                         \
  constexpr const GUID& __mingw_uuidof<type*>() {                                     \
    return __mingw_uuidof_s<type>::__uuid_inst;                                       \
  }                                                                                   \
  }
#define __uuidof(type) __mingw_uuidof<__typeof(type)>()
#endif
