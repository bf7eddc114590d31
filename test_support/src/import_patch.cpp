/*
 * Finds the slot in the running exe's import table that holds one named function's address, saves
 * that address and overwrites it until the destructor puts it back.
 */
#include "test_support/import_patch.h"

#include <cstring>

namespace test {

ImportPatch::ImportPatch(const char* module_name, const char* name, const void* replacement) {
  auto* base = reinterpret_cast<BYTE*>(GetModuleHandleA(nullptr));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  for (auto* module = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
       module->Name != 0 && slot_ == nullptr; ++module) {
    if (lstrcmpiA(reinterpret_cast<const char*>(base + module->Name), module_name) != 0) continue;
    // The loader puts addresses over FirstThunk but leaves the names here, so both arrays advance
    // together to pair a name with its slot.
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + module->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + module->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const auto* by_name =
          reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(by_name->Name), name) == 0) {
        slot_ = &slots->u1.Function;
        break;
      }
    }
  }
  if (slot_ == nullptr) return;
  // A second patch of the same function saves the first one's replacement here, so nested patches
  // must end in reverse order.
  original_ = *slot_;
  Write(reinterpret_cast<Address>(replacement));
}

ImportPatch::~ImportPatch() {
  if (slot_ != nullptr) Write(original_);
}

void ImportPatch::Write(Address value) {
  DWORD protection = 0;
  VirtualProtect(slot_, sizeof *slot_, PAGE_READWRITE, &protection);
  *slot_ = value;
  // The call needs somewhere to store the old protection, so the variable is reused.
  VirtualProtect(slot_, sizeof *slot_, protection, &protection);
}

}  // namespace test
