#include "catalogue/TodoList.h"

#include <algorithm>
#include <cmath>
#include <chrono>

#include "platform/BinaryStream.h"
#include "platform/Files.h"
#include "platform/IniFile.h"

namespace {

// The smallest record: empty texts and every number.
constexpr std::uint64_t MinRecordBytes = 4 + 1 + 8 * 3 + 1 + 1 + 1 + 4 + 4 + 8;
constexpr std::uint64_t MaxTodoFileSize = 64u << 20;

}  // namespace

const std::array<const char*, TodoColumnCount> TodoColumnKeys = {
    "Reference", "Notes",      "Customer",  "Status",    "Priority", "Complete",
    "Completion", "CreateDate", "DueDate", "ComplDate", "TotalTime"};
const std::array<int, TodoColumnCount> TodoColumnReadOrder = {5, 0, 1, 2, 3, 4, 6, 7, 8, 9, 10};

std::vector<TTodoItem> ReadTodoFile(const std::string& path) {
  const std::string name = ExtractFileName(path);
  auto bytes = ReadFileBytes(path, MaxTodoFileSize + 1);
  if (!bytes) throw ETodoFileError("Cannot read the task list " + name);
  if (bytes->size() > MaxTodoFileSize) throw ETodoFileError("The task list " + name + " is too large");
  std::vector<TTodoItem> items;
  try {
    TBinaryReader r(*bytes);
    const std::int32_t count = r.ReadI32();
    if (count < 0 || std::uint64_t(count) > r.Remaining() / MinRecordBytes)
      throw ETodoFileError("The task list " + name + " is not a task list file");
    for (std::int32_t i = 0; i < count; ++i) {
      TTodoItem t;
      t.Subject = r.ReadRawString();
      t.Completion = r.ReadU8();
      t.DueDate = r.ReadDouble();
      t.CreationDate = r.ReadDouble();
      t.CompletionDate = r.ReadDouble();
      t.Complete = r.ReadBool();
      const auto priority = r.ReadU8(), status = r.ReadU8();
      // Dates are days from 30 December 1899 up to the year 9999: anything
      // else (not a number, infinite) would be turned into a date unchecked.
      const auto date = [](double d) { return std::isfinite(d) && std::fabs(d) <= 2958466.0; };
      if (t.Completion > 100 || priority > 4 || status > 3 || !date(t.DueDate) || !date(t.CreationDate) ||
          !date(t.CompletionDate))
        throw ETodoFileError("The task list " + name + " is not a task list file");
      t.Priority = TTodoPriority(priority);
      t.Status = TTodoStatus(status);
      t.Resource = r.ReadRawString();
      t.Notes = r.ReadRawString();
      t.TotalTime = r.ReadDouble();
      if (!std::isfinite(t.TotalTime)) throw ETodoFileError("The task list " + name + " is not a task list file");
      items.push_back(std::move(t));
    }
    if (r.Remaining() != 0) throw ETodoFileError("The task list " + name + " is not a task list file");
  } catch (const ETodoFileError&) {
    throw;
  } catch (const EWeaveError&) {
    throw ETodoFileError("The task list " + name + " is truncated");
  }
  return items;
}

bool SaveTodoFile(const std::string& path, const std::vector<TTodoItem>& items) {
  TBinaryWriter w;
  w.WriteI32(std::int32_t(items.size()));
  for (const auto& t : items) {
    w.WriteRawString(t.Subject);
    w.WriteU8(std::uint8_t(std::clamp(t.Completion, 0, 100)));
    w.WriteDouble(t.DueDate);
    w.WriteDouble(t.CreationDate);
    w.WriteDouble(t.CompletionDate);
    w.WriteU8(t.Complete ? 1 : 0);
    w.WriteU8(std::uint8_t(t.Priority));
    w.WriteU8(std::uint8_t(t.Status));
    w.WriteRawString(t.Resource);
    w.WriteRawString(t.Notes);
    w.WriteDouble(t.TotalTime);
  }
  return WriteFileAtomic(path, w.Bytes());
}

TTodoSettings ReadTodoSettings(const std::string& iniPath, const std::string& defaultFile) {
  TIniFile ini(iniPath);
  TTodoSettings s;
  for (int i = 0; i < TodoColumnCount; ++i) s.Shown[std::size_t(i)] = ini.ReadString("Field", TodoColumnKeys[std::size_t(i)], "True") == "True";
  s.FileName = ini.ReadString("History", "Filename", defaultFile);
  return s;
}

bool SaveTodoSettings(const std::string& iniPath, const TTodoSettings& s) {
  TIniFile ini(iniPath);
  ini.WriteString("History", "Filename", s.FileName);
  for (int i = 0; i < TodoColumnCount; ++i) ini.WriteTrueFalse("Field", TodoColumnKeys[std::size_t(i)], s.Shown[std::size_t(i)]);
  return ini.UpdateFile();
}

double TodoNow() {
  using namespace std::chrono;
  const double unixDays = duration<double>(system_clock::now().time_since_epoch()).count() / 86400.0;
  return unixDays + 25569.0;
}
