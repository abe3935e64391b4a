// A report template as the designer edits it: the pages, bands and objects
// of a ".vrt" file with their attributes kept as written and in their order,
// so that saving writes back what it read plus the user's changes. Only
// files the designer can write back whole are taken: anything it would
// drop (comments, unknown elements, nested content) refuses the file.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

// One element: its name, attributes in file order and its text.
struct TDesignNode {
  std::string Element;
  std::vector<std::pair<std::string, std::string>> Attributes;
  std::string Text;

  bool Has(const std::string& key) const;
  std::string Get(const std::string& key, const std::string& def = {}) const;
  // A number as the engine reads it; def when absent or not a number.
  double Number(const std::string& key, double def = 0) const;
  bool Flag(const std::string& key, bool def = false) const;
  // Sets the value, appending the attribute when new; an empty value with
  // erase removes it.
  void Set(const std::string& key, const std::string& value);
  void SetNumber(const std::string& key, double value);
  void Erase(const std::string& key);
  bool operator==(const TDesignNode&) const = default;
};

struct TDesignBand {
  TDesignNode Node;
  std::vector<TDesignNode> Objects;
  bool operator==(const TDesignBand&) const = default;
};

struct TDesignPage {
  TDesignNode Node;
  std::vector<TDesignBand> Bands;
  bool operator==(const TDesignPage&) const = default;
};

class TDesignTemplate {
public:
  TDesignNode Root;
  std::vector<TDesignPage> Pages;

  // Throws ERefusedValue with the reason for a text the engine refuses or
  // that holds what the designer cannot write back.
  static TDesignTemplate Parse(const std::string& xmlText);
  static TDesignTemplate Load(const std::string& fileName);
  // A new template of one A4 page with a page header, a master band over
  // dataSet (none when empty) and a page footer.
  static TDesignTemplate Blank(const std::string& name, const std::string& dataSet);

  std::string Write() const;
  // Writes through a temporary file; false with the reason when it failed.
  bool Save(const std::string& fileName, std::string* error = nullptr) const;
  bool operator==(const TDesignTemplate&) const = default;
};

// A number as the templates write it: at most two decimals, no trailing zeros.
std::string DesignNumberText(double value);
