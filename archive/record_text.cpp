/*
 * Text helpers for record fields: trimming spaces at both ends, folding spellings of one maker's
 * name into kWurthElektronik, an exact three-way comparison, and a case-folding match of maker and
 * part number.
 */
#include "archive/record_text.h"

#include "base/find_no_case.h"
#include "platform/base/text.h"
#include "platform/win/char_type.h"

namespace qz {

bool IsRecordSpace(char16_t c) {
  // Below 0x100 the set is fixed: tab through carriage return, space, next-line and no-break
  // space; higher code units go to the platform's test.
  if (c <= 0x00FF) return (c >= 0x0009 && c <= 0x000D) || c == 0x0020 || c == 0x0085 || c == 0x00A0;
  return win::IsSpaceCharacter(c);
}

void TrimText(std::u16string& text) {
  size_t end = text.size();
  while (end > 0 && IsRecordSpace(text[end - 1])) --end;
  size_t begin = 0;
  while (begin < end && IsRecordSpace(text[begin])) ++begin;
  // Text with nothing to trim is left without a copy.
  if (begin == 0 && end == text.size()) return;
  text = text.substr(begin, end - begin);
}

bool NormaliseManufacturer(std::u16string& manufacturer) {
  if (manufacturer.empty()) return false;
  // Every pattern starts with a W, which FindNoCase matches as W or w only:
  // a name without either cannot match, and most makers' names have none.
  if (manufacturer.find_first_of(u"Ww") == std::u16string::npos) return false;
  for (std::u16string_view pattern : {u"Wurth", u"Wuerth", u"W\u00FCrth", u"WE eiSos"}) {
    if (FindNoCase(manufacturer, pattern)) {
      manufacturer = kWurthElektronik;
      return true;
    }
  }
  return false;
}

int CompareTextExact(std::u16string_view a, std::u16string_view b) {
  const int c = a.compare(b);
  // Clamped to -1, 0 or 1 whatever magnitude compare returns.
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

bool SamePartKey(std::u16string_view manufacturerA, std::u16string_view partA, std::u16string_view manufacturerB,
                 std::u16string_view partB) {
  // An empty field never matches, not even another empty one, so records lacking a maker or part
  // number never count as the same part.
  if (manufacturerA.empty() || partA.empty() || manufacturerB.empty() || partB.empty()) return false;
  return win::EqualsNoCaseAscii(manufacturerA, manufacturerB) && win::EqualsNoCaseAscii(partA, partB);
}

}  // namespace qz
