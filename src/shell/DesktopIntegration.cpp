/*
 * Registers the fabric file type and a launcher for the current user. RegisterFabricFileType
 * builds the texts with DesktopEntryText and MimePackageText, writes each file through
 * WriteWhenDifferent, and then runs the cache tools only for what changed, so a run with nothing
 * new writes nothing and starts no process. One failed file does not stop the others; it only sets
 * Failed in the result.
 */
#include "shell/DesktopIntegration.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/Files.h"

extern char** environ;

namespace {

// True means the file now holds the text. The changed flag is set only when something was written
// and is not reset here, so the caller starts it at false.
bool WriteWhenDifferent(const std::string& path, const std::string& text, bool& changed) {
  if (auto old = ReadFileText(path); old && *old == text) return true;
  if (!ForceDirectories(ExtractFileDir(path)) || !WriteFileAtomic(path, text)) return false;
  changed = true;
  return true;
}

// Runs a cache tool when it is installed; its result does not matter.
void RunQuietly(std::vector<std::string> argv) {
  std::vector<char*> args;
  // The pointers refer into argv's strings, which stay alive and unchanged until the call returns.
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", 0, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", 0, 0);
  pid_t pid = 0;
  // Searches PATH; when the tool cannot be started there is no child to wait for.
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) {
    int status = 0;
    // Collects the child, which would otherwise remain as a zombie, and holds the caller until the
    // tool is done.
    waitpid(pid, &status, 0);
  }
  posix_spawn_file_actions_destroy(&actions);
}

// Values of a desktop entry escape backslashes and control characters.
std::string EscapeValue(std::string_view s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

// Gives the Exec form only; DesktopEntryText escapes the result once more as a desktop entry
// value. So a$b first becomes "a\$b", quotes included, and then "a\\$b" in the file.
std::string QuoteExecArgument(std::string_view arg) {
  static constexpr std::string_view Reserved = " \t\n\"'\\><~|&;$*?#()`=%";
  // An empty argument needs quotes too, or it would vanish from the line.
  bool needs = arg.empty() || arg.find_first_of(Reserved) != std::string_view::npos;
  std::string out;
  for (char c : arg) {
    if (c == '%') out += "%%";  // field codes start with %, even inside quotes
    else if (needs && (c == '"' || c == '`' || c == '$' || c == '\\')) {
      // These four characters keep a special meaning inside double quotes.
      out += '\\';
      out += c;
    } else out += c;
  }
  return needs ? "\"" + out + "\"" : out;
}

std::string DesktopEntryText(std::string_view programPath, std::string_view iconPath) {
  std::string text;
  text += "[Desktop Entry]\n";
  text += "Type=Application\n";
  text += "Version=1.0\n";
  text += "Name=Vexa-Weave\n";
  text += "GenericName=Woven fabric CAD\n";
  text += "Comment=Design dobby and jacquard fabrics\n";
  // %f: the launcher passes one local file path, read as the fabric to open.
  text += EscapeValue("Exec=" + QuoteExecArgument(programPath) + " %f") + "\n";
  text += EscapeValue("Icon=" + std::string(iconPath)) + "\n";
  text += "Terminal=false\n";
  text += "Categories=Graphics;Engineering;\n";
  text += "MimeType=" + std::string(FabricMimeType) + ";\n";
  return text;
}

std::string MimePackageText() {
  std::string text;
  text += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  text += "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
  text += "  <mime-type type=\"" + std::string(FabricMimeType) + "\">\n";
  text += "    <comment>Vexa-Weave file</comment>\n";
  text += "    <glob pattern=\"*.zqf\"/>\n";
  text += "    <glob pattern=\"*.ZQF\"/>\n";
  text += "  </mime-type>\n";
  text += "</mime-info>\n";
  return text;
}

// A relative XDG_DATA_HOME is ignored. The result is empty when HOME is missing too, which
// RegisterFabricFileType reports as Failed.
std::string UserDataHome() {
  if (const char* d = std::getenv("XDG_DATA_HOME"); d && *d == '/') return d;
  if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share";
  return {};
}

TDesktopIntegrationResult RegisterFabricFileType(const std::string& programPath, const std::string& programFolder,
                                                 const std::string& dataHome, const std::string& iconSource) {
  TDesktopIntegrationResult r;
  if (FileExists(IncludeTrailingSlash(programFolder) + "noReg.txt")) {
    r.Skipped = true;
    return r;
  }
  if (dataHome.empty()) {
    r.Failed = true;
    return r;
  }
  const std::string home = IncludeTrailingSlash(dataHome);
  std::string iconPath = home + "icons/hicolor/scalable/apps/vexa-weave.svg";
  bool iconChanged = false;
  if (auto icon = ReadFileText(iconSource)) {
    if (!WriteWhenDifferent(iconPath, *icon, iconChanged)) r.Failed = true;
  } else {
    // Without a readable icon source the launcher names the icon by theme name instead of by path.
    iconPath = "vexa-weave";
  }
  bool desktopChanged = false, mimeChanged = false;
  if (!WriteWhenDifferent(home + "applications/" + std::string(DesktopFileName),
                          DesktopEntryText(programPath, iconPath), desktopChanged))
    r.Failed = true;
  if (!WriteWhenDifferent(home + "mime/packages/vexa-weave-zqf.xml", MimePackageText(), mimeChanged)) r.Failed = true;
  r.Changed = iconChanged || desktopChanged || mimeChanged;
  // The database tools read the files just written, so they run last.
  if (mimeChanged) RunQuietly({"update-mime-database", home + "mime"});
  if (desktopChanged) RunQuietly({"update-desktop-database", home + "applications"});
  return r;
}
