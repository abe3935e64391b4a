/*
 * Holds a one-shot output file name for the next print document and draws random spool names,
 * trying each by creating its file until one is free.
 */
#include "reports/PrintService.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <random>

#include "platform/Files.h"

TPrintService& TPrintService::Instance() {
  static TPrintService service;
  return service;
}

std::string TPrintService::TakeOutputFile() {
  std::string name;
  name.swap(PrintToFileName);
  return name;
}

std::string MakeSpoolPrintFileName(const std::string& spoolFolder) {
  static std::mt19937 random{std::random_device{}()};
  std::uniform_int_distribution<int> number(0, 999999);
  const std::string folder = IncludeTrailingSlash(spoolFolder.empty() ? std::string(".") : spoolFolder);
  return CreateExclusiveSpoolFile([&] { return folder + "Print" + std::to_string(number(random)) + ".prn"; });
}

std::string CreateExclusiveSpoolFile(const std::function<std::string()>& nextName) {
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const std::string name = nextName();
    // O_EXCL makes the test and the creation one step, so two processes can't both take a name.
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      return name;
    }
    // Only a taken name is worth another draw; a missing folder would fail again.
    if (errno != EEXIST) return {};
  }
  return {};
}
