/*
 * Checks how the program talks to its sibling programs: finding, starting, signalling and closing
 * them through window messages, and calling the mapping program through a proxy. Local sockets
 * stand for the siblings' windows, so both ends of each exchange run inside the test process. A
 * switcher item either sends its command to a listening window or starts the program, and a
 * replaceable Start function records the latter. Message layouts are compared with bytes written
 * out by hand, which pins the wire format independently of the encoder. A peer or server must be
 * listening before the call that is meant to reach it.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include "../support/PrivateRuntimeFolder.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/LocalSocket.h"
#include "shell/MappingService.h"
#include "shell/ModuleSwitcher.h"

namespace {

using TB = std::vector<std::uint8_t>;
using namespace SiblingWindows;

// A sibling's window: a socket that logs the window messages it is sent.
struct TSiblingWindowPeer {
  TLocalSocketServer server;
  std::mutex mutex;
  std::vector<TWindowMessage> received;
  explicit TSiblingWindowPeer(const std::string& window) {
    // The handler appends under the mutex and Received() copies under the same one, so a test
    // never reads the list while it is being changed.
    EXPECT_TRUE(server.Start(window, [this](const TB& request) {
      auto m = DecodeWindowMessage(request);
      std::lock_guard<std::mutex> lock(mutex);
      if (m) received.push_back(*m);
      // The same four bytes are returned whether or not the request could be decoded; an
      // undecodable one is merely left out of the log.
      return TB{1, 0, 0, 0};
    }));
  }
  std::vector<TWindowMessage> Received() {
    std::lock_guard<std::mutex> lock(mutex);
    return received;
  }
};

struct SiblingLinksTest : ::testing::Test {
  // Built before the test body and destroyed after it, so it outlives the peers and switchers a
  // test creates as locals.
  fixture::TPrivateRuntimeFolder runtime;
  std::vector<std::vector<std::string>> started;
  // Replaces the switcher's Start, so activating an item launches nothing. The arguments are kept
  // in order, and 4242 is the process id the item should then remember.
  void Recording(TModuleSwitcher& s) {
    s.Start = [this](const std::vector<std::string>& argv) -> std::optional<std::int64_t> {
      started.push_back(argv);
      return 4242;
    };
  }
};

TEST(ModuleSwitcherNames, MessagenameIsUpperCaseWithOneEqualsSign) {
  TModuleSwitcher s;
  EXPECT_EQ(s.Messagename(), "MODULE=");
  // The stored name ends in one '=' whether or not it was typed, and an inner '=' is kept: "a=b"
  // becomes "A=B=". Empty input leaves just the sign.
  struct {
    const char* typed;
    const char* stored;
  } cases[] = {{"testme", "TESTME="}, {"TestMe=", "TESTME="}, {"a=b", "A=B="}, {"", "="}};
  for (const auto& c : cases) {
    s.SetMessagename(c.typed);
    EXPECT_EQ(s.Messagename(), c.stored) << c.typed;
  }
}

TEST(ModuleSwitcherNames, TheSpoolerEntryBuildsItsMessage) {
  TModuleSwitcher s;
  SetUpMainModuleSwitcher(s);
  ASSERT_EQ(s.Items().size(), 1u);
  const TModuleItem& spool = *s.Items()[0];
  // The name ends in '=', so the command follows it directly; further values are joined with '|'.
  EXPECT_EQ(spool.BuildMessage(), "TESTME=SUSPENDJOB|MESSAGE=Hello there");
  EXPECT_EQ(spool.DisplayName("x"), "SUSPENDJOB [Suspend Printer Job]");
  TModuleItem& bare = s.Add();
  // An item with no command or description shows the name passed in as fallback.
  EXPECT_EQ(bare.DisplayName("TModuleItem"), "TModuleItem");
  bare.SetCommand("print");
  EXPECT_EQ(bare.Command(), "PRINT");
}

TEST(SiblingWindowMessages, CopyDataLayoutByHand) {
  const TB bytes = EncodeWindowMessage(CopyDataMessage("AB", 0x0102));
  // Low byte first: message 0x4A in four bytes, WParam 0x0102 in eight, DwData in four, then the
  // data length in four. The length is 3 for "AB" because the closing zero is counted.
  const TB expected = {0x4A, 0, 0, 0,  0x02, 0x01, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0,  3, 0, 0, 0,  'A', 'B', 0};
  EXPECT_EQ(bytes, expected);
  const auto back = DecodeWindowMessage(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->WParam, 0x0102);
  // A count that does not match the bytes is no message.
  TB cut = bytes;
  cut.pop_back();
  EXPECT_FALSE(DecodeWindowMessage(cut));
  // Five bytes can't even hold the 20 bytes that precede the data.
  EXPECT_FALSE(DecodeWindowMessage(TB(5, 0)));
}

TEST_F(SiblingLinksTest, ARunningWindowGetsTheCommandThenComesForward) {
  TModuleSwitcher s;
  SetUpMainModuleSwitcher(s);
  Recording(s);
  TModuleItem& spool = *s.Items()[0];
  int valuesAsked = 0;
  // Called while the message is being built, so values added here end up after the fixed ones, as
  // "|JOB=7".
  spool.OnValues = [&](TModuleItem&, std::vector<std::string>& values) {
    ++valuesAsked;
    values.push_back("JOB=7");
  };
  // The window has to exist before Activate(), otherwise the item would start the program.
  TSiblingWindowPeer peer(WindowByClass("TSpoolForm"));
  EXPECT_TRUE(spool.Available());
  spool.Activate();
  EXPECT_EQ(valuesAsked, 1);
  EXPECT_TRUE(started.empty()) << "the running program is not started again";
  const auto got = peer.Received();
  // Two messages in this order: the command as copied data, then the request to come forward.
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].Message, WmCopyData);
  // WParam carries the sender's process id, which here is also the receiver's.
  EXPECT_EQ(got[0].WParam, std::int64_t(::getpid()));
  EXPECT_EQ(got[0].DwData, 0u);
  const std::string text = "TESTME=SUSPENDJOB|MESSAGE=Hello there|JOB=7";
  EXPECT_EQ(std::string(got[0].Data.begin(), got[0].Data.end()), text + std::string(1, '\0'));
  EXPECT_EQ(got[1].Message, WmForeground);
  EXPECT_EQ(spool.LastWindow(), WindowByClass("TSpoolForm"));
}

TEST_F(SiblingLinksTest, WithoutAWindowOrWithMultipleInstancesTheProgramIsStarted) {
  TModuleSwitcher s;
  SetUpMainModuleSwitcher(s);
  Recording(s);
  TModuleItem& spool = *s.Items()[0];
  spool.Activate();
  ASSERT_EQ(started.size(), 1u);
  // With no window to send to, the message travels as the new program's one argument.
  EXPECT_EQ(started[0], (std::vector<std::string>{"SpoolForm.exe", "TESTME=SUSPENDJOB|MESSAGE=Hello there"}));
  EXPECT_EQ(spool.LastProcessId(), 4242);
  EXPECT_FALSE(spool.Available()) << "no window, and no such program here";

  TSiblingWindowPeer peer(WindowByClass("TSpoolForm"));
  // Multiple instances bypass the running window: two more starts make three, and the peer hears
  // nothing.
  spool.MultipleInstances = true;
  spool.Activate();
  spool.Activate();
  EXPECT_EQ(started.size(), 3u);
  EXPECT_TRUE(peer.Received().empty());

  // By caption, and without a command: the file name alone.
  TModuleItem& editor = s.Add();
  // An item with no command has no message, so neither an argument nor copied data is produced,
  // only the start or the WmForeground.
  editor.FileName = "sh";
  editor.SearchMode = TMSSearchMode::smByFormcaption;
  editor.FormCaption = "Editor - x";
  EXPECT_TRUE(editor.Available()) << "on the PATH";
  editor.Activate();
  EXPECT_EQ(started.back(), std::vector<std::string>{"sh"});
  TSiblingWindowPeer window(WindowByCaption("Editor - x"));
  editor.Activate();
  ASSERT_EQ(window.Received().size(), 1u);
  EXPECT_EQ(window.Received()[0].Message, WmForeground);
}

TEST_F(SiblingLinksTest, ClosingTheSwitcherClosesItsFreeOnCloseWindows) {
  TSiblingWindowPeer spoolWindow(WindowByClass("TSpoolForm"));
  TSiblingWindowPeer keptWindow(WindowByClass("TKept"));
  {
    // The inner scope makes the switcher's destructor run, and send its close messages, before the
    // peers are examined.
    TModuleSwitcher s;
    SetUpMainModuleSwitcher(s);
    TModuleItem& kept = s.Add();
    kept.ClassName = "TKept";
    kept.FreeOnClose = false;
  }
  ASSERT_EQ(spoolWindow.Received().size(), 1u);
  EXPECT_EQ(spoolWindow.Received()[0].Message, WmClose);
  EXPECT_TRUE(keptWindow.Received().empty());
}

TEST_F(SiblingLinksTest, ProcessesAreFoundByNameInAnyCaseAndEnded) {
  const std::string folder = PrivateTempFolder() + "proc-" + NewGuidText() + "/";
  ForceDirectories(folder);
  // A name of this test's own: the process list is the machine's, and tests run side by side.
  const std::string id = std::to_string(::getpid());
  const std::string program = folder + "DARidivAvi" + id + ".exe";
  // A renamed copy of sleep gives a process whose name is known and which lasts long enough to be
  // found, 30 seconds at most.
  std::filesystem::copy_file("/bin/sleep", program);
  const auto pid = StartSiblingProcess({program, "30"});
  ASSERT_TRUE(pid);
  bool found = false;
  // The new process may take a moment to appear under its name, so the search is repeated for up
  // to 200 waits of 10 ms, two seconds in all.
  for (int i = 0; i < 200 && !(found = FindProcessByName("daridivavi" + id, false)); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(found);
  // The name lacks its last digit, so a match by prefix would wrongly succeed.
  EXPECT_FALSE(FindProcessByName("DARidivAvi" + id.substr(0, id.size() - 1), false));
  // With true as second argument the process found is also ended.
  EXPECT_TRUE(FindProcessByName("DARIDIVAVI" + id, true));
  int status = 0;
  // Waiting reaps the child; until then a dead child still has an entry in the process list. The
  // status then shows that a signal ended it and not the end of its sleep.
  EXPECT_EQ(::waitpid(pid_t(*pid), &status, 0), pid_t(*pid));
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_FALSE(FindProcessByName("DARidivAvi" + id, false));
  std::filesystem::remove_all(folder);
}

TEST(MappingMessages, SumLayoutByHandAndContractChecks) {
  TMappingMessage sum;
  sum.Name = "Sum";
  sum.Fields = {{"A", std::int32_t(2)}, {"B", std::int32_t(-1)}};
  TB expected;
  // Text is a four-byte length, low byte first, followed by the characters. Writing the size into
  // one byte is enough for these short names: "MappingLibrary" gives 14, 0, 0, 0.
  auto text = [&expected](const std::string& s) {
    expected.insert(expected.end(), {std::uint8_t(s.size()), 0, 0, 0});
    expected.insert(expected.end(), s.begin(), s.end());
  };
  text("MappingLibrary");
  text("Sum");
  text("MappingService");
  text("A");
  expected.insert(expected.end(), {2, 0, 0, 0});
  text("B");
  // -1 as a 32-bit two's complement number.
  expected.insert(expected.end(), {0xFF, 0xFF, 0xFF, 0xFF});
  EXPECT_EQ(EncodeMappingMessage(sum), expected);
  EXPECT_EQ(std::get<std::int32_t>(DecodeMappingMessage(expected).Fields[1].Value), -1);

  TB extra = expected;
  // A message must be used up exactly: one byte too many is refused just like one too few.
  extra.push_back(0);
  EXPECT_THROW(DecodeMappingMessage(extra), EMappingError);
  TB cut(expected.begin(), expected.end() - 1);
  EXPECT_THROW(DecodeMappingMessage(cut), EMappingError);
  // Field names are part of the contract for Sum, so a wrong one is refused before anything is
  // sent.
  sum.Fields[0].Name = "X";
  EXPECT_THROW(EncodeMappingMessage(sum), EMappingError);
}

struct TFakeMappingProgram : IMappingService {
  std::string name;
  double dpiX = 0, dpiY = 0;
  TB image;
  bool answer = true;
  std::int32_t Sum(std::int32_t a, std::int32_t b) override { return a + b; }
  double GetServerTime() override { return 46000.5; }
  bool SendSimulation(const std::string& n, double x, double y, const TB& bytes) override {
    // Throws before the fields are assigned, so a refused call leaves the last accepted one in
    // place.
    if (n == "refuse") throw std::runtime_error("no room for it");
    name = n;
    dpiX = x;
    dpiY = y;
    image = bytes;
    return answer;
  }
};

TEST_F(SiblingLinksTest, TheProxyCallsTheMappingProgramOverItsSocket) {
  TMappingService_Proxy absent(LocalSocketPath(MappingServerId));
  // The proxy can be built with no server present; it is the call that fails.
  EXPECT_THROW(absent.Sum(1, 2), EMappingError) << "no server";

  TFakeMappingProgram program;
  TLocalSocketServer server;
  TLocalServerOptions options;
  // The image sent below is 3,145,728 bytes by itself, so the server is given the mapping
  // protocol's frame limit.
  options.MaxFrameBytes = MaxMappingFrameBytes;
  // The handler refers to program, which is declared before server and therefore destroyed after
  // it.
  ASSERT_TRUE(server.Start(LocalSocketPath(MappingServerId),
                           [&program](const TB& request) { return InvokeMappingService(program, request); }, options));
  TMappingService_Proxy proxy(LocalSocketPath(MappingServerId));
  EXPECT_EQ(proxy.Sum(40, 2), 42);
  EXPECT_DOUBLE_EQ(proxy.GetServerTime(), 46000.5);
  TB image(3 << 20);
  // Neighbouring bytes differ (0, 31, 62, ...), so a lost or shifted piece of the image would show
  // in the comparison.
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = std::uint8_t(i * 31);
  EXPECT_TRUE(proxy.SendSimulation("Article_Main Colorway", 150, 120, image));
  EXPECT_EQ(program.name, "Article_Main Colorway");
  EXPECT_EQ(program.dpiX, 150);
  EXPECT_EQ(program.dpiY, 120);
  EXPECT_EQ(program.image, image);
  program.answer = false;
  // A false answer is an ordinary result and is returned, whereas a failure in the service is
  // thrown.
  EXPECT_FALSE(proxy.SendSimulation("x", 1, 1, {}));
  try {
    proxy.SendSimulation("refuse", 1, 1, {});
    ADD_FAILURE() << "the error reply throws";
  } catch (const EMappingError& e) {
    // The text of the service's exception crosses the socket and comes back in the proxy's own
    // exception type.
    EXPECT_STREQ(e.what(), "no room for it");
  }
}

}  // namespace
