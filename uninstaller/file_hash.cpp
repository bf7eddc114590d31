/*
 * Hashes a file in 64 KB pieces through the CryptoAPI, so a large file needs no more memory than a
 * small one. HashOfFile opens a path and hands the handle to HashOfOpenFile, which feeds a Sha256
 * object until the file ends and then takes its hex text. A failure at any step comes out as an
 * empty string, which no real digest can equal.
 */
#include "file_hash.h"

#include <windows.h>
#include <wincrypt.h>

#include <string>

#include "win32/unique_handle.h"

namespace uninstall {
namespace {

// The system's SHA-256 (advapi32, a known DLL on every supported Windows).
class Sha256 {
 public:
  // A failure here leaves hash_ at 0, which Add answers with false and Hex with an empty string,
  // so callers need no separate check.
  Sha256() {
    if (!CryptAcquireContextW(&provider_, nullptr, nullptr, PROV_RSA_AES,
                              CRYPT_VERIFYCONTEXT | CRYPT_SILENT)) {
      provider_ = 0;
      return;
    }
    if (!CryptCreateHash(provider_, CALG_SHA_256, 0, 0, &hash_)) hash_ = 0;
  }
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  ~Sha256() {
    // The hash goes before the provider it was made from.
    if (hash_ != 0) CryptDestroyHash(hash_);
    if (provider_ != 0) CryptReleaseContext(provider_, 0);
  }

  // Not const: each call changes the hash the handle stands for.
  // NOLINTNEXTLINE(readability-make-member-function-const)
  bool Add(const BYTE* data, DWORD size) {
    return hash_ != 0 && CryptHashData(hash_, data, size, 0);
  }

  // The digest in hex; empty on failure. The hash is finished by it.
  // NOLINTNEXTLINE(readability-make-member-function-const)
  std::wstring Hex() {
    BYTE digest[32] = {};
    DWORD size = sizeof digest;
    if (hash_ == 0 || !CryptGetHashParam(hash_, HP_HASHVAL, digest, &size, 0) ||
        size != sizeof digest) {
      return {};
    }
    std::wstring hex;
    for (const BYTE byte : digest) {
      // The high half comes first: 0xA7 gives a7.
      hex += L"0123456789abcdef"[byte >> 4];
      hex += L"0123456789abcdef"[byte & 15];
    }
    return hex;
  }

 private:
  HCRYPTPROV provider_ = 0;
  HCRYPTHASH hash_ = 0;
};

}  // namespace

std::wstring HashOfOpenFile(HANDLE file) {
  LARGE_INTEGER start{};
  if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) return {};
  Sha256 sha;
  BYTE buffer[64 * 1024];
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(file, buffer, sizeof buffer, &read, nullptr)) return {};
    // A successful read of no bytes is the end of the file; an empty file gets here at once and
    // still has a digest.
    if (read == 0) break;
    if (!sha.Add(buffer, read)) return {};
  }
  return sha.Hex();
}

std::wstring HashOfFile(const std::wstring& path) {
  const win32::UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                           OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file) return {};
  return HashOfOpenFile(file.get());
}

}  // namespace uninstall
