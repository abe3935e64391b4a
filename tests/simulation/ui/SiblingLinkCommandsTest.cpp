/*
 * Checks the command that sends the simulation of the open fabric to a separate garment-mapping
 * program, and the module switcher entry that reaches the spooler window. The fixture plays the
 * other side with two independent halves: a process found by its name, and a local socket server
 * that decodes requests into a recording peer. A test can start both, the process alone, or
 * neither, and then reads what the peer recorded, the messages shown to the user and the log file.
 * Process name and printer profile are globals, so they are changed per test and put back
 * afterwards.
 */
#include "simulation/ui/SiblingLinkCommands.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <filesystem>
#include <mutex>

#include "../../support/MainWindowFixture.h"
#include "../../support/PrivateRuntimeFolder.h"
#include "TwillFixture.h"
#include "colour/CMProfile.h"
#include "imaging/DffFormat.h"
#include "platform/LocalSocket.h"
#include "shell/MappingService.h"
#include "shell/ModuleSwitcher.h"
#include "simulation/ui/SimulationCommands.h"

namespace {

using TB = std::vector<std::uint8_t>;

// Keeps the arguments of the last transfer and a count of the transfers. The lock makes one
// transfer's fields change together, and setting answer to false makes the peer refuse while still
// recording what it got.
struct TMappingPeer : IMappingService {
  std::mutex mutex;
  int calls = 0;
  std::string name;
  double dpiX = 0, dpiY = 0;
  TB image;
  bool answer = true;
  std::int32_t Sum(std::int32_t a, std::int32_t b) override { return a + b; }
  double GetServerTime() override { return 0; }
  bool SendSimulation(const std::string& n, double x, double y, const TB& bytes) override {
    std::lock_guard<std::mutex> lock(mutex);
    ++calls;
    name = n;
    dpiX = x;
    dpiY = y;
    image = bytes;
    return answer;
  }
};

// The result is the smallest multiple of the repeat that reaches 300: 5 x 56 = 280 falls short, so
// 8 and 7 give 6 x 56 = 336, while 299 has to double to 598.
TEST(MappingSimulation, RepeatsOfAtLeast300AndTheDesignName) {
  EXPECT_EQ(MappingSimulationRepeat(CommonRepeat(8, 7)), 336);
  EXPECT_EQ(MappingSimulationRepeat(400), 400);
  EXPECT_EQ(MappingSimulationRepeat(300), 300);
  EXPECT_EQ(MappingSimulationRepeat(299), 598);
  EXPECT_EQ(MappingSimulationRepeat(1), 300);
  EXPECT_EQ(MappingDesignName("/home/u/Chemise bleue.zqf", "Ciel"), "Chemise bleue_Ciel");
  EXPECT_EQ(MappingDesignName("twill.zqf", ""), "twill_Main Colorway");
  // The name is cut at the extension, so a file name without one contributes nothing and only the
  // underscore and the default colourway are left.
  EXPECT_EQ(MappingDesignName("abc", ""), "_Main Colorway");
}

class SiblingLinkCommandsTest : public WindowFixture {
 protected:
  SiblingLinkCommandsTest() : WindowFixture({"sibling", 7, false}) {}
  fixture::TPrivateRuntimeFolder runtime;
  TMappingPeer program;
  TLocalSocketServer service;
  // Zero means no process was started. TearDown must test for it, because kill with pid 0 would
  // signal the whole process group of the test.
  pid_t mappingProcess = 0;
  // Initialised while the fixture is constructed, before Prepare replaces the global profile, so
  // TearDown can restore the earlier one.
  std::shared_ptr<TCMProfile> keptPrinterProfile = PrinterProfile;

  void Prepare() override {
    // Tests run side by side, and any of their stand-ins would count as running.
    MappingProgramName() = "DARidivAvi" + std::to_string(::getpid());
    PrinterProfile = OpenCMProfile(WEAVE_BUILD_RESOURCES_DIR "/colour/CMProfileStandard.cmp");
    dm.Settings.DataRootFolder = dir + "data/";
    simfixture::MakeTwill(dm);
    dm.Doc().FabricFileName = "twill.zqf";
  }
  void Attach() override {
    AttachSimulationCommands(*form, dm);
    AttachSiblingLinkCommands(*form, dm);
  }
  // The service stops first, since its handler uses this fixture's program. The killed child is
  // also waited for, or it would stay behind as a zombie.
  void TearDown() override {
    service.Stop();
    if (mappingProcess > 0) {
      ::kill(mappingProcess, SIGKILL);
      ::waitpid(mappingProcess, nullptr, 0);
    }
    WindowFixture::TearDown();
    PrinterProfile = keptPrinterProfile;
    MappingProgramName() = "DARidivAvi";
  }
  // The garment-mapping program: its process and its service.
  void StartMappingProgram(bool withService = true) {
    // The lookup goes by process name, so a harmless sleep binary is copied under the expected
    // name. Its 30 seconds also bound its life if TearDown never runs.
    const std::string executable = dir + MappingProgramName();
    std::filesystem::copy_file("/bin/sleep", executable);
    auto pid = StartSiblingProcess({executable, "30"});
    ASSERT_TRUE(pid);
    mappingProcess = pid_t(*pid);
    // Polls for at most 200 x 10 ms, about two seconds, until the new process can be found by
    // name.
    for (int i = 0; i < 200 && !FindProcessByName(MappingProgramName(), false); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Leaves a program that runs but has nobody listening on its socket.
    if (!withService) return;
    TLocalServerOptions options;
    options.MaxFrameBytes = MaxMappingFrameBytes;
    ASSERT_TRUE(service.Start(LocalSocketPath(MappingServerId),
                              [this](const TB& r) { return InvokeMappingService(program, r); }, options));
  }
  void Send() {
    form->Actions().RunUpdates();
    Run("ActSendToMapping");
  }
};

TEST_F(SiblingLinkCommandsTest, FollowsTheSimulationCommandAndNeedsTheMappingProgram) {
  form->Actions().RunUpdates();
  EXPECT_EQ(Act("ActSendToMapping")->isEnabled(), Act("ActSimuler")->isEnabled());
  Send();
  ASSERT_EQ(ui.Messages.size(), 1u);
  // rfind with start position 0 can only match at the beginning, so this is a prefix test.
  EXPECT_EQ(ui.Messages[0].rfind("Vexa-Dress N'EST PAS EN MARCHE", 0), 0u);
  EXPECT_EQ(program.calls, 0);
}

TEST_F(SiblingLinkCommandsTest, TheSimulationGoesToTheMappingProgramAsADesignFile) {
  StartMappingProgram();
  Send();
  EXPECT_TRUE(ui.Messages.empty()) << (ui.Messages.empty() ? "" : ui.Messages[0]);
  ASSERT_EQ(program.calls, 1);
  EXPECT_EQ(program.name, "twill_Main Colorway");
  EXPECT_GT(program.dpiX, 0);
  EXPECT_EQ(program.dpiX, program.dpiY);
  const TDffPicture dff = ReadDff(program.image, false);
  EXPECT_GT(dff.Width, 0);
  // Compared as whole numbers, so a fraction lost or rounded in the file does not matter unless it
  // crosses an integer.
  EXPECT_EQ(int(dff.DpiX), int(program.dpiX));
  EXPECT_FALSE(dff.Named);
  // The fabric is as it was, and the temporary picture is gone.
  EXPECT_EQ(dm.Doc().WarpRepeat, 2);
  EXPECT_EQ(dm.Doc().WeftRepeat, 2);
  EXPECT_FALSE(FileExists(PrivateTempFolder() + "mapping.bmp"));
  EXPECT_FALSE(FileExists(dir + "data/weave to dress.log"));
}

TEST_F(SiblingLinkCommandsTest, ARefusedTransferIsReportedWithItsLog) {
  StartMappingProgram();
  program.answer = false;
  dm.Doc().ColourwayWeftNames[0] = "Ciel";
  Send();
  EXPECT_EQ(program.name, "twill_Ciel");
  ASSERT_EQ(ui.Messages.size(), 1u);
  EXPECT_EQ(ui.Messages[0].rfind("LE TRANSFERT DE SIMULATION VERS Vexa-Dress", 0), 0u);
  // A missing log becomes an empty text, which then fails the prefix check below instead of being
  // dereferenced.
  const std::string log = ReadFileText(dir + "data/weave to dress.log").value_or("");
  EXPECT_EQ(log.rfind("Starting simulation\r\nSimulation done\r\nLoading simulation from temp file\r\n", 0), 0u) << log;
  EXPECT_NE(log.find("Sending Simulation\r\n"), std::string::npos);
}

// The process is found but no socket answers, so the error comes from the connection and not from
// the check for a running program.
TEST_F(SiblingLinkCommandsTest, AServiceThatDoesNotAnswerEndsTheCommandWithItsError) {
  StartMappingProgram(false);
  Send();
  ASSERT_EQ(ui.Messages.size(), 1u);
  EXPECT_NE(ui.Messages[0].find("garment-mapping service"), std::string::npos) << ui.Messages[0];
  EXPECT_EQ(dm.Doc().WarpRepeat, 2);
}

TEST_F(SiblingLinkCommandsTest, TheSpoolerEntryIsOfferedOnlyWhileItCanBeReached) {
  TModuleSwitcher* switcher = MainModuleSwitcher(*form);
  ASSERT_TRUE(switcher);
  QAction* spool = ModuleSwitcherAction(*form, 0);
  ASSERT_TRUE(spool);
  EXPECT_EQ(spool->text(), "Suspend Printer Job");
  EXPECT_EQ(spool->toolTip(), "Hello... look, it works");
  EXPECT_FALSE(spool->isEnabled()) << "no spooler window and no such program";

  std::mutex mutex;
  std::vector<std::string> texts;
  // Declared after the mutex and the texts, so it is destroyed before the locals its handler
  // refers to.
  TLocalSocketServer window;
  ASSERT_TRUE(window.Start(SiblingWindows::WindowByClass("TSpoolForm"), [&](const TB& r) {
    auto m = SiblingWindows::DecodeWindowMessage(r);
    std::lock_guard<std::mutex> lock(mutex);
    // The last byte of the copied data is its terminator and is left out of the text.
    if (m && m->Message == SiblingWindows::WmCopyData) texts.emplace_back(m->Data.begin(), m->Data.end() - 1);
    return TB{1, 0, 0, 0};
  }));
  // The entry was disabled above; its state is worked out again here, now that the window's socket
  // exists.
  RefreshModuleSwitcherActions(*form);
  ASSERT_TRUE(spool->isEnabled());
  spool->trigger();
  std::lock_guard<std::mutex> lock(mutex);
  EXPECT_EQ(texts, std::vector<std::string>{"TESTME=SUSPENDJOB|MESSAGE=Hello there"});
}

}  // namespace
