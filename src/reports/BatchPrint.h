// The batch print: a list of tasks (fabric file, print sheet, colourways),
// its task list file (".tsk"), and the run that prints every task through
// the report run's batch mode, optionally into spool print files recorded in
// the spooler's table.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "reports/ReportRun.h"

class TDM;
class TPrintSpoolTable;

class TMultiPrintTaskList {
public:
  static constexpr int Capacity = 300;
  static constexpr std::int32_t FileVersion = 1;

  const std::vector<TMultiplePrint>& Tasks() const { return tasks_; }
  int Count() const { return int(tasks_.size()); }
  // False when the list is full or no colourway is given: nothing added.
  bool Add(const std::string& fabricFile, const std::string& sheetFile, const std::vector<std::int32_t>& colourways);
  void Clear() { tasks_.clear(); }

  std::vector<std::uint8_t> Serialize() const;
  // Replaces the tasks; throws ERefusedValue for a damaged, newer or too
  // long list, the list left as it was.
  void Parse(std::span<const std::uint8_t> bytes);
  // False with LastWriteError() when the file could not be written.
  bool Save(const std::string& path) const;
  // Throws EFileError when unreadable, ERefusedValue as Parse.
  void Load(const std::string& path);

private:
  std::vector<TMultiplePrint> tasks_;
};

// What the batch asks of its window.
struct TBatchPrintHost {
  // The progress dialog over 0 .. last; each step its position and two lines.
  std::function<void(int last)> StartProgress;
  std::function<void(int position, const std::string& line1, const std::string& line2)> Progress;
  std::function<void()> EndProgress;
  std::function<bool()> Cancelled;
  // Lets pending window messages run.
  std::function<void()> ProcessMessages;
  // Runs command 0 (before) or 1 (after a spooled run) of the main window's
  // module list: the spooler program.
  std::function<void(int item)> ActivateModule;
  std::function<std::string()> PrinterName;
};

class TBatchPrint {
public:
  TBatchPrint(TDM& dm, TReportRun& run, IReportFrontEnd& frontEnd) : dm_(dm), run_(run), frontEnd_(frontEnd) {}
  // Prints every task (after the question); spool: the open spool table, or
  // null when the run does not spool. False when the user said No.
  bool Print(const TMultiPrintTaskList& tasks, double copies, TPrintSpoolTable* spool, const TBatchPrintHost& host);
  // The step log of the last run, as saved after a failure.
  const std::vector<std::string>& Log() const { return log_; }
  // Where the log is saved after a failure.
  std::string LogFile() const;

private:
  TDM& dm_;
  TReportRun& run_;
  IReportFrontEnd& frontEnd_;
  std::vector<std::string> log_;
};
