// The tasks of the task list window and their files: a 32-bit count of
// tasks, then each task's fields in a fixed order. The columns the window
// shows are kept in "TodoWeave.Ini".
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Errors.h"

enum class TTodoPriority : std::uint8_t { Lowest, Low, Normal, High, Highest };
enum class TTodoStatus : std::uint8_t { NotStarted, Completed, InProgress, Deferred };

struct TTodoItem {
  std::string Subject;
  int Completion = 0;  // 0..100
  double DueDate = 0;  // days since 30 December 1899; 0 is none
  double CreationDate = 0;
  double CompletionDate = 0;
  bool Complete = false;
  TTodoPriority Priority = TTodoPriority::Normal;
  TTodoStatus Status = TTodoStatus::NotStarted;
  std::string Resource;  // the customer
  std::string Notes;
  double TotalTime = 0;
  bool operator==(const TTodoItem&) const = default;
};

class ETodoFileError : public EWeaveError {
public:
  using EWeaveError::EWeaveError;
};

// Throws ETodoFileError for a file that is missing, truncated or not a task list.
std::vector<TTodoItem> ReadTodoFile(const std::string& path);
// Through a temporary file; false with LastWriteError().
bool SaveTodoFile(const std::string& path, const std::vector<TTodoItem>& items);

inline constexpr int TodoColumnCount = 11;
// The settings keys in the list's column order (Reference, Notes, Customer, ...).
extern const std::array<const char*, TodoColumnCount> TodoColumnKeys;
// The order in which the window adds the shown columns: "Complete" first.
extern const std::array<int, TodoColumnCount> TodoColumnReadOrder;

struct TTodoSettings {
  std::array<bool, TodoColumnCount> Shown{};
  std::string FileName;
};
// [Field] keys "True" or "False", "True" when missing; [History] "Filename".
TTodoSettings ReadTodoSettings(const std::string& iniPath, const std::string& defaultFile);
bool SaveTodoSettings(const std::string& iniPath, const TTodoSettings& settings);
// The date of now, in days since 30 December 1899.
double TodoNow();

// The list's texts: "Trés basse" .. "Urgente", "Non commencée" .. "Reportée".
extern const std::array<const char*, 5> TodoPriorityTexts;
extern const std::array<const char*, 4> TodoStatusTexts;
// A task's cell as the list shows it: dates "d/MM/yyyy" ("None" for none),
// completion "40%", total time "2.5h", complete "x" or empty.
std::string TodoCellText(const TTodoItem& item, int column);
// An edit of a cell in the list's form (a number for completion and total
// time may come without its sign); false, nothing changed, for a text the
// column cannot take.
bool ApplyTodoEdit(TTodoItem& item, int column, const std::string& text);
// Ordered by a column, keeping the order of equal tasks.
void SortTodoItems(std::vector<TTodoItem>& items, int column, bool ascending);
