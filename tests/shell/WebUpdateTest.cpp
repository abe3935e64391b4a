/*
 * Checks the update path from the description file to the started installer: comparing versions,
 * resolving the installer's address and name, verifying its signature, and raising events for the
 * outcome. A loopback HTTP server plays the update site and a fixed key pair signs what it offers.
 * The kit's handlers write into one event list, so a test can compare both the outcome and its
 * order. An available update is downloaded from inside its own event, which lets one Check() run
 * through to the launch. Launching is replaced by a recorder, except in the test that starts a
 * real script.
 */
#include "shell/WebUpdate.h"

#include <gtest/gtest.h>
#include <nettle/eddsa.h>
#include <sys/stat.h>

#include <filesystem>

#include "../support/LoopbackHttp.h"
#include "platform/Files.h"
#include "platform/Folders.h"

namespace {

using fixture::TLoopbackHttp;

std::string WebHex(const std::uint8_t* p, std::size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    // High half first, in lower case: 0xAF gives "af".
    s += digits[p[i] >> 4];
    s += digits[p[i] & 15];
  }
  return s;
}

// The maker's key pair, as the tests hold it.
struct TTestSigner {
  std::uint8_t Private[ED25519_KEY_SIZE];
  std::uint8_t Public[ED25519_KEY_SIZE];
  TTestSigner() {
    // A fixed pattern, cut to a byte (3, 20, 37, ...), gives the same key pair and signatures on
    // each run.
    for (std::size_t i = 0; i < sizeof Private; ++i) Private[i] = std::uint8_t(17 * i + 3);
    // The public key is computed from the private one, so the private bytes must be filled in
    // first.
    ed25519_sha512_public_key(Public, Private);
  }
  std::string PublicHex() const { return WebHex(Public, sizeof Public); }
  // The signature covers the whole text and comes back as hex digits, two for each of its 64
  // bytes.
  std::string Sign(const std::string& bytes) const {
    std::uint8_t sig[ED25519_SIGNATURE_SIZE];
    ed25519_sha512_sign(Public, Private, bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()), sig);
    return WebHex(sig, sizeof sig);
  }
};

TEST(WebUpdateVersion, OnlyAHigherDottedVersionIsNewer) {
  const TFileVersion running{4, 1, 0, 12};
  struct {
    const char* offered;
    bool newer;
  } cases[] = {{"4.1.0.12", false}, {"4.1.0.13", true}, {"4.1.1", true},   {"4.1", false},
               {"4.0.9.99", false}, {"5", true},        {"3.99.99.99", false}, {"4.1.0.12.1", false}};
  for (const auto& c : cases) EXPECT_EQ(IsNewerVersion(c.offered, running), c.newer) << c.offered;
}

TEST(WebUpdateDescription, InstallerAddressAndNameStayInTheirPlaces) {
  // A plain file name replaces the last part of the description's address, and the query is
  // dropped with it.
  EXPECT_EQ(InstallerAddress("https://h/a/update.inf?x=1", "setup.run"), "https://h/a/setup.run");
  // A complete address is taken as it is, with its scheme recognised in any case.
  EXPECT_EQ(InstallerAddress("https://h/a/update.inf", "HTTPS://o/b.run"), "HTTPS://o/b.run");
  EXPECT_EQ(InstallerFileName("https://h/a/setup-4.2.run?token=1"), "setup-4.2.run");
  // A name can't leave the download folder.
  for (const char* a : {"https://h/a/..", "https://h/a/", "https://h/%2e%2e"}) {
    const std::string name = InstallerFileName(a);
    // "%2e%2e" is ".." in percent form, so the rule has to hold for the decoded name as well.
    EXPECT_NE(name, "..") << a;
    EXPECT_EQ(name.find('/'), std::string::npos) << a;
    EXPECT_FALSE(name.empty()) << a;
  }
  std::string error;
  EXPECT_FALSE(ParseUpdateDescription("[Update]\nVersion=4.2\nFile=x.run\n", &error));
  EXPECT_NE(error.find("signature"), std::string::npos);
  // The 128 hex digits have the length of a signature, so it is the version "four" that makes this
  // description fail.
  EXPECT_FALSE(ParseUpdateDescription("[Update]\nVersion=four\nFile=x\nSignature=" + std::string(128, 'a')));
  // Section and key names may be in any case, blanks around '=' are ignored, and upper-case hex
  // digits are accepted.
  const auto d = ParseUpdateDescription("[update]\nversion = 4.2.0.1\nDateBuild=2026-11-30\nFile=x.run\nSignature=" +
                                        std::string(128, 'A') + "\n");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->Version, "4.2.0.1");
  EXPECT_EQ(d->DateBuild, "2026-11-30");
}

TEST(WebUpdateSignature, OnlyTheMakersSignatureOfTheSameBytesVerifies) {
  const TTestSigner maker;
  const std::string installer = "#!/bin/sh\necho new version\n";
  const std::string sig = maker.Sign(installer);
  const std::vector<std::uint8_t> bytes(installer.begin(), installer.end());
  EXPECT_TRUE(VerifyUpdateSignature(bytes, sig, maker.PublicHex()));
  auto tampered = bytes;
  // One flipped bit turns the 'b' of "/bin" into a 'c'; the length stays the same.
  tampered[3] ^= 1;
  EXPECT_FALSE(VerifyUpdateSignature(tampered, sig, maker.PublicHex()));
  std::string otherKey = maker.PublicHex();
  // Picks a digit that surely differs from the present one, so the key is still well-formed hex
  // but another key.
  otherKey[0] = otherKey[0] == 'a' ? 'b' : 'a';
  EXPECT_FALSE(VerifyUpdateSignature(bytes, sig, otherKey));
  EXPECT_FALSE(VerifyUpdateSignature(bytes, sig, "not hex"));
  // Dropping two digits leaves 63 bytes, which is no complete signature.
  EXPECT_FALSE(VerifyUpdateSignature(bytes, sig.substr(2), maker.PublicHex()));
}

struct WebUpdateKitTest : ::testing::Test {
  TTestSigner maker;
  TLoopbackHttp server;
  // Ends in a slash because file names are appended to it directly.
  std::string dir = PrivateTempFolder() + "webupd-" + NewGuidText() + "/";
  std::vector<std::string> events;
  std::vector<std::string> launched;
  bool agreeToRun = true;

  void SetUp() override { ForceDirectories(dir); }
  void TearDown() override { std::filesystem::remove_all(dir); }

  TWebUpdateSettings Settings() {
    TWebUpdateSettings s;
    s.DescriptionAddress = server.Url("/weave/update.inf");
    // Nothing listens on this port, so the connection test can succeed only through the
    // description's address unless a test changes the settings.
    s.ConnectionTestAddress = "http://127.0.0.1:" + std::to_string(fixture::ClosedLoopbackPort()) + "/";
    s.PublicKey = maker.PublicHex();
    s.TimeoutSeconds = 5;
    return s;
  }
  // The bytes served and the bytes signed are separate arguments, so a test can offer an installer
  // that does not match its signature.
  void Offer(const std::string& version, const std::string& file, const std::string& installer,
             const std::string& signedBytes) {
    server.Set("/weave/update.inf", {200, "[Update]\r\nVersion=" + version + "\r\nDateBuild=2026-11-30\r\nFile=" + file +
                                              "\r\nSignature=" + maker.Sign(signedBytes) + "\r\n"});
    server.Set("/weave/" + file, {200, installer});
  }
  std::unique_ptr<TWebUpdateKit> Kit() {
    auto kit = std::make_unique<TWebUpdateKit>(Settings(), TFileVersion{4, 1, 0, 12});
    // The handler needs the kit itself. It holds a plain pointer because the unique_ptr is moved
    // out on return, while the object it points to stays where it is.
    TWebUpdateKit* k = kit.get();
    kit->OnNotOnline = [this] { events.push_back("not online"); };
    kit->OnNoUpdate = [this] { events.push_back("none"); };
    kit->OnUpdateAvailable = [this, k](const std::string& v, const std::string& d) {
      events.push_back("available " + v + " " + d);
      // Starts the download within Check(), so its events are already in the list when Check()
      // returns.
      k->Download(dir);
    };
    kit->OnDownloadAborted = [this] { events.push_back("aborted"); };
    kit->OnDownloadError = [this](const std::string&, int status) { events.push_back("download error " + std::to_string(status)); };
    kit->OnBeforeUpdate = [this](bool& run) {
      events.push_back("before");
      // The handler's answer goes back through the reference and decides whether the installer is
      // launched.
      run = agreeToRun;
    };
    kit->OnUpdateError = [this](const std::string& m) { events.push_back("error: " + m); };
    // Records the path and reports success, so no installer runs during these tests.
    kit->Launch = [this](const std::string& path) {
      launched.push_back(path);
      return true;
    };
    return kit;
  }
};

TEST_F(WebUpdateKitTest, ASignedNewerVersionIsStoredPrivateAndStartedOnlyWhenAgreed) {
  const std::string installer = "#!/bin/sh\nexit 0\n";
  Offer("4.2.0.0", "setup-4.2.run", installer, installer);
  auto kit = Kit();
  ASSERT_TRUE(kit->TestConnection());
  kit->Check();
  EXPECT_EQ(events, (std::vector<std::string>{"available 4.2.0.0 2026-11-30", "before"}));
  ASSERT_EQ(launched, std::vector<std::string>{dir + "setup-4.2.run"});
  EXPECT_EQ(ReadFileText(dir + "setup-4.2.run").value_or(""), installer);
  struct stat st{};
  ASSERT_EQ(::stat(launched[0].c_str(), &st), 0);
  // The owner may read, write and run the file; group and others get no access, so they can't
  // alter it before it is started.
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  events.clear();
  launched.clear();
  // The same kit checks again with the installer already in the folder; it still asks, and a
  // refusal stops just the launch.
  agreeToRun = false;
  kit->Check();
  EXPECT_EQ(events.back(), "before");
  EXPECT_TRUE(launched.empty()) << "declined";
}

TEST_F(WebUpdateKitTest, AnInstallerThatIsNotTheSignedOneIsNeitherStoredNorStarted) {
  // The signature belongs to the harmless second text, not to the one served.
  Offer("4.2", "setup.run", "#!/bin/sh\nrm -rf ~\n", "#!/bin/sh\nexit 0\n");
  auto kit = Kit();
  kit->Check();
  // Two events mean the check ended at the error: "before" was not raised, so nobody was asked to
  // run the file.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].rfind("error: ", 0), 0u) << events[1];
  EXPECT_TRUE(launched.empty());
  EXPECT_FALSE(FileExists(dir + "setup.run"));
}

TEST_F(WebUpdateKitTest, EachOutcomeRaisesItsOneEvent) {
  auto kit = Kit();
  Offer("4.1.0.12", "same.run", "x", "x");
  kit->Check();
  EXPECT_EQ(events, std::vector<std::string>{"none"});

  events.clear();
  // Replaces the description from the step before with a server failure, which is an error and not
  // "no update".
  server.Set("/weave/update.inf", {500, "oops"});
  kit->Check();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].rfind("error: ", 0), 0u);

  events.clear();
  // There is no DateBuild, so the event's text ends in a blank. Nothing was set up under gone.run,
  // hence the 404.
  server.Set("/weave/update.inf", {200, "[Update]\r\nVersion=5\r\nFile=gone.run\r\nSignature=" + maker.Sign("y") + "\r\n"});
  kit->Check();
  EXPECT_EQ(events, (std::vector<std::string>{"available 5 ", "download error 404"}));

  events.clear();
  Offer("5", "big.run", std::string(200000, 'z'), std::string(200000, 'z'));
  // Returning false stops the download once 1000 or more of the 200,000 bytes are in. That counts
  // as aborted, not as an error.
  kit->Progress = [](std::int64_t done, std::int64_t) { return done < 1000; };
  kit->Check();
  EXPECT_EQ(events, (std::vector<std::string>{"available 5 2026-11-30", "aborted"}));
  EXPECT_TRUE(launched.empty());
}

TEST_F(WebUpdateKitTest, NoAnswerFromEitherAddressIsNotOnline) {
  TWebUpdateSettings s = Settings();
  // Now both addresses lead to closed ports, so neither can show that the machine is online.
  s.DescriptionAddress = "http://127.0.0.1:" + std::to_string(fixture::ClosedLoopbackPort()) + "/update.inf";
  TWebUpdateKit kit(s, TFileVersion{4, 1, 0, 12});
  int notOnline = 0;
  kit.OnNotOnline = [&] { ++notOnline; };
  EXPECT_FALSE(kit.TestConnection());
  EXPECT_EQ(notOnline, 1);
  // The test site alone is enough.
  s.ConnectionTestAddress = server.Url("/");
  TWebUpdateKit online(s, TFileVersion{4, 1, 0, 12});
  EXPECT_TRUE(online.TestConnection());
}

TEST_F(WebUpdateKitTest, TheStartedInstallerRunsAsAProcessOfItsOwn) {
  const std::string marker = dir + "ran";
  const std::string installer = "#!/bin/sh\necho started > '" + marker + "'\n";
  ASSERT_TRUE(WriteFileAtomic(dir + "setup.sh", installer));
  // A script can be started directly only with its execute bit set.
  ASSERT_EQ(::chmod((dir + "setup.sh").c_str(), 0700), 0);
  ASSERT_TRUE(LaunchDetached(dir + "setup.sh"));
  // The shell makes the file before it writes the line.
  for (int i = 0; i < 1000 && ReadFileText(marker).value_or("") != "started\n"; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The loop above waits up to 1000 times 10 ms, ten seconds, because the launch does not wait for
  // the script to finish.
  EXPECT_EQ(ReadFileText(marker).value_or(""), "started\n");
  EXPECT_FALSE(LaunchDetached(dir + "missing.sh"));
}

}  // namespace

TEST_F(WebUpdateKitTest, ADescriptionThatTricklesEndsAtTheTimeLimitOrTheCancel) {
  // A description sent two bytes a second: the stall guard never fires.
  server.Set("/weave/update.inf", {200, std::string(4096, 'x'), true});
  for (const bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "cancel" : "time limit");
    events.clear();
    TWebUpdateSettings s = Settings();
    // The two-second limit applies in the first round; the cancel round sets 0 so that the limit
    // does not end it.
    s.CheckTimeLimitSeconds = cancel ? 0 : 2;
    TWebUpdateKit kit(s, TFileVersion{4, 1, 0, 12});
    kit.OnUpdateError = [this](const std::string&) { events.push_back("error"); };
    kit.OnNoUpdate = [this] { events.push_back("none"); };
    int asked = 0;
    // Says no twenty times and then yes, so the fetch is already under way when it is cancelled.
    if (cancel) kit.Cancelled = [&asked] { return ++asked > 20; };
    kit.Fetch();
    // Events are examined after both steps, since Fetch() and Conclude() together make up the
    // check here.
    kit.Conclude();
    // Cancelled, the check says nothing; cut off by the limit, it is an error.
    EXPECT_EQ(events, cancel ? std::vector<std::string>{} : std::vector<std::string>{"error"});
  }
}
