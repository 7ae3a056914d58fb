/*
 * Reads the host's local and UTC clocks through Windows and copies each field, in the same order,
 * into the layer's own SYSTEMTIME.
 */
#include "platform/host/local_time.h"
#include "platform/base/windows_api.h"

namespace win {
namespace {

SYSTEMTIME FromSystem(const ::SYSTEMTIME& t) {
  return SYSTEMTIME{t.wYear, t.wMonth, t.wDayOfWeek, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds};
}

}  // namespace

SYSTEMTIME GetLocalTime() {
  ::SYSTEMTIME now;
  ::GetLocalTime(&now);
  return FromSystem(now);
}

SYSTEMTIME GetSystemTime() {
  ::SYSTEMTIME now;
  ::GetSystemTime(&now);
  return FromSystem(now);
}

}  // namespace win
