/*
 * Reaches sibling programs of the same user through local sockets. Activating an item first looks
 * for the sibling's socket: if one answers, the command goes there as a copy-data message followed
 * by a foreground request, otherwise the program is started with the same text as its argument.
 * Messages pass through SendWindowMessage, which makes a new connection for each call, encodes the
 * frame and waits for a 4-byte result. Items read the message name, sender id and start function
 * from the switcher that owns them, so they must not be used after it. Destroying the switcher
 * asks the siblings marked FreeOnClose to close.
 */
#include "shell/ModuleSwitcher.h"

#include <dirent.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "platform/Files.h"
#include "platform/LocalSocket.h"

extern char** environ;

namespace {

// The lambda takes unsigned char because toupper is undefined for negative values, which a plain
// char above 127 can be.
std::string SwitcherUpper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
  return s;
}

// The executable's name as FindProcessByName compares it: no folder, no extension.
std::string SwitcherBareName(const std::string& path) {
  std::string name = ExtractFileName(path);
  const auto dot = name.rfind('.');
  // Only the last extension goes, and a leading dot is kept: "/opt/SpoolForm.exe" gives
  // "SPOOLFORM", ".tool" gives ".TOOL".
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return SwitcherUpper(name);
}

void PutU32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
}

// Does no bounds check: the caller must have made sure that at + bytes lies within b. Each byte is
// widened before its shift, since the 8-byte wParam needs shifts up to 56.
std::uint64_t GetLE(std::span<const std::uint8_t> b, std::size_t at, int bytes) {
  std::uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= std::uint64_t(b[at + std::size_t(i)]) << (8 * i);
  return v;
}

// 20 bytes: message at 0, wParam at 4, dwData at 12, data size at 16. DecodeWindowMessage uses
// these offsets as plain numbers, so a change of layout must be made in both functions and here.
constexpr std::size_t WindowMessageHead = 4 + 8 + 4 + 4;
// A command line and its values: well under the socket layer's frame limit.
constexpr std::size_t MaxCopyDataBytes = 256 * 1024;

}  // namespace

namespace SiblingWindows {

std::string WindowByClass(const std::string& className) {
  return LocalSocketPath("window-class-" + SanitizeFileName(className));
}

std::string WindowByCaption(const std::string& caption) {
  return LocalSocketPath("window-caption-" + SanitizeFileName(caption));
}

std::vector<std::uint8_t> EncodeWindowMessage(const TWindowMessage& m) {
  std::vector<std::uint8_t> b;
  b.reserve(WindowMessageHead + m.Data.size());
  PutU32(b, m.Message);
  // Low half first, so that the two writes form the little-endian int64 read back at offset 4:
  // 0x100000002 becomes 02 00 00 00 01 00 00 00.
  PutU32(b, std::uint32_t(std::uint64_t(m.WParam)));
  PutU32(b, std::uint32_t(std::uint64_t(m.WParam) >> 32));
  PutU32(b, m.DwData);
  PutU32(b, std::uint32_t(m.Data.size()));
  b.insert(b.end(), m.Data.begin(), m.Data.end());
  return b;
}

std::optional<TWindowMessage> DecodeWindowMessage(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < WindowMessageHead) return std::nullopt;
  TWindowMessage m;
  m.Message = std::uint32_t(GetLE(bytes, 0, 4));
  m.WParam = std::int64_t(GetLE(bytes, 4, 8));
  m.DwData = std::uint32_t(GetLE(bytes, 12, 4));
  const std::uint64_t count = GetLE(bytes, 16, 4);
  // The size test above keeps this subtraction from wrapping. A 25-byte frame passes only with a
  // count of 5; both a cut frame and one with trailing bytes are refused.
  if (count > MaxCopyDataBytes || bytes.size() - WindowMessageHead != count) return std::nullopt;
  m.Data.assign(bytes.begin() + std::ptrdiff_t(WindowMessageHead), bytes.end());
  return m;
}

TWindowMessage CopyDataMessage(const std::string& text, std::int64_t sender) {
  TWindowMessage m;
  m.Message = WmCopyData;
  m.WParam = sender;
  m.Data.assign(text.begin(), text.end());
  // The zero is part of Data and counts towards MaxCopyDataBytes: "TESTME=SUSPENDJOB" travels as
  // 18 bytes.
  m.Data.push_back(0);
  return m;
}

bool WindowExists(const std::string& window) {
  if (window.empty()) return false;
  TLocalSocketClient client;
  // A successful connection is the whole test; no message is sent to the window.
  return client.Connect(window);
}

std::optional<std::int32_t> SendWindowMessage(const std::string& window, const TWindowMessage& m, int timeoutMs) {
  // Refuses what DecodeWindowMessage would reject at the other end, before any connection is made.
  if (window.empty() || m.Data.size() > MaxCopyDataBytes) return std::nullopt;
  TLocalSocketClient client;
  if (!client.Connect(window)) return std::nullopt;
  const auto reply = client.Call(EncodeWindowMessage(m), timeoutMs);
  if (!reply || reply->size() != 4) return std::nullopt;
  // The narrowing restores the sign: FF FF FF FF is read as -1.
  return std::int32_t(GetLE(*reply, 0, 4));
}

}  // namespace SiblingWindows

bool ForceForegroundWindow(const std::string& window, int delayMs) {
  if (delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
  SiblingWindows::TWindowMessage m;
  m.Message = SiblingWindows::WmForeground;
  m.WParam = std::int64_t(::getpid());
  const auto result = SiblingWindows::SendWindowMessage(window, m);
  // A missing answer and any result other than 1 both count as not in front.
  return result && *result == 1;
}

bool FindProcessByName(const std::string& name, bool terminate) {
  // Only the case is changed here, while the process names also lose their extension: pass
  // "SpoolForm", not "SpoolForm.exe".
  const std::string wanted = SwitcherUpper(name);
  std::unique_ptr<DIR, int (*)(DIR*)> proc(::opendir("/proc"), ::closedir);
  if (!proc) return false;
  while (dirent* e = ::readdir(proc.get())) {
    const std::string pid = e->d_name;
    // /proc also holds entries such as "self" and "meminfo"; the all-digit names are the
    // processes.
    if (pid.empty() || !std::all_of(pid.begin(), pid.end(), [](unsigned char c) { return std::isdigit(c); })) continue;
    // The name the process was started under; comm is cut to 15 characters.
    std::string argv0, comm;
    {
      // Arguments in cmdline are separated by zero bytes, so reading up to the first one yields
      // argv[0]. Kernel threads have an empty cmdline and can match by comm alone; a process that
      // ends meanwhile leaves both strings empty and is passed over.
      std::ifstream f("/proc/" + pid + "/cmdline", std::ios::binary);
      std::getline(f, argv0, '\0');
    }
    {
      std::ifstream f("/proc/" + pid + "/comm");
      std::getline(f, comm);
    }
    if ((!argv0.empty() && SwitcherBareName(argv0) == wanted) || (!comm.empty() && SwitcherBareName(comm) == wanted)) {
      if (terminate) {
        ::kill(pid_t(std::atol(pid.c_str())), SIGTERM);
        // Gives the process half a second to act on the signal. The true returned afterwards means
        // that a match was found, not that it has ended.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
      }
      return true;
    }
  }
  return false;
}

bool ProgramCanStart(const std::string& fileName) {
  if (fileName.empty()) return false;
  auto executable = [](const std::string& p) {
    struct stat st{};
    // The regular-file test is needed because X_OK also succeeds for folders that may be searched.
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
  };
  // A name with a slash is not looked up on the PATH, which is also how posix_spawnp treats it.
  if (fileName.find('/') != std::string::npos) return executable(fileName);
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "/usr/bin:/bin";
  std::size_t at = 0;
  while (at <= folders.size()) {
    // The last folder has no colon after it, so npos is cut to the length. For "/usr/bin:/bin" the
    // pieces are 0 to 8 and 9 to 13; at then becomes 14 and the loop ends.
    const auto end = std::min(folders.find(':', at), folders.size());
    const std::string folder = folders.substr(at, end - at);
    if (!folder.empty() && executable(folder + "/" + fileName)) return true;
    at = end + 1;
  }
  return false;
}

std::optional<std::int64_t> StartSiblingProcess(const std::vector<std::string>& argv) {
  if (argv.empty() || argv[0].empty()) return std::nullopt;
  std::vector<char*> args;
  // The pointers borrow the strings of argv, which outlive the spawn call; the list must end with
  // a null pointer.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawnp(&pid, argv[0].c_str(), nullptr, nullptr, args.data(), environ) != 0) return std::nullopt;
  return std::int64_t(pid);
}

void TModuleItem::SetCommand(const std::string& command) { command_ = SwitcherUpper(command); }

std::string TModuleItem::BuildMessage() const {
  // The main switcher's item gives "TESTME=SUSPENDJOB|MESSAGE=Hello there".
  std::string text = owner_->Messagename() + command_;
  for (const auto& line : Values) text += "|" + line;
  return text;
}

std::string TModuleItem::DisplayName(const std::string& fallback) const {
  if (command_.empty() && Caption.empty()) return fallback;
  return command_ + " [" + Caption + "]";
}

std::string TModuleItem::FindWindow() const {
  const std::string w = SearchMode == TMSSearchMode::smByFormcaption ? SiblingWindows::WindowByCaption(FormCaption)
                                                                       : SiblingWindows::WindowByClass(ClassName);
  return SiblingWindows::WindowExists(w) ? w : std::string();
}

void TModuleItem::Activate() {
  // Must run before BuildMessage, which reads Values on both paths below.
  if (OnValues) OnValues(*this, Values);
  // With MultipleInstances the search is skipped, so window_ is empty and each activation starts
  // another program.
  window_ = MultipleInstances ? std::string() : FindWindow();
  if (!window_.empty()) {
    // The result is ignored: the window is asked forward even when the command got no answer. An
    // item without a command only brings the window forward.
    if (!command_.empty()) SiblingWindows::SendWindowMessage(window_, SiblingWindows::CopyDataMessage(BuildMessage(), owner_->SenderId));
    ForceForegroundWindow(window_, 0);
    return;
  }
  std::vector<std::string> argv{FileName};
  if (!command_.empty()) argv.push_back(BuildMessage());
  if (owner_->Start)
    if (auto pid = owner_->Start(argv)) processId_ = *pid;
}

bool TModuleItem::Available() const {
  return (!MultipleInstances && !FindWindow().empty()) || ProgramCanStart(FileName);
}

TModuleSwitcher::TModuleSwitcher() : SenderId(std::int64_t(::getpid())), Start(StartSiblingProcess) {
  SetMessagename("MODULE");
}

TModuleSwitcher::~TModuleSwitcher() {
  for (const auto& item : items_) {
    if (!item->FreeOnClose) continue;
    // Our own window may carry the caption that an item looks for.
    if (item->SearchMode == TMSSearchMode::smByFormcaption && !MainCaption.empty() && item->FormCaption == MainCaption)
      continue;
    // The window is looked up afresh, so a sibling that this switcher did not start is closed too.
    const std::string w = item->FindWindow();
    if (w.empty()) continue;
    SiblingWindows::TWindowMessage close;
    close.Message = SiblingWindows::WmClose;
    // The short timeout limits how long a sibling that does not answer can hold up the shutdown.
    SiblingWindows::SendWindowMessage(w, close, 1000);
  }
}

void TModuleSwitcher::SetMessagename(const std::string& name) {
  messagename_ = SwitcherUpper(name);
  // The empty test guards back(). "module" becomes "MODULE=", "TESTME=" stays as it is, and an
  // empty name becomes "=".
  if (messagename_.empty() || messagename_.back() != '=') messagename_ += '=';
}

TModuleItem& TModuleSwitcher::Add() {
  // Items are held by pointer, so a reference returned earlier stays valid when the vector grows.
  items_.push_back(std::make_unique<TModuleItem>(*this));
  return *items_.back();
}

void SetUpMainModuleSwitcher(TModuleSwitcher& switcher) {
  switcher.SetMessagename("TESTME=");
  TModuleItem& spool = switcher.Add();
  spool.FileName = "SpoolForm.exe";
  spool.ClassName = "TSpoolForm";
  spool.Caption = "Suspend Printer Job";
  spool.Hint = "Hello... look, it works";
  spool.ShowCaption = true;
  // The search goes by ClassName, so FormCaption can stay empty; Caption is only display text.
  spool.SearchMode = TMSSearchMode::smByClassname;
  spool.SetCommand("SUSPENDJOB");
  spool.Values = {"MESSAGE=Hello there"};
  spool.FreeOnClose = true;
  spool.MultipleInstances = false;
}
