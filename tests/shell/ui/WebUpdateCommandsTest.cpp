/*
 * Runs the web update commands of a whole main window against an HTTP server on the loopback
 * address and checks the questions, messages and files that come out. Prepare stores the server's
 * address and a public key in the settings file; Offer signs an installer with the matching
 * private key and serves it with its description. A test queues its answers before it runs the
 * action, because the questions are asked while Run is under way.
 */
#include "shell/ui/WebUpdateCommands.h"

#include <gtest/gtest.h>
#include <nettle/eddsa.h>

#include <chrono>
#include <thread>

#include <QTimer>

#include "../../support/LoopbackHttp.h"
#include "../../support/MainWindowFixture.h"
#include "settings/SettingsFile.h"

namespace {

std::string UpdateHex(const std::uint8_t* p, std::size_t n) {
  std::string s;
  char b[3];
  for (std::size_t i = 0; i < n; ++i) {
    // Two digits and the closing zero fill the three bytes of b; the padding keeps 10 as "0a", so
    // each byte gives two characters.
    std::snprintf(b, sizeof b, "%02x", p[i]);
    s += b;
  }
  return s;
}

class WebUpdateCommandsTest : public WindowFixture {
 protected:
  // The private key is a fixed pattern, 1, 6, 11 and so on up to 31 * 5 + 1 = 156, so each run
  // signs with the same key.
  WebUpdateCommandsTest() : WindowFixture({"webupdcmd", 7, true}) {
    for (std::size_t i = 0; i < sizeof priv_; ++i) priv_[i] = std::uint8_t(i * 5 + 1);
    ed25519_sha512_public_key(pub_, priv_);
  }
  fixture::TLoopbackHttp server;
  std::uint8_t priv_[ED25519_KEY_SIZE];
  std::uint8_t pub_[ED25519_KEY_SIZE];
  std::string descriptionAddress;

  void Prepare() override {
    descriptionAddress = server.Url("/update.inf");
    dm.Settings.ProgramFolder = dir + "prog/";
    ForceDirectories(dm.Settings.ProgramFolder);
    TSettingsFile settings(folders.SettingsFileName(), folders);
    settings.WriteText("Web Update", "Address", descriptionAddress);
    settings.WriteText("Web Update", "Connection Test Address",
                       "http://127.0.0.1:" + std::to_string(fixture::ClosedLoopbackPort()) + "/");
    settings.WriteText("Web Update", "Public Key", UpdateHex(pub_, sizeof pub_));
    settings.Commit();
  }
  void Attach() override { AttachWebUpdateCommands(*form, dm); }
  void Offer(const std::string& installer) {
    std::uint8_t sig[ED25519_SIGNATURE_SIZE];
    // Only the installer's bytes are signed, so the version and date in the description can change
    // without a new signature.
    ed25519_sha512_sign(pub_, priv_, installer.size(), reinterpret_cast<const std::uint8_t*>(installer.data()), sig);
    server.Set("/update.inf", {200, "[Update]\nVersion=999.0\nDateBuild=30/11/2026\nFile=setup.sh\nSignature=" +
                                        UpdateHex(sig, sizeof sig) + "\n"});
    server.Set("/setup.sh", {200, installer});
  }
};

TEST_F(WebUpdateCommandsTest, WithoutNetworkOneMessageAndNoQuestion) {
  TSettingsFile settings(folders.SettingsFileName(), folders);
  settings.WriteText("Web Update", "Address", "http://127.0.0.1:" + std::to_string(fixture::ClosedLoopbackPort()) + "/u.inf");
  settings.Commit();
  Run("ActWebUpdate");
  EXPECT_EQ(ui.Messages, std::vector<std::string>{"Pas de connection internet trouvée ou connection inactive !"});
  EXPECT_TRUE(ui.Questions.empty());
}

TEST_F(WebUpdateCommandsTest, DecliningTheDownloadFetchesNothing) {
  Offer("#!/bin/sh\nexit 0\n");
  ui.Answers = {TAnswer::No};
  Run("ActUpdatewizard");
  ASSERT_EQ(ui.Questions.size(), 1u);
  EXPECT_EQ(ui.Questions[0].text,
            "\nNouvelle version disponnible 999.0 date de construction : 30/11/2026\nVoulez-vous le télécharger maintenant ?");
  for (const auto& r : server.Requests()) EXPECT_EQ(r.find("setup.sh"), std::string::npos) << r;
  EXPECT_FALSE(FileExists(dir + "prog/Updates/setup.sh"));
  EXPECT_TRUE(form->isVisible());
  EXPECT_TRUE(ui.Messages.empty());
}

TEST_F(WebUpdateCommandsTest, RunningTheUpdateClosesWithoutTheQuitQuestionAndStartsTheInstaller) {
  // Written by the installer script itself, so its text shows that the script ran and was not only
  // stored.
  const std::string marker = dir + "installed";
  Offer("#!/bin/sh\necho done > '" + marker + "'\n");
  ui.Answers = {TAnswer::Yes, TAnswer::Yes};
  Run("ActWebUpdate");
  ASSERT_EQ(ui.Questions.size(), 2u) << "no IDS_205 after the two questions";
  EXPECT_EQ(ui.Questions[1].text, "\nVoulez-vous lancer la mise à jour maintenant ?");
  EXPECT_FALSE(form->isVisible());
  EXPECT_TRUE(form->SkipCloseConfirmation);
  EXPECT_TRUE(FileExists(dir + "prog/Updates/setup.sh"));
  // The shell makes the file before it writes the line.
  for (int i = 0; i < 1000 && ReadFileText(marker).value_or("") != "done\n"; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The wait above ends after 1000 rounds of 10 ms, about ten seconds, so a script that never runs
  // fails here and does not hang the test.
  EXPECT_EQ(ReadFileText(marker).value_or(""), "done\n");
  EXPECT_TRUE(ui.Messages.empty());
}

TEST_F(WebUpdateCommandsTest, AnUnsignedInstallerIsReportedAndNotStarted) {
  Offer("#!/bin/sh\nexit 0\n");
  // Must follow Offer: it swaps the script while the description keeps the signature of the first
  // one.
  server.Set("/setup.sh", {200, "#!/bin/sh\necho evil\n"});
  ui.Answers = {TAnswer::Yes};
  Run("ActWebUpdate");
  ASSERT_EQ(ui.Messages.size(), 1u);
  // rfind from position 0 matches only at the start; what follows the prefix is left open and is
  // printed on failure.
  EXPECT_EQ(ui.Messages[0].rfind("Une erreur est survenue pendant la mise à jour ", 0), 0u) << ui.Messages[0];
  EXPECT_EQ(ui.Questions.size(), 1u);
  EXPECT_FALSE(FileExists(dir + "prog/Updates/setup.sh"));
  EXPECT_TRUE(form->isVisible());
}

}  // namespace

namespace {

TEST_F(WebUpdateCommandsTest, ADescriptionThatTricklesLeavesTheWindowResponsiveUntilCancelled) {
  server.Set("/update.inf", {200, std::string(4096, 'x'), true});
  // The window's events keep coming while the check waits on the server.
  int ticks = 0;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
  tick.start(10);
  ui.CancelAtStep = 30;
  Run("ActWebUpdate");
  tick.stop();
  // A check that blocked the event loop would leave ticks at 0, since the timer fires only from
  // that loop.
  EXPECT_GT(ticks, 5);
  EXPECT_TRUE(ui.Messages.empty());
  EXPECT_TRUE(ui.Questions.empty());
  EXPECT_EQ(ui.ProgressOpen, 0);
}

}  // namespace
