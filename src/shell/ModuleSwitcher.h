// Links to sibling programs of the same user: a module switcher whose items
// start a sibling program, or find its running window, send it a one-line
// command and bring it forward. A sibling's "window" is a local socket under
// the user's runtime folder, named after its window class or caption; a
// window message is one frame (message, wParam, dwData, data) answered by an
// int32 result, as SendMessage returns it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

enum class TMSSearchMode { smByClassname, smByFormcaption };

namespace SiblingWindows {
inline constexpr std::uint32_t WmClose = 0x0010;
inline constexpr std::uint32_t WmCopyData = 0x004A;
// The request to come to the foreground; the answer is 1 when the window is in front.
inline constexpr std::uint32_t WmForeground = 0x8001;

struct TWindowMessage {
  std::uint32_t Message = 0;
  std::int64_t WParam = 0;  // the sender: its process id
  std::uint32_t DwData = 0;
  std::vector<std::uint8_t> Data;  // for WM_COPYDATA, cbData bytes
};

// The socket of the window of that class or caption; empty without a runtime folder.
std::string WindowByClass(const std::string& className);
std::string WindowByCaption(const std::string& caption);
// Layout, little-endian: uint32 message, int64 wParam, uint32 dwData, uint32 cbData, cbData bytes.
std::vector<std::uint8_t> EncodeWindowMessage(const TWindowMessage& m);
// Nothing for bytes that are not exactly one message.
std::optional<TWindowMessage> DecodeWindowMessage(std::span<const std::uint8_t> bytes);
// A WM_COPYDATA of text with its terminating zero.
TWindowMessage CopyDataMessage(const std::string& text, std::int64_t sender);
// Whether a window of this user answers at that socket.
bool WindowExists(const std::string& window);
// Sends and waits for the result; nothing when no window answered.
std::optional<std::int32_t> SendWindowMessage(const std::string& window, const TWindowMessage& m, int timeoutMs = 5000);
}  // namespace SiblingWindows

// Waits delayMs when not 0, then asks the window to come forward; whether it is in front.
bool ForceForegroundWindow(const std::string& window, int delayMs);
// Whether a process of that executable name (without folder and extension,
// compared in upper case) runs; with terminate the first one is ended.
bool FindProcessByName(const std::string& name, bool terminate);
// Whether fileName can be started: an executable file, or one on the PATH.
bool ProgramCanStart(const std::string& fileName);

class TModuleSwitcher;

class TModuleItem {
public:
  explicit TModuleItem(TModuleSwitcher& owner) : owner_(&owner) {}

  std::string FileName, ClassName, FormCaption, Caption, Hint;
  bool ShowCaption = false;
  TMSSearchMode SearchMode = TMSSearchMode::smByClassname;
  std::vector<std::string> Values;
  bool FreeOnClose = true;
  bool MultipleInstances = false;
  // Fired first at every activation, so that the owner can fill Values.
  std::function<void(TModuleItem& item, std::vector<std::string>& values)> OnValues;

  void SetCommand(const std::string& command);  // stored in upper case
  const std::string& Command() const { return command_; }
  // Messagename + Command, then "|" + each line of Values.
  std::string BuildMessage() const;
  // "%s [%s]" of Command and Caption, or fallback when both are empty.
  std::string DisplayName(const std::string& fallback) const;
  // The running window, found by caption or class.
  std::string FindWindow() const;
  // Sends the command to the running window and brings it forward, or starts
  // the program with the command; a failed start is silent.
  void Activate();
  // Whether activating can reach the program: its window answers or it can be started.
  bool Available() const;

  const std::string& LastWindow() const { return window_; }
  std::int64_t LastProcessId() const { return processId_; }

private:
  TModuleSwitcher* owner_;
  std::string command_;
  std::string window_;
  std::int64_t processId_ = 0;
};

class TModuleSwitcher {
public:
  TModuleSwitcher();
  // Closes the windows of the FreeOnClose items, except one with this
  // program's own caption.
  ~TModuleSwitcher();
  TModuleSwitcher(const TModuleSwitcher&) = delete;
  TModuleSwitcher& operator=(const TModuleSwitcher&) = delete;

  // Stored in upper case, with "=" appended when it does not end in one.
  void SetMessagename(const std::string& name);
  const std::string& Messagename() const { return messagename_; }
  TModuleItem& Add();
  const std::vector<std::unique_ptr<TModuleItem>>& Items() const { return items_; }

  std::string MainCaption;  // this program's main window caption
  std::int64_t SenderId;    // sent as wParam: this process
  // Starts a program with its arguments; the new process id, or nothing.
  std::function<std::optional<std::int64_t>(const std::vector<std::string>& argv)> Start;

private:
  std::string messagename_;
  std::vector<std::unique_ptr<TModuleItem>> items_;
};

// Starts argv[0] (looked up on the PATH) with the other arguments, not waited for.
std::optional<std::int64_t> StartSiblingProcess(const std::vector<std::string>& argv);

// The main window's switcher: the print spooler program.
void SetUpMainModuleSwitcher(TModuleSwitcher& switcher);
