// The controller link against a real FTP server on 127.0.0.1 (pyftpdlib),
// started on a free port with a temporary root and user and ended by its id.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "../support/HostileFtp.h"
#include "../support/LoopbackFtp.h"
#include "production/ControllerLink.h"

// POSIX leaves this declaration to the program; it hands the test's own environment on to the
// spawned server.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Arguments are port, root folder, user, password and rate in bytes per second. A rate of 0 keeps
// the default data handler, which is not throttled.
const char* const FtpServerScript = R"(import sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer
port, root, user, password, rate = sys.argv[1:6]
auth = DummyAuthorizer()
auth.add_user(user, password, root, perm="elradfmwMT")
class Dtp(ThrottledDTPHandler):
    read_limit = int(rate)
    write_limit = int(rate)
FTPHandler.authorizer = auth
# A refused login is answered at once, not after the server's guard against guessing.
FTPHandler.auth_failed_timeout = 0
if int(rate) > 0:
    FTPHandler.dtp_handler = Dtp
FTPServer(("127.0.0.1", int(port)), FTPHandler).serve_forever()
)";

using fixture::FtpFreePort;
using fixture::FtpPortOpen;
using fixture::FtpPython;

// Gives each test its own folder, port and account. SetUp does not start the server, so a test can
// prepare files first, choose a rate, or run with nothing listening.
class ControllerLinkTest : public ::testing::Test {
protected:
  void SetUp() override {
    python_ = FtpPython();
    if (python_.empty()) {
      // A build machine must not pass by skipping, so there the missing package is a failure. Both
      // macros return from SetUp with dir_ still empty, which is why TearDown checks it before
      // removing anything.
      if (std::getenv("CI")) FAIL() << "python3-pyftpdlib is missing";
      GTEST_SKIP() << "python3-pyftpdlib is missing";
    }
    // The process id and test name keep parallel runs apart; what an earlier run left under the
    // same name is removed first.
    dir_ = fs::temp_directory_path() / ("ftplink-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "root" / "users");
    script_ = (dir_ / "server.py").string();
    // The temporary stream closes at the end of the statement, so the script is complete on disk
    // before Python opens it.
    std::ofstream(script_) << FtpServerScript;
    port_ = FtpFreePort();
  }
  void TearDown() override {
    StopServer();
    if (!dir_.empty()) fs::remove_all(dir_);
  }
  // May be called again after StopServer: the port stays the same, and the log is opened for
  // appending, so it keeps the output of both servers.
  void StartServer(int rate = 0) {
    const std::string log = (dir_ / "server.log").string();
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    const std::string port = std::to_string(port_), root = (dir_ / "root").string(), r = std::to_string(rate);
    std::vector<std::string> args{python_, script_, port, root, "weaver", Password, r};
    std::vector<char*> argv;
    // argv points into the strings of args, so args must be complete before this loop and must
    // outlive the spawn.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ASSERT_EQ(posix_spawnp(&pid_, python_.c_str(), &fa, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&fa);
    ASSERT_TRUE(fixture::WaitForFtpPort(port_, pid_)) << "the FTP server did not start";
  }
  // SIGCONT goes first because a server held by SIGSTOP would keep SIGTERM pending, and waitpid
  // would then block for good.
  void StopServer() {
    // Without a server there is nothing to end, and kill with a pid of 0 would signal the test's
    // own process group.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGCONT);
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    // Makes a second call harmless; TearDown calls this again after a test that has already
    // stopped its server.
    pid_ = 0;
  }
  TControllerAccount Account() const {
    TControllerAccount a;
    a.Host = "127.0.0.1";
    a.Port = port_;
    a.User = "weaver";
    a.Password = Password;
    a.ConnectTimeout = 3;
    a.LowSpeedSeconds = 3;
    return a;
  }
  static std::vector<std::uint8_t> Bytes(std::size_t n) {
    std::vector<std::uint8_t> b(n);
    // The k / 977 term shifts the pattern, which would otherwise repeat every 256 bytes, so that
    // misplaced blocks show: byte 256 is 0 like byte 0, but byte 1024 is 1.
    for (std::size_t k = 0; k < n; ++k) b[k] = std::uint8_t(k * 131 + k / 977);
    return b;
  }
  // A file that cannot be opened gives an empty vector, so comparing with a card also fails when
  // the file is missing.
  static std::vector<std::uint8_t> ReadAll(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(f)), {});
  }

  static constexpr const char* Password = "q7-secret-Zx";
  std::string python_, script_;
  fs::path dir_;
  int port_ = 0;
  pid_t pid_ = 0;
};

TEST_F(ControllerLinkTest, StoresIntoUsersListsAndFetchesBack) {
  StartServer();
  TControllerLink link(Account());
  const auto card = Bytes(70000);
  EXPECT_EQ(link.Upload(card, "CARD.zc5"), 0) << link.LastError();
  EXPECT_EQ(ReadAll(dir_ / "root" / "users" / "CARD.zc5"), card);
  // A second upload replaces, never appends.
  EXPECT_EQ(link.Upload(std::span(card.data(), 10), "CARD.zc5"), 0);
  EXPECT_EQ(fs::file_size(dir_ / "root" / "users" / "CARD.zc5"), 10u);
  // The old entry must be gone afterwards: a listing replaces the caller's list and does not add
  // to it.
  std::vector<std::string> names{"old"};
  EXPECT_EQ(link.ListFiles(false, names), 0);
  EXPECT_EQ(names, std::vector<std::string>{"CARD.zc5"});
  std::vector<std::string> lines;
  EXPECT_EQ(link.ListFiles(true, lines), 0);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("CARD.zc5"), std::string::npos);
  EXPECT_EQ(link.Download("/users/CARD.zc5", (dir_ / "back.zc5").string()), 0);
  EXPECT_EQ(ReadAll(dir_ / "back.zc5"), std::vector<std::uint8_t>(card.begin(), card.begin() + 10));
  // A refused folder is a failed operation.
  EXPECT_EQ(link.Upload(card, "CARD.zc5", "/nowhere/"), -1);
  // rfind with start position 0 matches only at the beginning, so the text must open with the
  // server's reply code.
  EXPECT_EQ(link.LastError().rfind("550 ", 0), 0u) << "the controller's own answer: " << link.LastError();
  EXPECT_EQ(link.Download("/users/none.zc5", (dir_ / "none").string()), -1);
  // Names with separators never reach the server.
  EXPECT_EQ(link.Upload(card, "../CARD.zc5"), -1);
  // The password shows in no client text and no server log.
  TControllerAccount wrong = Account();
  // The wrong password contains the right one, so a single search for Password finds either of
  // them in a message or the log.
  wrong.Password = "not-" + std::string(Password);
  TControllerLink refused(wrong);
  // A refused login gives 1, as an unreachable controller does; -1 above stood for an operation
  // that failed on a working connection.
  EXPECT_EQ(refused.Upload(card, "X.zc5"), 1);
  EXPECT_EQ(refused.LastError().find(Password), std::string::npos);
  const auto log = ReadAll(dir_ / "server.log");
  EXPECT_EQ(std::string(log.begin(), log.end()).find(Password), std::string::npos);
}

TEST_F(ControllerLinkTest, UnreachableGivesOneAndAnEmptyList) {
  // No server was started, so nothing listens on the chosen port and connecting fails.
  TControllerLink link(Account());
  std::vector<std::string> names{"previous"};
  EXPECT_EQ(link.ListFiles(false, names), 1);
  EXPECT_TRUE(names.empty());
  EXPECT_EQ(link.Upload(Bytes(10), "A.zc5"), 1);
  EXPECT_EQ(link.Download("/users/A.zc5", (dir_ / "a").string()), 1);
}

TEST_F(ControllerLinkTest, StoppedServerTimesOut) {
  // A stopped process keeps its listening socket, so the system can still accept the connection,
  // but no FTP greeting follows. The client has to give up by its own limits.
  StartServer();
  ::kill(pid_, SIGSTOP);
  // The account's limits end it; without them it would wait past the test's time limit.
  TControllerAccount a = Account();
  a.ConnectTimeout = a.LowSpeedSeconds = 1;
  TControllerLink link(a);
  EXPECT_EQ(link.Upload(Bytes(100), "A.zc5"), 1);
}

TEST_F(ControllerLinkTest, CancelEndsATransfer) {
  // Two million bytes at 200000 a second would take about ten seconds, which leaves the cancel
  // ample time to act.
  StartServer(200000);
  TControllerAccount a = Account();
  a.Cancelled = [] { return true; };
  TControllerLink link(a);
  EXPECT_EQ(link.Upload(Bytes(2000000), "A.zc5"), -1);
}

TEST_F(ControllerLinkTest, RetrResumesAfterTheServerRestarts) {
  const auto card = Bytes(3000000);
  std::ofstream(dir_ / "root" / "users" / "BIG.zc5", std::ios::binary)
      .write(reinterpret_cast<const char*>(card.data()), std::streamsize(card.size()));
  // At this rate the card needs about three seconds, long enough to stop the server in the middle.
  StartServer(1000000);
  const fs::path local = dir_ / "big.zc5";
  // The server goes as soon as the first bytes have reached the disk: the
  // transfer is then cut at some point inside the card, whatever the load.
  TControllerAccount account = Account();
  // file_size reports a missing file through error and returns the largest value, so the size test
  // alone would pass before the file exists. Returning false makes the lost server, not a cancel,
  // end the transfer.
  account.Cancelled = [this, &local] {
    std::error_code error;
    if (pid_ > 0 && fs::file_size(local, error) > 0 && !error) StopServer();
    return false;
  };
  TControllerLink link(account);
  EXPECT_NE(link.Download("/users/BIG.zc5", local.string()), 0);
  const auto part = fs::file_size(local);
  ASSERT_GT(part, 0u);
  ASSERT_LT(part, card.size());
  StartServer();
  // The callback has to go: the part on disk is not empty, so it would stop the new server as
  // well.
  account.Cancelled = {};
  TControllerLink again(account);
  EXPECT_EQ(again.Download("/users/BIG.zc5", local.string(), true), 0) << again.LastError();
  // Comparing the whole card shows a gap or an overlap at the point where the second transfer took
  // over.
  EXPECT_EQ(ReadAll(local), card);
}

TEST(ControllerLinkNames, ListedNamesWithSeparatorsAreRefused) {
  // Two dots are refused anywhere in a name, as in "x..y", not only as a path component.
  for (const char* bad : {"", ".", "..", "a/b", "a\\b", "../x", "x..y"}) EXPECT_FALSE(IsSafeControllerFileName(bad)) << bad;
  for (const char* good : {"CARD.zc5", "A B.jc5", "x.j01"}) EXPECT_TRUE(IsSafeControllerFileName(good)) << good;
}

}  // namespace

// Peers that never end: a listing without end, a card at two bytes a second.
TEST(ControllerLinkHostile, AnEndlessListingIsCutOffAtItsLimit) {
  fixture::THostileFtp peer(fixture::THostileFtp::TMode::EndlessListing);
  TControllerAccount a;
  a.Host = "127.0.0.1";
  a.Port = peer.Port();
  a.User = "weaver";
  TControllerLink link(a);
  std::vector<std::string> names{"previous"};
  // The cut-off counts as a failed operation, and the entries received until then are dropped
  // along with the previous ones.
  EXPECT_EQ(link.ListFiles(false, names), -1);
  EXPECT_TRUE(names.empty());
  EXPECT_NE(link.LastError().find("longer than 4 MB"), std::string::npos) << link.LastError();
  // The socket buffers hold a few megabytes more than the client took.
  EXPECT_LT(peer.Sent(), std::uint64_t(64) << 20);
}

TEST(ControllerLinkHostile, ATricklingCardEndsAtTheTimeLimitOrTheCancel) {
  const auto dir = fs::temp_directory_path() / ("ftptrickle-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // Each round leaves one way out: the first has a limit of two seconds and no cancel, the second
  // a limit of 0 and a cancel once four bytes were sent.
  for (const bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "cancel" : "time limit");
    fixture::THostileFtp peer(fixture::THostileFtp::TMode::Trickle);
    TControllerAccount a;
    a.Host = "127.0.0.1";
    a.Port = peer.Port();
    a.User = "weaver";
    // Two bytes a second pass the stall guard; only the overall limit or the cancel ends it.
    a.TransferTimeLimit = cancel ? 0 : 2;
    if (cancel) a.Cancelled = [&peer] { return peer.Sent() >= 4; };
    TControllerLink link(a);
    EXPECT_EQ(link.Download("/users/SLOW.zc5", (dir / "slow.zc5").string()), -1);
    EXPECT_GE(peer.Sent(), 2u);
  }
  fs::remove_all(dir);
}
