// Security descriptors: their text, how a new folder or file inherits, and
// the emulated machine's record of them (security.log).
#include "platform/base/security_descriptor.h"

#include <gtest/gtest.h>

#include "platform/base/text.h"
#include "platform/host/file_system.h"
#include "platform/host/machine.h"
#include "tests/support/temp_machine.h"

namespace {

using win::FormatSecurityDescriptor;
using win::ParseSecurityDescriptor;

// SCOPED_TRACE and stream messages take narrow text, so wide strings are converted to UTF-8 first.
std::string U8(std::u16string_view text) { return win::WideToUtf8(text); }

TEST(SecurityDescriptorText, ReadsAndWritesWhatWindowsWrites) {
  struct Case {
    std::u16string in, out;  // out empty: as in
  } cases[] = {
      {u"O:BAG:SYD:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)", u""},
      {u"O:S-1-5-21-1-2-3-1001D:(A;OICIID;0x1301bf;;;AU)(D;;FW;;;WD)", u""},
      {u"D:NO_ACCESS_CONTROL", u""},
      {u"O:S-1-5-32-544", u"O:BA"},
      {u"D:P(A;OICIIO;GRGWGXSD;;;AU)(A;;LC;;;AU)(A;;0x1F01FF;;;S-1-5-18)",
       u"D:P(A;OICIIO;0xe0010000;;;AU)(A;;0x4;;;AU)(A;;FA;;;SY)"},
      {u"O:BAD:AR(A;NPCI;FR;;;BU)S:(AU;SA;FA;;;WD)", u"O:BAD:(A;CINP;FR;;;BU)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.in));
    std::optional<win::SecurityDescriptor> d = ParseSecurityDescriptor(c.in);
    ASSERT_TRUE(d);
    EXPECT_EQ(FormatSecurityDescriptor(*d), c.out.empty() ? c.in : c.out);
  }
  std::optional<win::SecurityDescriptor> d = ParseSecurityDescriptor(u"O:BAD:PAI(A;OICI;0x1200a9;;;BU)(D;;FA;;;WD)");
  ASSERT_TRUE(d);
  // The parsed owner is kept as the full SID, not as the alias.
  EXPECT_EQ(d->owner, u"S-1-5-32-544");
  EXPECT_TRUE(d->protectedDacl && d->autoInherited && !d->nullDacl);
  ASSERT_EQ(d->dacl.size(), 2u);
  EXPECT_TRUE(d->dacl[0].allow);
  EXPECT_EQ(d->dacl[0].flags, win::kObjectInherit | win::kContainerInherit);
  EXPECT_EQ(d->dacl[0].rights, 0x1200a9u);
  EXPECT_EQ(d->dacl[0].sid, u"S-1-5-32-545");
  EXPECT_FALSE(d->dacl[1].allow);

  // Each malformed string is rejected: unknown section, empty owner, unclosed entry, a field too
  // few, unknown flags, rights or type, a truncated SID, an unknown DACL flag.
  for (std::u16string_view bad : {u"X:BA", u"O:", u"D:(A;OICI;FA;;;SY", u"D:(A;OICI;FA;;SY)", u"D:(A;QQ;FA;;;SY)",
                                  u"D:(A;;ZZ;;;SY)", u"D:(A;;FA;;;S-1-)", u"D:Q(A;;FA;;;SY)", u"D:(X;;FA;;;SY)"})
    EXPECT_FALSE(ParseSecurityDescriptor(bad)) << U8(bad);
}

TEST(SecurityDescriptorText, NewFoldersAndFilesInheritAsWindowsPassesEntriesDown) {
  std::optional<win::SecurityDescriptor> parent =
      ParseSecurityDescriptor(u"O:SYD:PAI(A;OICI;FA;;;SY)(A;OICIIO;GA;;;CO)(A;CI;0x4;;;AU)(A;OI;FR;;;BU)"
                              u"(A;CINP;FX;;;IU)(A;;FW;;;WD)");
  ASSERT_TRUE(parent);
  // For a folder, entries with OI or CI are kept with ID added. An OI-only entry becomes
  // inherit-only (IO) so that it reaches files below, CINP applies here as ID only, and the entry
  // without flags is not passed down. The protected flag becomes AI, and the owner is the SID that
  // was given.
  EXPECT_EQ(FormatSecurityDescriptor(win::InheritedSecurityDescriptor(*parent, true, u"S-1-5-32-544")),
            u"O:BAD:AI(A;OICIID;FA;;;SY)(A;OICIID;GA;;;CO)(A;CIID;0x4;;;AU)(A;OIIOID;FR;;;BU)(A;ID;FX;;;IU)");
  // A file takes only entries with OI, each as plain ID; the CI-only and CINP entries do not apply
  // to it.
  EXPECT_EQ(FormatSecurityDescriptor(win::InheritedSecurityDescriptor(*parent, false, u"S-1-5-32-544")),
            u"O:BAD:AI(A;ID;FA;;;SY)(A;ID;GA;;;CO)(A;ID;FR;;;BU)");
}

class FileSecurity : public qztest::TempMachine {};

TEST_F(FileSecurity, AFreshMachineHoldsWhatWindowsHolds) {
  struct Case {
    std::u16string path;
    std::u16string descriptor;
  } cases[] = {
      {u"C:\\Program Files", u"O:S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464"
                             u"G:S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464"
                             u"D:PAI(A;OICI;FA;;;S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464)"
                             u"(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)(A;OICIIO;GA;;;CO)"},
      // What has no record of its own inherits: below the root, authenticated users may change it.
      {u"C:\\Data", u"O:SYD:AI(A;OICIID;FA;;;BA)(A;OICIID;FA;;;SY)(A;OICIID;0x1200a9;;;BU)(A;OICIID;0xe0010000;;;AU)"},
      {u"C:\\Data\\file.txt", u"O:SYD:AI(A;ID;FA;;;BA)(A;ID;FA;;;SY)(A;ID;0x1200a9;;;BU)(A;ID;0xe0010000;;;AU)"},
  };
  // Creates the folder and file so that both have no record of their own and show what they
  // inherit.
  PutFile(u"C:\\Data\\file.txt", "x");
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.path));
    EXPECT_EQ(win::GetSecurityDescriptor(c.path), c.descriptor);
  }
  const std::u16string profile = win::UserProfileDirectory();
  const std::u16string user = win::UserSid();
  EXPECT_EQ(win::GetSecurityDescriptor(profile + u"\\Desktop"),
            u"O:" + user + u"D:AI(A;OICIID;FA;;;SY)(A;OICIID;FA;;;BA)(A;OICIID;FA;;;" + user + u")");
  win::FileError error;
  // A missing path returns no descriptor and reports fileNotFound through the error argument.
  EXPECT_FALSE(win::GetSecurityDescriptor(u"C:\\missing", &error));
  EXPECT_EQ(error.kind, win::FileErrorKind::fileNotFound);
  // A drive that keeps none: anyone may do anything, as on FAT.
  ASSERT_FALSE(win::CreateDirectory(u"D:\\"));
  EXPECT_EQ(win::GetSecurityDescriptor(u"D:\\"), u"D:NO_ACCESS_CONTROL");
}

TEST_F(FileSecurity, AFolderMadeWithADescriptorKeepsItAndPassesItDown) {
  const std::u16string kProtected = u"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";
  ASSERT_FALSE(win::CreateDirectory(u"C:\\QZ", kProtected));
  ASSERT_FALSE(win::CreateDirectory(u"C:\\QZ\\lib"));
  // Paths are looked up without regard to letter case.
  EXPECT_EQ(win::GetSecurityDescriptor(u"c:\\qz"), kProtected);
  EXPECT_EQ(win::GetSecurityDescriptor(u"C:\\QZ\\lib"),
            u"D:AI(A;OICIID;FA;;;SY)(A;OICIID;FA;;;BA)(A;OICIID;0x1200a9;;;BU)");
  // A descriptor that is not one makes no folder.
  EXPECT_EQ(win::CreateDirectory(u"C:\\bad", u"D:(A;;nonsense)").kind, win::FileErrorKind::generic);
  EXPECT_FALSE(win::IsDirectory(u"C:\\bad"));

  // Removed, the folder's descriptor goes; one made again inherits.
  ASSERT_FALSE(win::RemoveDirectory(u"C:\\QZ\\lib"));
  ASSERT_FALSE(win::RemoveDirectory(u"C:\\QZ"));
  ASSERT_FALSE(win::CreateDirectory(u"C:\\QZ"));
  EXPECT_NE(win::GetSecurityDescriptor(u"C:\\QZ"), kProtected);
  const std::string log = qztest::ReadHostFile(root_ + "/security.log");
  // security.log holds one line per change, the path and the descriptor separated by a tab, with
  // "-" once the folder is removed.
  EXPECT_NE(log.find("C:\\QZ\t" + U8(kProtected) + "\nC:\\QZ\t-\n"), std::string::npos) << log;
}

}  // namespace
