/*
 * Copies the C runtime's current time from _ftime64 into the caller's __timeb64, field by field; a
 * null pointer gets nothing.
 */
#include "platform/host/system_time.h"

#include <sys/timeb.h>

namespace win {

void _ftime64(__timeb64* timeptr) {
  if (!timeptr) return;
  struct ::__timeb64 now;
  ::_ftime64(&now);
  timeptr->time = now.time;
  timeptr->millitm = now.millitm;
  timeptr->timezone = now.timezone;
  timeptr->dstflag = now.dstflag;
}

}  // namespace win
