/*
 * Finds the fabric file to open among the program's arguments. ParseCommandLine takes the first
 * argument that is a usable path, has PathOfUri decode it when it is a URI, makes it absolute and
 * lets PlainPath tidy it.
 */
#include "shell/CommandLine.h"

#include "platform/Files.h"

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "file:///x/a%20b.zqf" -> "/x/a b.zqf"; only local files are taken.
std::optional<std::string> PathOfUri(const std::string& uri) {
  std::string rest = uri.substr(7);
  // Dropping 9 of the 10 characters keeps the slash, so "localhost/x" becomes "/x"; another host
  // name fails the next test.
  if (rest.rfind("localhost/", 0) == 0) rest = rest.substr(9);
  if (rest.empty() || rest[0] != '/') return std::nullopt;
  std::string out;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    // For "%20" this gives 2 * 16 + 0 = 32, a space; an incomplete escape is kept as written.
    if (rest[i] == '%' && i + 2 < rest.size() && HexValue(rest[i + 1]) >= 0 && HexValue(rest[i + 2]) >= 0) {
      char c = char(HexValue(rest[i + 1]) * 16 + HexValue(rest[i + 2]));
      // A zero byte would cut the path short in C file calls.
      if (c == '\0') return std::nullopt;
      out += c;
      i += 2;
    } else out += rest[i];
  }
  return out;
}

// Without "." folders and doubled slashes, as a file dialog names the file.
// ".." stays: through a link it need not lead to the folder before it.
std::string PlainPath(const std::string& path) {
  std::string out;
  std::size_t at = 0;
  while (at < path.size()) {
    const std::size_t slash = path.find('/', at);
    const std::size_t end = slash == std::string::npos ? path.size() : slash;
    const std::string_view part(path.data() + at, end - at);
    if (!part.empty() && part != ".") {
      out += '/';
      out += part;
    }
    at = end + 1;
  }
  return out.empty() ? "/" : out;
}

}  // namespace

TCommandLine ParseCommandLine(const std::vector<std::string>& args, const std::string& currentFolder) {
  TCommandLine cl;
  bool options = true;
  for (const auto& a : args) {
    if (options && a == "--") {
      options = false;
      continue;
    }
    if (options && !a.empty() && a[0] == '-') continue;
    if (a.empty() || cl.FabricFile) continue;
    std::optional<std::string> path = a;
    if (a.rfind("file://", 0) == 0) path = PathOfUri(a);
    // A refused URI does not use up the choice; a later argument can still be taken.
    if (!path) continue;
    if ((*path)[0] != '/') path = IncludeTrailingSlash(currentFolder) + *path;
    cl.FabricFile = PlainPath(*path);
  }
  return cl;
}
