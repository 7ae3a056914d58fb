// Security descriptors of files and folders in the system's text form
// (SDDL), as ConvertSecurityDescriptorToStringSecurityDescriptorW writes
// them: the owner, the group and the DACL, e.g.
//
//   O:BAG:SYD:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)
//
// Both builds pass descriptors around in this form: Windows converts it to
// and from its own, the emulated machine keeps it as it is. This is the
// reading and writing of the part that files use (no SACL, no object ACEs'
// GUIDs, no conditional ACEs).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace win {

// ACE flags.
inline constexpr uint32_t kObjectInherit = 0x01;     // OI
inline constexpr uint32_t kContainerInherit = 0x02;  // CI
inline constexpr uint32_t kNoPropagate = 0x04;       // NP
inline constexpr uint32_t kInheritOnly = 0x08;       // IO
inline constexpr uint32_t kInherited = 0x10;         // ID

struct AccessEntry {
  bool allow = true;  // "A"; false for "D" (and for any other type, which grants nothing)
  uint32_t flags = 0;
  uint32_t rights = 0;  // the access mask, generic rights as written
  std::u16string sid;   // "S-1-5-32-544"; an alias the table does not know stays as written
};

struct SecurityDescriptor {
  std::u16string owner;  // a SID as above; empty when the text has none
  std::u16string group;
  bool hasDacl = false;  // a "D:" part
  bool nullDacl = false;  // "D:NO_ACCESS_CONTROL": everyone may do anything
  bool protectedDacl = false;  // "P": nothing inherited from the parent
  bool autoInherited = false;  // "AI"
  std::vector<AccessEntry> dacl;
};

// Nothing when the text is not a descriptor of this form.
std::optional<SecurityDescriptor> ParseSecurityDescriptor(std::u16string_view text);

// The text: aliases for the well-known SIDs, a name (FA, FR, GA, ...) for
// a mask that is exactly one of the usual ones, else the mask in hex.
std::u16string FormatSecurityDescriptor(const SecurityDescriptor& descriptor);

// The descriptor that a new file or folder of the parent gets where it is
// given none: the owner given, and the parent's inheritable entries as
// Windows passes them down.
SecurityDescriptor InheritedSecurityDescriptor(const SecurityDescriptor& parent, bool isFolder,
                                               std::u16string_view owner);

// Well-known SIDs.
inline constexpr std::u16string_view kSystemSid = u"S-1-5-18";
inline constexpr std::u16string_view kAdministratorsSid = u"S-1-5-32-544";
inline constexpr std::u16string_view kTrustedInstallerSid =
    u"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
inline constexpr std::u16string_view kCreatorOwnerSid = u"S-1-3-0";

}  // namespace win
