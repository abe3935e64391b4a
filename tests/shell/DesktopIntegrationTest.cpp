/*
 * Checks how the fabric file type is registered with a Linux desktop: the quoting of the Exec
 * line, the desktop entry, the MIME package and the per-user install. The text functions are
 * compared with exact strings, while the install is pointed at a new temp folder and judged by the
 * files it leaves and the flags it returns.
 */
#include <gtest/gtest.h>

#include "platform/Files.h"
#include "platform/Folders.h"
#include "shell/DesktopIntegration.h"

namespace {

TEST(DesktopIntegration, ExecLineQuotesThePathAndPassesTheFile) {
  EXPECT_EQ(QuoteExecArgument("/opt/vexa/bin/vexa-weave"), "/opt/vexa/bin/vexa-weave");
  EXPECT_EQ(QuoteExecArgument("/home/a b/vexa"), "\"/home/a b/vexa\"");
  // Inside the double quotes a quote, a dollar sign and a backtick each get a backslash; a path
  // without special characters stays bare, as in the first case.
  EXPECT_EQ(QuoteExecArgument("/x/\"q\"$v`c"), "\"/x/\\\"q\\\"\\$v\\`c\"");
  // A percent sign starts a field code such as %f in an Exec line, so a literal one is doubled.
  EXPECT_EQ(QuoteExecArgument("/x/100%"), "\"/x/100%%\"");
  std::string entry = DesktopEntryText("/home/a b/vexa", "/i.svg");
  EXPECT_NE(entry.find("Exec=\"/home/a b/vexa\" %f\n"), std::string::npos);
  // The string escape of the file doubles the backslashes of the quoting.
  EXPECT_NE(DesktopEntryText("/x/$v", "i").find("Exec=\"/x/\\\\$v\" %f\n"), std::string::npos);
  EXPECT_NE(entry.find("MimeType=application/x-vexa-weave-fabric;\n"), std::string::npos);
  EXPECT_NE(MimePackageText().find("<glob pattern=\"*.zqf\"/>"), std::string::npos);
}

TEST(DesktopIntegration, InstallsPerUserOnceAndHonoursTheMarkerFile) {
  std::string dir = PrivateTempFolder() + "desktop-" + NewGuidText() + "/";
  std::string prog = dir + "bin/";
  ForceDirectories(prog);
  WriteFileAtomic(dir + "icon.svg", std::string_view("<svg/>"));
  auto first = RegisterFabricFileType(prog + "vexa-weave", prog, dir + "share", dir + "icon.svg");
  EXPECT_FALSE(first.Skipped);
  EXPECT_FALSE(first.Failed);
  EXPECT_TRUE(first.Changed);
  auto entry = ReadFileText(dir + "share/applications/vexa-weave.desktop");
  ASSERT_TRUE(entry);
  EXPECT_NE(entry->find("Exec=" + prog + "vexa-weave %f"), std::string::npos);
  EXPECT_NE(entry->find("Icon=" + dir + "share/icons/hicolor/scalable/apps/vexa-weave.svg"), std::string::npos);
  EXPECT_TRUE(FileExists(dir + "share/mime/packages/vexa-weave-zqf.xml"));
  // The same call again finds its files in place and reports no change, so it can be repeated at
  // each start.
  EXPECT_FALSE(RegisterFabricFileType(prog + "vexa-weave", prog, dir + "share", dir + "icon.svg").Changed);

  WriteFileAtomic(prog + "noReg.txt", std::string_view(""));
  // The marker lies in the program folder passed as second argument. The new target share2 must
  // not even be created.
  auto skipped = RegisterFabricFileType(prog + "other", prog, dir + "share2", dir + "icon.svg");
  EXPECT_TRUE(skipped.Skipped);
  EXPECT_FALSE(DirectoryExists(dir + "share2"));
}

}  // namespace
