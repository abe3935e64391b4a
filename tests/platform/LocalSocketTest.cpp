/*
 * Runs a TLocalSocketServer and its clients over real Unix sockets in temporary folders. A request
 * is a frame, a four-byte length and then the payload; the server passes it to a handler and sends
 * back what that returns. The tests cover this exchange, the limits on peers, frame size, time and
 * connections, and what happens to a socket file when a server starts or stops. The last tests
 * check the folder in which a socket may live.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/LocalSocket.h"

namespace local_socket_test {

// A folder of its own (0700) for each test's socket.
struct LocalSocketTest : ::testing::Test {
  std::string folder;
  std::string path;
  // Atomic because the handler adds to it while the server runs and the test reads it from its own
  // thread.
  std::atomic<int> handled{0};
  TLocalSocketServer server;

  void SetUp() override {
    std::string t = ::testing::TempDir() + "sockXXXXXX";
    // mkdtemp overwrites the six X characters in place, so it needs the string's own buffer, and
    // it creates the folder with mode 0700.
    ASSERT_NE(::mkdtemp(t.data()), nullptr);
    folder = t;
    path = folder + "/srv";
  }
  void TearDown() override {
    // The server stops first, since it uses the socket in this folder and its handler points into
    // this fixture.
    server.Stop();
    std::filesystem::remove_all(folder);
  }

  // Replies the request reversed.
  bool StartReversing(TLocalServerOptions options = {}) {
    // An error text from the server goes into the failure message, so a start that fails says why.
    std::string error;
    bool ok = server.Start(
        path,
        [this](const std::vector<std::uint8_t>& r) {
          ++handled;
          return std::vector<std::uint8_t>(r.rbegin(), r.rend());
        },
        std::move(options), &error);
    EXPECT_TRUE(ok) << error;
    return ok;
  }
};

std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

TEST_F(LocalSocketTest, ARequestGetsItsReplyAndTheSocketIsTheUsersOwn) {
  ASSERT_TRUE(StartReversing());
  struct stat st {};
  // lstat looks at the entry itself, so a link to a socket would not pass.
  ASSERT_EQ(::lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  TLocalSocketClient client;
  ASSERT_TRUE(client.Connect(path));
  for (int i = 0; i < 3; ++i) {
    auto reply = client.Call(Bytes("abc" + std::to_string(i)));
    ASSERT_TRUE(reply) << client.LastError();
    EXPECT_EQ(*reply, Bytes(std::to_string(i) + "cba"));
  }
  // An empty request is a valid frame with an empty reply. It counts as served, which makes four
  // with the three above.
  auto empty = client.Call({});
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
  EXPECT_EQ(server.ServedFrames(), 4);
}

TEST_F(LocalSocketTest, APeerThatTheCheckRefusesIsClosedUnheard) {
  // -1 is no user's id, so the comparison below also fails if the check was never called.
  std::atomic<std::int64_t> seenUid{-1};
  TLocalServerOptions options;
  options.AcceptPeer = [&seenUid](const TPeerCredentials& peer) {
    seenUid = peer.Uid;
    return false;
  };
  ASSERT_TRUE(StartReversing(options));
  TLocalSocketClient client;
  // Connecting succeeds even for a refused peer, and the refusal shows only when the call gets no
  // reply.
  ASSERT_TRUE(client.Connect(path));
  EXPECT_FALSE(client.Call(Bytes("hello")));
  EXPECT_EQ(seenUid, std::int64_t(::geteuid())) << "the check is given the peer's real uid";
  EXPECT_EQ(server.RefusedPeers(), 1);
  EXPECT_EQ(handled, 0);
}

TEST_F(LocalSocketTest, FramesOutOfBoundsEndTheConnectionWithoutReachingTheHandler) {
  TLocalServerOptions options;
  options.MaxFrameBytes = 64;
  // Kept short because the stalled case below ends only when this time runs out.
  options.FrameTimeoutMs = 300;
  ASSERT_TRUE(StartReversing(options));
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    // Closing the sending side lets the server see the input end in mid-frame. Where it stays
    // open, the server has to act on the length alone or on the timeout.
    bool closeSending;
  };
  // Lengths are stored lowest byte first: 0x41 is 65, one over the limit of 64. 0x0A announces ten
  // bytes, of which three or one arrive.
  const Case cases[] = {
      // 65 bytes announced: refused on the length alone, no payload is waited for.
      {"oversized", {0x41, 0x00, 0x00, 0x00}, false},
      {"negative", {0xFF, 0xFF, 0xFF, 0xFF}, false},
      {"payload cut short", {0x0A, 0x00, 0x00, 0x00, 'a', 'b', 'c'}, true},
      {"length cut short", {0x0A, 0x00}, true},
      {"payload that stalls", {0x0A, 0x00, 0x00, 0x00, 'a'}, false},
  };
  std::int64_t refused = 0;
  for (const auto& c : cases) {
    TLocalSocketClient client;
    ASSERT_TRUE(client.Connect(path)) << c.what;
    ASSERT_TRUE(client.SendRaw(c.bytes.data(), c.bytes.size())) << c.what;
    if (c.closeSending) client.ShutdownSending();
    EXPECT_TRUE(client.ServerClosed(3000)) << c.what;
    // The refusal is counted just before the server shuts the connection.
    EXPECT_EQ(server.RefusedFrames(), ++refused) << c.what;
  }
  EXPECT_EQ(handled, 0);
  // A frame of the limit's size still passes.
  TLocalSocketClient client;
  ASSERT_TRUE(client.Connect(path));
  EXPECT_TRUE(client.Call(std::vector<std::uint8_t>(64, 7)));
}

TEST_F(LocalSocketTest, AClientRefusesAnOversizedReplyAndRequest) {
  ASSERT_TRUE(server.Start(path, [](const std::vector<std::uint8_t>&) { return std::vector<std::uint8_t>(100, 1); }));
  TLocalSocketClient client;
  // The client has a limit of its own, 10 bytes, against a reply of 100.
  client.MaxFrameBytes = 10;
  ASSERT_TRUE(client.Connect(path));
  EXPECT_FALSE(client.Call(Bytes("ab")));
  EXPECT_NE(client.LastError().find("oversized"), std::string::npos) << client.LastError();
  // Connecting again gives the second call a stream without the refused reply in it.
  ASSERT_TRUE(client.Connect(path));
  EXPECT_FALSE(client.Call(std::vector<std::uint8_t>(11, 0)));
  EXPECT_EQ(server.ServedFrames(), 1) << "a request over the client's own limit is not sent";
}

TEST_F(LocalSocketTest, AClientRefusesAServerOfAnotherUser) {
  ASSERT_TRUE(StartReversing());
  TLocalSocketClient client;
  // The check works in the other direction too: a client that does not accept the server's user
  // ends up unconnected.
  client.AcceptServer = [](const TPeerCredentials&) { return false; };
  EXPECT_FALSE(client.Connect(path));
  EXPECT_FALSE(client.Connected());
}

TEST_F(LocalSocketTest, AStaleSocketIsReplacedButALiveOneOrAFileIsLeft) {
  {
    TLocalSocketServer first;
    ASSERT_TRUE(first.Start(path, [](const std::vector<std::uint8_t>& r) { return r; }));
    std::string error;
    // A socket that still has a server behind it must not be taken over, so the second start fails
    // and says so.
    EXPECT_FALSE(server.Start(
        path, [](const std::vector<std::uint8_t>& r) { return r; }, {}, &error));
    EXPECT_NE(error.find("in use"), std::string::npos) << error;
    // A crash would leave the socket file behind: make one that nobody serves.
    first.Stop();
    EXPECT_FALSE(std::filesystem::exists(path)) << "a stopped server removes its socket";
  }
  // bind creates the socket file and close does not remove it, which leaves just what a crashed
  // server would: a file nobody listens on.
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ::close(fd);
  ASSERT_TRUE(StartReversing());
  server.Stop();

  // An ordinary file at the path is neither replaced nor removed, and its text must still be there
  // after the failed start.
  std::ofstream(path) << "a user's file";
  EXPECT_FALSE(server.Start(path, [](const std::vector<std::uint8_t>& r) { return r; }));
  std::ifstream in(path);
  std::string kept;
  std::getline(in, kept);
  EXPECT_EQ(kept, "a user's file");
}

TEST_F(LocalSocketTest, StopEndsIdleConnectionsAndRemovesTheSocket) {
  ASSERT_TRUE(StartReversing());
  TLocalSocketClient a, b;
  ASSERT_TRUE(a.Connect(path));
  // This client connects but sends nothing, so Stop has to end a connection that is only waiting.
  ASSERT_TRUE(b.Connect(path));
  ASSERT_TRUE(a.Call(Bytes("x")));
  server.Stop();
  EXPECT_FALSE(server.Active());
  EXPECT_TRUE(a.ServerClosed(1000));
  EXPECT_TRUE(b.ServerClosed(1000));
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(LocalSocketTest, ConnectionsBeyondTheLimitAreTurnedAway) {
  TLocalServerOptions options;
  options.MaxConnections = 1;
  ASSERT_TRUE(StartReversing(options));
  TLocalSocketClient a, b;
  ASSERT_TRUE(a.Connect(path));
  ASSERT_TRUE(a.Call(Bytes("x")));
  // The connection itself is made, and being over the limit shows only as a call without a reply.
  ASSERT_TRUE(b.Connect(path));
  EXPECT_FALSE(b.Call(Bytes("y")));
  EXPECT_TRUE(a.Call(Bytes("z"))) << "the first connection goes on";
  a.Close();
  // Once the first has gone, a new one is served.
  bool served = false;
  // The server may notice the closed connection a little later, so this tries up to 50 times, 20
  // ms apart, which is about a second of waiting.
  for (int i = 0; i < 50 && !served; ++i) {
    TLocalSocketClient c;
    ASSERT_TRUE(c.Connect(path));
    served = c.Call(Bytes("w")).has_value();
    if (!served) ::usleep(20000);
  }
  EXPECT_TRUE(served);
}

// Saves XDG_RUNTIME_DIR and puts it back afterwards, because the environment belongs to the whole
// process and would reach later tests.
struct LocalSocketPathTest : ::testing::Test {
  std::string saved;
  // Tells a variable that was unset from one that was empty, so that TearDown restores the right
  // state.
  bool had = false;
  std::string folder;
  void SetUp() override {
    if (const char* v = std::getenv("XDG_RUNTIME_DIR")) {
      had = true;
      saved = v;
    }
    std::string t = ::testing::TempDir() + "runXXXXXX";
    ASSERT_NE(::mkdtemp(t.data()), nullptr);
    folder = t;
  }
  void TearDown() override {
    if (had)
      ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    else
      ::unsetenv("XDG_RUNTIME_DIR");
    std::filesystem::remove_all(folder);
  }
};

TEST_F(LocalSocketPathTest, TheSocketLivesInAPrivateFolderOfTheRuntimeFolder) {
  ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
  std::string error;
  const std::string p = LocalSocketPath("MECNamedPipeServer", &error);
  EXPECT_EQ(p, folder + "/Vexa-Weave/MECNamedPipeServer") << error;
  struct stat st {};
  // The test creates only the outer folder. The inner one comes from LocalSocketPath itself and
  // must be closed to group and others.
  ASSERT_EQ(::stat((folder + "/Vexa-Weave").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(LocalSocketPathTest, ARuntimeFolderThatIsMissingOrOpenToOthersGivesNoPath) {
  std::string error;
  ::unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(LocalSocketPath("S", &error), "");
  EXPECT_FALSE(error.empty());
  ::chmod(folder.c_str(), 0755);
  ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
  // Cleared so that the text checked next cannot be left over from the call before.
  error.clear();
  EXPECT_EQ(LocalSocketPath("S", &error), "");
  EXPECT_NE(error.find("not a private folder"), std::string::npos) << error;
  ::chmod(folder.c_str(), 0700);
  ::mkdir((folder + "/Vexa-Weave").c_str(), 0777);
  ::chmod((folder + "/Vexa-Weave").c_str(), 0770);
  // The explicit chmod above matters because mkdir's mode is reduced by the umask, which could
  // have removed the group's rights and made the folder acceptable.
  EXPECT_EQ(LocalSocketPath("S"), "") << "our own folder opened to the group is refused too";
  EXPECT_EQ(LocalSocketPath(std::string(200, 'n')), "") << "too long for a socket address";
}

}  // namespace local_socket_test
