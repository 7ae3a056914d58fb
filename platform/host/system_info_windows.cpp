// The processor architecture as the running Windows reports it to a 32-bit
// program: GetSystemInfo gives x86 under WOW64, GetNativeSystemInfo (looked
// up in kernel32.dll, as Windows 2000 lacks it) the machine's own.
#include "platform/host/system_info.h"
#include "platform/base/windows_api.h"

namespace win {
namespace {

using NativeCall = void(WINAPI*)(::SYSTEM_INFO*);

NativeCall NativeSystemInfoCall() {
  ::HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
  if (!kernel) return nullptr;
  return reinterpret_cast<NativeCall>(reinterpret_cast<void*>(::GetProcAddress(kernel, "GetNativeSystemInfo")));
}

void FromSystem(const ::SYSTEM_INFO& system, SYSTEM_INFO* info) {
  info->wProcessorArchitecture = system.wProcessorArchitecture;
  info->dwNumberOfProcessors = system.dwNumberOfProcessors;
}

void NativeSystemInfo(SYSTEM_INFO* info) {
  ::SYSTEM_INFO system{};
  NativeSystemInfoCall()(&system);
  FromSystem(system, info);
}

}  // namespace

void GetSystemInfo(SYSTEM_INFO* info) {
  ::SYSTEM_INFO system{};
  ::GetSystemInfo(&system);
  FromSystem(system, info);
}

GetNativeSystemInfoFunction LookUpGetNativeSystemInfo() {
  return NativeSystemInfoCall() ? &NativeSystemInfo : nullptr;
}

}  // namespace win
