// The report engine: checks a template against its data, then prepares it
// into display-list pages. Bands print over datasets (a master band over
// its dataset, detail bands over the records linked to the master's
// record), stretch to their content and break pages; memo texts fill their
// [..] fields, [DATE], [TIME], [PAGE#], [TOTALPAGES#] (two passes) and the
// user functions. Nothing here draws on a device.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "reports/ReportDisplayList.h"
#include "reports/ReportTemplate.h"

class TDataSet;

// One dataset as the engine reads it.
class IReportDataSet {
public:
  virtual ~IReportDataSet() = default;
  virtual bool HasField(const std::string& field) const = 0;
  // Only the records whose field equals value; an empty field clears it.
  virtual void SetLink(const std::string& field, const std::string& value) = 0;
  virtual void First() = 0;
  virtual void Next() = 0;
  virtual bool Eof() const = 0;
  virtual std::string Text(const std::string& field) const = 0;
  virtual std::vector<std::uint8_t> Bytes(const std::string& field) const = 0;

  // Where the dataset stands (its link, the records passed since First), so
  // that an object may look at other records and put the band's record back.
  struct TPlace {
    std::string LinkField, LinkValue;
    std::int64_t Steps = 0;
  };
  virtual TPlace Place() const = 0;
  void Restore(const TPlace& place) {
    SetLink(place.LinkField, place.LinkValue);
    for (std::int64_t i = 0; i < place.Steps && !Eof(); ++i) Next();
  }
};

// Rows of texts in memory.
class TMemoryReportDataSet : public IReportDataSet {
public:
  std::vector<std::string> Fields;
  std::vector<std::vector<std::string>> Rows;
  bool HasField(const std::string& field) const override;
  void SetLink(const std::string& field, const std::string& value) override;
  void First() override;
  void Next() override;
  bool Eof() const override;
  std::string Text(const std::string& field) const override;
  std::vector<std::uint8_t> Bytes(const std::string& field) const override;
  TPlace Place() const override;

private:
  bool Visible(std::size_t row) const;
  int FieldOf(const std::string& field) const;
  std::string linkField_, linkValue_;
  std::size_t pos_ = 0;
  std::int64_t steps_ = 0;
};

// A table of the data module.
class TTableReportDataSet : public IReportDataSet {
public:
  explicit TTableReportDataSet(TDataSet& table) : table_(table) {}
  ~TTableReportDataSet() override;
  bool HasField(const std::string& field) const override;
  void SetLink(const std::string& field, const std::string& value) override;
  void First() override;
  void Next() override;
  bool Eof() const override;
  std::string Text(const std::string& field) const override;
  std::vector<std::uint8_t> Bytes(const std::string& field) const override;
  TPlace Place() const override;

private:
  TDataSet& table_;
  bool filtered_ = false;
  std::string linkField_, linkValue_;
  std::int64_t steps_ = 0;
};

// A user function: numeric arguments, a text (empty when it has no value).
using TReportUserFunction = std::function<std::string(std::span<const long double> arguments)>;

// The engine's texts that a template may show ("Page", the zoom names ...)
// come from the translation store in the report language.
std::string ReportEngineText(const std::string& key);

// What an object sees while it is drawn.
class TReportContext {
public:
  int Page = 1;
  int TotalPages = 1;
  // Date and time of the preparation, as the templates print them.
  std::string DateText, TimeText;
  std::map<std::string, IReportDataSet*, std::less<>> DataSets;
  std::map<std::string, TReportUserFunction, std::less<>> Functions;

  // The value of one expression (without its brackets); throws ERefusedValue
  // for an unknown dataset, field or function.
  std::string Evaluate(const std::string& expression);
  // A text with its [..] expressions replaced; with sheetWords, the words
  // between them in the report language too (a memo's caption).
  std::string Expand(const std::string& text, bool sheetWords = false);
  // The bytes of "DataSet.Field" (pictures and rich texts from fields).
  std::vector<std::uint8_t> FieldBytes(const std::string& reference);
  // Throws ERefusedValue naming what is unknown.
  void Check(const std::string& expression) const;
};

// The parts of the [..] expressions of a text, in order.
std::vector<std::string> ReportExpressions(const std::string& text);

class TReportEngine {
public:
  // Not owned; they must outlive a preparation.
  void AddDataSet(const std::string& name, IReportDataSet& data);
  void AddFunction(const std::string& name, TReportUserFunction function);

  // Events of the preparation: before the first page (document start), before
  // each object is drawn (the filling), after the last page (document end),
  // and progress per prepared page.
  std::function<void(TReportTemplate&)> OnBeginDoc;
  std::function<void(TReportObject&, TReportContext&)> OnBeforePrint;
  std::function<void()> OnEndDoc;
  std::function<void(int page)> OnProgress;
  std::function<void()> OnProgressStart, OnProgressStop;

  // Throws ERefusedValue naming the first unknown field, function or dataset
  // of the template, before anything is prepared.
  void Check(TReportTemplate& report) const;
  // Check, then two passes when the template counts its pages.
  TPreparedReport Prepare(TReportTemplate& report);

private:
  std::vector<TDisplayPage> Run(TReportTemplate& report, TReportContext& context);
  std::map<std::string, IReportDataSet*, std::less<>> dataSets_;
  std::map<std::string, TReportUserFunction, std::less<>> functions_;
};
