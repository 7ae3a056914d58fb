/*
 * Parses SDDL text into a SecurityDescriptor and writes one back, translating two-letter SID
 * aliases and right names through fixed tables. ParseSecurityDescriptor cuts the text into its O:,
 * G:, D: and S: parts and hands the DACL to ParseDacl. ParseDacl splits each parenthesized entry
 * with SplitFields and checks it through ParseEntry, ParseFlags and ParseRights.
 * FormatSecurityDescriptor goes the other way, preferring aliases and whole-mask names and falling
 * back to hex. InheritedSecurityDescriptor derives a new child's descriptor from a parent's
 * inheritable entries, without any text.
 */
#include "platform/base/security_descriptor.h"

#include <cstdlib>

#include "platform/base/text.h"

namespace win {
namespace {

struct Alias {
  std::u16string_view alias;
  std::u16string_view sid;
};

// The aliases of SDDL for SIDs that are the same on every machine.
constexpr Alias kSidAliases[] = {
    {u"AN", u"S-1-5-7"},      {u"AO", u"S-1-5-32-548"}, {u"AU", u"S-1-5-11"},     {u"BA", u"S-1-5-32-544"},
    {u"BG", u"S-1-5-32-546"}, {u"BO", u"S-1-5-32-551"}, {u"BU", u"S-1-5-32-545"}, {u"CG", u"S-1-3-1"},
    {u"CO", u"S-1-3-0"},      {u"IU", u"S-1-5-4"},      {u"LS", u"S-1-5-19"},     {u"NS", u"S-1-5-20"},
    {u"NU", u"S-1-5-2"},      {u"OW", u"S-1-3-4"},      {u"PO", u"S-1-5-32-550"}, {u"PU", u"S-1-5-32-547"},
    {u"RC", u"S-1-5-12"},     {u"SO", u"S-1-5-32-549"}, {u"SU", u"S-1-5-6"},      {u"SY", u"S-1-5-18"},
    {u"WD", u"S-1-1-0"},      {u"AC", u"S-1-15-2-1"},
};

// A two-letter name and the bits it stands for; the flag table reuses this type for ACE flags.
struct Right {
  std::u16string_view name;
  uint32_t mask;
};

// Whole masks first: Windows writes one of these when the mask is exactly it.
constexpr Right kWholeMasks[] = {
    {u"FA", 0x1F01FF},   {u"FR", 0x120089},   {u"FW", 0x120116},   {u"FX", 0x1200A0},   {u"KA", 0xF003F},
    {u"KR", 0x20019},    {u"KW", 0x20006},    {u"GA", 0x10000000}, {u"GR", 0x80000000}, {u"GW", 0x40000000},
    {u"GX", 0x20000000},
};

// Every name ParseRights accepts; names are ORed together, so a name whose bits overlap another's
// adds nothing more to the mask.
constexpr Right kRightNames[] = {
    {u"GA", 0x10000000}, {u"GR", 0x80000000}, {u"GW", 0x40000000}, {u"GX", 0x20000000}, {u"RC", 0x20000},
    {u"SD", 0x10000},    {u"WD", 0x40000},    {u"WO", 0x80000},    {u"RP", 0x10},       {u"WP", 0x20},
    {u"CC", 0x1},        {u"DC", 0x2},        {u"LC", 0x4},        {u"SW", 0x8},        {u"LO", 0x80},
    {u"DT", 0x40},       {u"CR", 0x100},      {u"FA", 0x1F01FF},   {u"FR", 0x120089},   {u"FW", 0x120116},
    {u"FX", 0x1200A0},   {u"KA", 0xF003F},    {u"KR", 0x20019},    {u"KW", 0x20006},    {u"KX", 0x20019},
};

// Listed in bit order, so FormatFlags writes OI before CI, NP, IO and ID.
constexpr Right kFlagNames[] = {
    {u"OI", kObjectInherit}, {u"CI", kContainerInherit}, {u"NP", kNoPropagate},
    {u"IO", kInheritOnly},   {u"ID", kInherited},
};

// An alias the table knows becomes its SID; any other text, including an unknown two-letter alias,
// is kept unchanged.
std::u16string SidOf(std::u16string_view text) {
  for (const Alias& a : kSidAliases)
    if (a.alias == text) return std::u16string(a.sid);
  return std::u16string(text);
}

// The reverse lookup: a SID in the table is written as its alias, any other SID as it stands.
std::u16string AliasOf(std::u16string_view sid) {
  for (const Alias& a : kSidAliases)
    if (a.sid == sid) return std::u16string(a.alias);
  return std::u16string(sid);
}

// Accepts any two capital letters, whether or not the table knows them, or "S-1-" followed by
// digits and dashes that does not end in a dash. "S-1-5-18" passes, while "S-1-5-" and "S-1-"
// fail.
bool IsSidText(std::u16string_view text) {
  if (text.size() == 2) return text[0] >= u'A' && text[0] <= u'Z' && text[1] >= u'A' && text[1] <= u'Z';
  if (!text.starts_with(u"S-1-")) return false;
  for (char16_t c : text.substr(4))
    if (c != u'-' && (c < u'0' || c > u'9')) return false;
  return text.back() != u'-';
}

// A rights field is either a number or a run of two-letter names. A number is read by strtoul with
// base 0, so it may be decimal, octal with a leading 0, or hex with 0x. It must be consumed whole
// and fit 32 bits: "0x1200a9" gives 0x1200A9.
std::optional<uint32_t> ParseRights(std::u16string_view text) {
  if (text.starts_with(u"0x") || text.starts_with(u"0X") || (!text.empty() && text[0] >= u'0' && text[0] <= u'9')) {
    std::string digits = WideToUtf8(text);
    char* end = nullptr;
    unsigned long value = std::strtoul(digits.c_str(), &end, 0);
    if (*end != '\0' || value > 0xFFFFFFFFul) return std::nullopt;
    return uint32_t(value);
  }
  // Names come in pairs of letters, so an odd length is rejected. An empty field gives 0. "RCSD"
  // gives 0x20000 | 0x10000 = 0x30000.
  if (text.size() % 2 != 0) return std::nullopt;
  uint32_t mask = 0;
  for (size_t i = 0; i < text.size(); i += 2) {
    bool known = false;
    for (const Right& r : kRightNames)
      if (r.name == text.substr(i, 2)) {
        mask |= r.mask;
        known = true;
        break;
      }
    if (!known) return std::nullopt;
  }
  return mask;
}

// The same two-letter scan as ParseRights, over the ACE flag names. "OICI" gives 0x01 | 0x02 =
// 0x03, an empty field gives 0, and one unknown pair rejects the whole field.
std::optional<uint32_t> ParseFlags(std::u16string_view text) {
  if (text.size() % 2 != 0) return std::nullopt;
  uint32_t flags = 0;
  for (size_t i = 0; i < text.size(); i += 2) {
    bool known = false;
    for (const Right& f : kFlagNames)
      if (f.name == text.substr(i, 2)) {
        flags |= f.mask;
        known = true;
        break;
      }
    if (!known) return std::nullopt;
  }
  return flags;
}

// Splits on every semicolon and keeps empty fields: "A;;FA;;;SY" yields six fields, with the
// second, fourth and fifth empty. Text without a semicolon yields one field.
std::vector<std::u16string_view> SplitFields(std::u16string_view ace) {
  std::vector<std::u16string_view> fields;
  size_t start = 0;
  for (;;) {
    size_t semicolon = ace.find(u';', start);
    // When no semicolon is left, npos as the length takes the rest of the text.
    fields.push_back(ace.substr(start, semicolon == std::u16string_view::npos ? semicolon : semicolon - start));
    if (semicolon == std::u16string_view::npos) return fields;
    start = semicolon + 1;
  }
}

// "(type;flags;rights;object;inherited object;sid)"
std::optional<AccessEntry> ParseEntry(std::u16string_view ace) {
  // Exactly six fields are required. The two object fields, f[3] and f[4], are not looked at, so
  // any content there passes.
  std::vector<std::u16string_view> f = SplitFields(ace);
  if (f.size() != 6 || !IsSidText(f[5])) return std::nullopt;
  std::optional<uint32_t> flags = ParseFlags(f[1]);
  std::optional<uint32_t> rights = ParseRights(f[2]);
  if (!flags || !rights) return std::nullopt;
  AccessEntry entry;
  // allow is true only for "A"; the other accepted types, "D", "OA" and "OD", leave it false.
  entry.allow = f[0] == u"A";
  if (!entry.allow && f[0] != u"D" && f[0] != u"OA" && f[0] != u"OD") return std::nullopt;
  entry.flags = *flags;
  entry.rights = *rights;
  entry.sid = SidOf(f[5]);
  return entry;
}

// The DACL's text after "D:": its flags, then its entries.
bool ParseDacl(std::u16string_view text, SecurityDescriptor& out) {
  // Set before anything is checked, so a failed parse has already marked hasDacl; the caller then
  // discards the descriptor.
  out.hasDacl = true;
  if (text == u"NO_ACCESS_CONTROL") {
    out.nullDacl = true;
    return true;
  }
  // The DACL flags come before the first "(" and may be any mix of "P", "AI" and "AR" in any
  // order. "AR" is accepted but not kept, and "PAI(" sets both protectedDacl and autoInherited.
  size_t i = 0;
  while (i < text.size() && text[i] != u'(') {
    if (text.substr(i).starts_with(u"AI")) {
      out.autoInherited = true;
      i += 2;
    } else if (text.substr(i).starts_with(u"AR")) {
      i += 2;
    } else if (text[i] == u'P') {
      out.protectedDacl = true;
      ++i;
    } else {
      return false;
    }
  }
  // Only entries follow, each running from "(" to the next ")". Any text between or after them
  // rejects the DACL.
  while (i < text.size()) {
    if (text[i] != u'(') return false;
    size_t close = text.find(u')', i);
    if (close == std::u16string_view::npos) return false;
    std::optional<AccessEntry> entry = ParseEntry(text.substr(i + 1, close - i - 1));
    if (!entry) return false;
    out.dacl.push_back(std::move(*entry));
    i = close + 1;
  }
  return true;
}

// Lower-case hex without leading zeros, built from the lowest digit up: 0 gives "0x0" and 0x1200A9
// gives "0x1200a9".
std::u16string Hex(uint32_t value) {
  static constexpr char16_t kDigits[] = u"0123456789abcdef";
  std::u16string digits;
  do {
    digits.insert(digits.begin(), kDigits[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  return u"0x" + digits;
}

// Only an exact match names the mask. So 0x1200A9, which is FR's 0x120089 plus 0x20, is written in
// hex rather than as a set of names.
std::u16string FormatRights(uint32_t mask) {
  for (const Right& r : kWholeMasks)
    if (r.mask == mask) return std::u16string(r.name);
  return Hex(mask);
}

// Writes the name of each set bit in table order; bits outside the table are dropped.
std::u16string FormatFlags(uint32_t flags) {
  std::u16string text;
  for (const Right& f : kFlagNames)
    if (flags & f.mask) text += f.name;
  return text;
}

}  // namespace

// Parts are read left to right, each a letter and a colon, and each ends where the next "X:"
// starts. A second O: or G: overwrites the first.
std::optional<SecurityDescriptor> ParseSecurityDescriptor(std::u16string_view text) {
  SecurityDescriptor out;
  // The parts "O:", "G:", "D:" (and "S:", which is left out) in this order;
  // each runs to the start of the next.
  size_t i = 0;
  while (i < text.size()) {
    // Text that has no letter and colon at this point, including a single trailing character, is
    // rejected.
    if (i + 1 >= text.size() || text[i + 1] != u':') return std::nullopt;
    const char16_t part = text[i];
    size_t end = i + 2;
    if (part == u'D' || part == u'S') {
      // An ACL runs to the next part's letter outside the parentheses.
      int depth = 0;
      // A letter and colon inside the parentheses, within an entry's fields, does not end the ACL;
      // only S:, O: or G: at depth 0 does.
      while (end < text.size() && !(depth == 0 && end + 1 < text.size() && text[end + 1] == u':' &&
                                    (text[end] == u'S' || text[end] == u'O' || text[end] == u'G'))) {
        depth += text[end] == u'(' ? 1 : text[end] == u')' ? -1 : 0;
        ++end;
      }
    } else {
      while (end < text.size() && !(end + 1 < text.size() && text[end + 1] == u':')) ++end;
    }
    std::u16string_view value = text.substr(i + 2, end - i - 2);
    switch (part) {
      case u'O':
        if (!IsSidText(value)) return std::nullopt;
        out.owner = SidOf(value);
        break;
      case u'G':
        if (!IsSidText(value)) return std::nullopt;
        out.group = SidOf(value);
        break;
      case u'D':
        if (!ParseDacl(value, out)) return std::nullopt;
        break;
      // An S: part is cut off and dropped, so a SACL never reaches the result.
      case u'S':
        break;
      default:
        // Any other part letter, such as "X:", rejects the whole text.
        return std::nullopt;
    }
    i = end;
  }
  return out;
}

// Parts are written in the order O, G, D. An empty owner or group, or a descriptor without a DACL,
// leaves that part out, and no SACL is ever written.
std::u16string FormatSecurityDescriptor(const SecurityDescriptor& d) {
  std::u16string text;
  if (!d.owner.empty()) text += u"O:" + AliasOf(d.owner);
  if (!d.group.empty()) text += u"G:" + AliasOf(d.group);
  if (!d.hasDacl) return text;
  text += u"D:";
  if (d.nullDacl) return text + u"NO_ACCESS_CONTROL";
  if (d.protectedDacl) text += u"P";
  if (d.autoInherited) text += u"AI";
  // Each entry gets "A" or "D" as its type and empty object fields. For example, allow with flags
  // 0x03, rights 0x1F01FF and SID S-1-5-18 gives "(A;OICI;FA;;;SY)".
  for (const AccessEntry& e : d.dacl)
    text += u"(" + std::u16string(e.allow ? u"A" : u"D") + u";" + FormatFlags(e.flags) + u";" +
            FormatRights(e.rights) + u";;;" + AliasOf(e.sid) + u")";
  return text;
}

// The child always has a DACL marked AI. A parent with no DACL, or a null one, passes on a null
// DACL, so the child gets the same unrestricted access.
SecurityDescriptor InheritedSecurityDescriptor(const SecurityDescriptor& parent, bool isFolder,
                                               std::u16string_view owner) {
  SecurityDescriptor child;
  child.owner = owner;
  child.hasDacl = true;
  child.autoInherited = true;
  if (parent.nullDacl || !parent.hasDacl) {
    child.nullDacl = true;
    return child;
  }
  for (const AccessEntry& e : parent.dacl) {
    AccessEntry passed = e;
    // A container-inheriting entry applies to the folder itself, so IO is cleared. With NP it is
    // reduced to ID alone and goes no further: OICI (0x03) becomes 0x13, while CINP (0x06) becomes
    // 0x10.
    if (isFolder && (e.flags & kContainerInherit)) {
      // In effect for the folder, and passed on unless propagation stops here.
      passed.flags = (e.flags & kNoPropagate) ? kInherited
                                               : ((e.flags & ~kInheritOnly) | kInherited);
    } else if (isFolder && (e.flags & kObjectInherit) && !(e.flags & kNoPropagate)) {
      // Only for the files below.
      passed.flags = e.flags | kInheritOnly | kInherited;
    } else if (!isFolder && (e.flags & kObjectInherit)) {
      // A file takes only object-inheriting entries, and takes them with just ID, since it passes
      // nothing on: OICI (0x03) becomes 0x10.
      passed.flags = kInherited;
    } else {
      // Entries that do not inherit to this kind of object are left out, and so is an object-only
      // entry with NP when the child is a folder.
      continue;
    }
    child.dacl.push_back(std::move(passed));
  }
  return child;
}

}  // namespace win
