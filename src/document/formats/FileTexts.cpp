/*
 * Builds the messages for files that cannot be read or are refused. A message travels as a list of
 * parts, text keys mixed with plain text, and is looked up only when ComposeFileText joins it, so
 * a caller can still add the file name with NamingFile.
 */
#include "document/formats/FileTexts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Translation.h"
#include "platform/UserInterface.h"

std::string FileText(std::string_view key) {
  auto& store = TTranslationStore::Instance();
  if (store.HasKey(FileTextTable, key)) return store.Text(FileTextTable, key);
  return LangText(key);
}

std::string ComposeFileText(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& p : parts) out += p.rfind("IDS_", 0) == 0 ? FileText(p) : p;
  return out;
}

void ShowFileMessage(const std::vector<std::string>& parts) { UI().ShowMessage(ComposeFileText(parts)); }

std::vector<std::string> UnreadableFileParts(const std::string& fileName, std::uint64_t maxBytes) {
  struct stat st {};
  if (::stat(fileName.c_str(), &st) != 0) {
    if (errno == EACCES) return {"IDS_1133", fileName, " cannot be read: permission denied."};
    return {"IDS_1133", fileName, "IDS_1134"};
  }
  if (S_ISDIR(st.st_mode)) return {"IDS_1133", fileName, " is a folder, not a file."};
  if (!S_ISREG(st.st_mode)) return {"IDS_1133", fileName, " is not a regular file."};
  // The open is only a probe: stat can succeed on a file that this process may not read.
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == EACCES || errno == EPERM) return {"IDS_1133", fileName, " cannot be read: permission denied."};
    return {"IDS_1135", " (", fileName, ")"};
  }
  ::close(fd);
  // The size comes last, so a missing permission is reported first; a file of exactly maxBytes is
  // not too large.
  if (maxBytes > 0 && std::uint64_t(st.st_size) > maxBytes) return {"IDS_1133", fileName, " is too large to be read."};
  return {"IDS_1135", " (", fileName, ")"};
}

std::vector<std::string> NamingFile(std::vector<std::string> parts, const std::string& fileName) {
  parts.insert(parts.end(), {" (", fileName, ")"});
  return parts;
}
