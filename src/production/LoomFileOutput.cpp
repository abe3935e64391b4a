/*
 * Saves finished loom data in one atomic write and turns the exceptions of an export step into a
 * message and a false result, so the format writers can simply throw.
 */
#include "production/LoomFileOutput.h"

#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/TextCodec.h"
#include "platform/UserInterface.h"

void SaveLoomFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  // An empty path is refused before any write is tried and raises the same error as a failed
  // write.
  if (path.empty() || !WriteFileAtomic(path, bytes)) throw EFileError("Unable to write the file " + path);
}

void SaveLoomFile(const std::string& path, std::string_view text) {
  SaveLoomFile(path, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::string JoinCrLf(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += Utf8ToAnsi(l) + "\r\n";
  return out;
}

bool RunLoomStep(const std::function<void()>& step) {
  try {
    step();
    return true;
  } catch (const ERefusedValue& e) {
    UI().ShowMessage(e.what(), TMsgKind::Warning);
  } catch (const EWeaveError& e) {
    UI().ShowMessage(e.what(), TMsgKind::Error);
  }
  return false;
}
