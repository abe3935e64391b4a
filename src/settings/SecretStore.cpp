#include "settings/SecretStore.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/UserInterface.h"

extern char** environ;

namespace {

constexpr const char* SecretService = "vexa-weave";
// "No secret service answers: the password is kept in a file that only you can read:"
constexpr const char* SecretFallbackNotice = "SecretFileFallback";

std::string SecretToolPath() {
  const char* path = std::getenv("PATH");
  if (!path || !std::getenv("DBUS_SESSION_BUS_ADDRESS")) return {};
  std::stringstream dirs(path);
  std::string dir;
  while (std::getline(dirs, dir, ':'))
    if (!dir.empty() && ::access((dir + "/secret-tool").c_str(), X_OK) == 0) return dir + "/secret-tool";
  return {};
}

// Runs the desktop's secret tool; the secret goes through its standard input
// and output, never its arguments.
bool SecretToolRun(const std::vector<std::string>& args, const std::string& input, std::string* output) {
  const std::string tool = SecretToolPath();
  if (tool.empty()) return false;
  int in[2], out[2];
  if (::pipe2(in, O_CLOEXEC) != 0) return false;
  if (::pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]);
    ::close(in[1]);
    return false;
  }
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, in[0], 0);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv{const_cast<char*>(tool.c_str())};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, tool.c_str(), &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  ::close(in[0]);
  ::close(out[1]);
  if (rc != 0) {
    ::close(in[1]);
    ::close(out[0]);
    return false;
  }
  if (!input.empty()) (void)!::write(in[1], input.data(), input.size());
  ::close(in[1]);
  std::string got;
  char buf[512];
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) got.append(buf, std::size_t(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (output) *output = got;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The file: one "name=hex of value" a line.
std::map<std::string, std::string> SecretFileRead(const std::string& file) {
  std::map<std::string, std::string> m;
  std::ifstream f(file);
  std::string line;
  while (std::getline(f, line)) {
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string value;
    const auto hex = [](char ch) { return ch >= 'a' ? ch - 'a' + 10 : ch >= 'A' ? ch - 'A' + 10 : ch - '0'; };
    for (std::size_t k = eq + 1; k + 1 < line.size(); k += 2) value.push_back(char(hex(line[k]) << 4 | hex(line[k + 1])));
    m[line.substr(0, eq)] = value;
  }
  return m;
}

void SecretFileWrite(const std::string& file, const std::map<std::string, std::string>& m) {
  std::filesystem::create_directories(std::filesystem::path(file).parent_path());
  // Earlier saves used this fixed name; one that was killed left the secret in it.
  std::remove((file + ".tmp").c_str());
  std::string text;
  for (const auto& [name, value] : m) {
    text += name + "=";
    char hex[3];
    for (unsigned char ch : value) {
      std::snprintf(hex, sizeof hex, "%02x", ch);
      text += hex;
    }
    text += "\n";
  }
  // The atomic save's temporary is private from its creation, and those of
  // killed saves are removed the next time the folder is written.
  const bool ok = WriteFileAtomicPrivate(file, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  std::fill(text.begin(), text.end(), '\0');
  if (!ok) throw EFileError("The secrets file " + file + " cannot be written");
}

}  // namespace

TSecretStore::TSecretStore(std::string folder, bool useDesktopService)
    : folder_(std::move(folder)), desktop_(useDesktopService && !SecretToolPath().empty()), wanted_(useDesktopService) {
  if (!folder_.empty() && folder_.back() != '/') folder_ += '/';
}

std::optional<std::string> TSecretStore::Get(const std::string& name) const {
  if (desktop_) {
    std::string out;
    if (SecretToolRun({"lookup", "service", SecretService, "name", name}, "", &out)) return out;
  }
  const auto m = SecretFileRead(FileName());
  const auto it = m.find(name);
  if (it == m.end()) return std::nullopt;
  return it->second;
}

void TSecretStore::Set(const std::string& name, const std::string& value) {
  if (desktop_ && SecretToolRun({"store", "--label=Vexa-Weave " + name, "service", SecretService, "name", name}, value, nullptr))
    return;
  const bool first = !FileExists(FileName());
  auto m = SecretFileRead(FileName());
  m[name] = value;
  SecretFileWrite(FileName(), m);
  // Said once, when the file is made: where a secret service was wanted and none answers.
  if (first && wanted_) ShowLangMessage(SecretFallbackNotice, " " + FileName());
}

void TSecretStore::Remove(const std::string& name) {
  if (desktop_) SecretToolRun({"clear", "service", SecretService, "name", name}, "", nullptr);
  auto m = SecretFileRead(FileName());
  if (m.erase(name)) SecretFileWrite(FileName(), m);
}
