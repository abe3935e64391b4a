/*
 * Builds the XML design file of a weave as a pugixml tree and returns it as UTF-8 text. The peg
 * plan is first reduced to its distinct lifting lines; the Dobby pattern then holds line numbers
 * and the Dobby table the lines themselves. The machine type index decides which patterns and
 * tables are present, and the texts of the config node must agree with that choice. Sequences are
 * written as run lists, and the file form wraps building and saving in one export step.
 */
#include "production/PatternEditorFile.h"

#include <algorithm>
#include <charconv>
#include <sstream>
#include <unordered_map>

#include <pugixml.hpp>

#include "document/FabricDocument.h"
#include "platform/Errors.h"
#include "production/CardRepeat.h"
#include "production/LoomFileOutput.h"

// The order counts: WritePatternEditor chooses its patterns by an index of 0 to 11, so moving an
// entry would pair a name with the patterns of another machine.
const char* const PatternEditorMachineTypes[12] = {"None",
                                                   "Delta",
                                                   "Gamma",
                                                   "Omni",
                                                   "Gammax with Interactive Display",
                                                   "Gammax with Keyboard Display",
                                                   "OmniPlus with Interactive Display",
                                                   "OmniPlus with Keyboard Display",
                                                   "OmniPlus 800 with Interactive Display",
                                                   "OmniPlus 800 with Keyboard Display",
                                                   "TerryPlus 800 with Interactive Display",
                                                   "TerryPlus 800 with Keyboard Display"};

namespace {

// A density as the shortest decimal text with a point, whatever the locale.
std::string PeDecimal(long double v) {
  char buf[64];
  // Without a precision, to_chars gives the shortest text that reads back as the same double, such
  // as 12.5. It writes no closing zero, so the end comes from res.ptr.
  auto res = std::to_chars(buf, buf + sizeof buf, double(v));
  return std::string(buf, res.ptr);
}

std::string PeJoined(const std::vector<std::string>& items) {
  std::string s;
  // The comma goes before each item but the first, so an empty list gives an empty text.
  for (std::size_t i = 0; i < items.size(); ++i) s += (i ? "," : "") + items[i];
  return s;
}

void PeAddText(pugi::xml_node parent, const char* name, const std::string& text) {
  parent.append_child(name).text().set(text.c_str());
}

std::vector<std::uint32_t> PeRepeatValues(const TByteSequence& s, std::int32_t repeat) {
  // A repeat of 0 or less still gives one value, and one beyond the array is cut to its size, so
  // the copy below stays inside it.
  const std::int32_t r = std::clamp(repeat, 1, MaxSequenceEntries);
  return std::vector<std::uint32_t>(s.begin(), s.begin() + r);
}

// Appends one pattern node with its run list and attributes. The attributes are written in the
// order given.
void PeAddPattern(pugi::xml_node patterns, const char* type, const std::vector<std::uint32_t>& values,
                const std::vector<std::pair<const char*, std::string>>& attribs) {
  auto p = patterns.append_child("pattern");
  p.append_attribute("type") = type;
  PeAddText(p, "patternList", "0");
  auto data = p.append_child("patternData");
  data.append_attribute("patternNr") = "0";
  std::size_t runs = 0;
  // Must run before nrOfLines is written, because it also counts the runs: that number is of runs,
  // not of picks.
  const std::string list = RunList(values, &runs);
  PeAddText(data, "nrOfLines", std::to_string(runs));
  PeAddText(data, "data", list);
  auto a = p.append_child("attribs");
  for (const auto& [name, text] : attribs) PeAddText(a, name, text);
}

// Collects the saved XML in memory. pugixml may hand it over in several pieces, so each call
// appends.
struct TPeStringWriter : pugi::xml_writer {
  std::string out;
  void write(const void* data, std::size_t size) override { out.append(static_cast<const char*>(data), size); }
};

}  // namespace

// Each run of equal values becomes its length, "in" and the value counted from 1: 0, 0, 0, 2 gives
// "3in1,1in3" and two runs. An empty list gives an empty text and no runs.
std::string RunList(const std::vector<std::uint32_t>& values, std::size_t* runs) {
  std::string s;
  std::size_t count = 0;
  for (std::size_t i = 0; i < values.size();) {
    std::size_t j = i;
    while (j < values.size() && values[j] == values[i]) ++j;
    // The count is tested before it is raised, so the first run gets no comma.
    if (count++) s += ",";
    // Widened to 64 bits before adding 1, so the largest 32-bit value does not wrap to 0.
    s += std::to_string(j - i) + "in" + std::to_string(std::uint64_t(values[i]) + 1);
    i = j;
  }
  if (runs) *runs = count;
  return s;
}

std::string WritePatternEditor(const TFabricDocument& d, const std::string& fileName, int shaftCount,
                               const std::string& machineType, const std::string& machineName, const std::string& machineId,
                               int machineTypeIndex) {
  const int t = std::clamp(machineTypeIndex, 0, 11);
  // Only index 1 goes without pick density; cramming motion belongs to index 0 and to 4 and above.
  // These flags decide which patterns and tables are written, so they must change together with
  // the count and list below.
  const bool density = t != 1, cramming = t == 0 || t >= 4;
  // Equals the number of names in patternList: four, two or three.
  const char* patternCount = t == 0 || t >= 4 ? "4" : t == 1 ? "2" : "3";
  const char* patternList = t == 0   ? "Color,Dobby,PickDensity,CrammingMotion"
                            : t == 1 ? "Color,Dobby"
                            : t <= 3 ? "Color,Dobby,PickDensity"
                                     : "CrammingMotion,Dobby,Color,PickDensity";
  // The numbers run from 0 to one less than the pattern count. From index 4 on, the first two
  // share one selection, which leaves three entries for four patterns.
  std::vector<std::string> selections;
  if (t == 0) selections = {"0", "1", "2", "3"};
  else if (t == 1) selections = {"0", "1"};
  else if (t <= 3) selections = {"0", "1", "2"};
  else selections = {"0,1", "2", "3"};

  // The distinct dobby lines, numbered in order of first appearance; as many as the peg plan needs.
  TPickView v(d);
  // A lifting line is held in one 64-bit number, so 64 shafts are the most it can carry.
  const int n = std::clamp(shaftCount, 0, 64);
  // At least one pick is written, even for an empty peg plan, so there is always a first dobby
  // line.
  const std::int32_t picks = std::clamp(d.PegPlanPicks, 1, MaxSequenceEntries);
  std::vector<std::uint64_t> lines;
  std::unordered_map<std::uint64_t, std::uint32_t> lineIndex;
  std::vector<std::uint32_t> dobby(static_cast<std::size_t>(picks));
  for (std::int32_t i = 0; i < picks; ++i) {
    // Shaft s is bit s: with the first and third shafts raised the line is 1 + 4 = 5.
    std::uint64_t line = 0;
    for (int s = 0; s < n; ++s)
      if (v.Raised(i, s)) line |= std::uint64_t(1) << s;
    auto [it, fresh] = lineIndex.try_emplace(line, std::uint32_t(lines.size()));
    if (fresh) lines.push_back(line);
    dobby[std::size_t(i)] = it->second;
  }

  pugi::xml_document doc;
  auto decl = doc.append_child(pugi::node_declaration);
  decl.append_attribute("version") = "1.0";
  decl.append_attribute("encoding") = "UTF-8";
  auto machine = doc.append_child("machine");
  machine.append_attribute("id") = machineId.c_str();
  machine.append_attribute("machine_name") = machineName.c_str();
  machine.append_attribute("machine_type") = machineType.c_str();
  auto design = machine.append_child("style").append_child("design");
  // pugixml copies the text, so the temporary string may end with the statement; the same holds
  // for the other attributes set from strings.
  design.append_attribute("name") = BaseNameCut(fileName, 4).c_str();
  auto config = design.append_child("config");
  PeAddText(config, "patternCount", patternCount);
  PeAddText(config, "patternList", patternList);
  auto sel = config.append_child("selections");
  for (const auto& s : selections) PeAddText(sel, "selection", s);

  const std::string W = std::to_string(d.WeftColourCount);
  auto patterns = design.append_child("patterns");
  if (density)
    PeAddPattern(patterns, "PickDensity", PeRepeatValues(d.DensitySequence, d.DensityRepeat), {{"repeatUnit", "Pick"}});
  if (cramming)
    PeAddPattern(patterns, "CrammingMotion", PeRepeatValues(d.RegulatorSequence, d.RegulatorRepeat),
               {{"maxNrHarness", "1"}, {"repeatUnit", "Pick"}});
  PeAddPattern(patterns, "Color", PeRepeatValues(d.WeftSequence, d.WeftRepeat), {{"repeatUnit", "Pick"}, {"maxNrClrs", W}});
  PeAddPattern(patterns, "Dobby", dobby, {{"maxNrHarness", std::to_string(n)}, {"repeatUnit", "Pick"}});

  // The lower bound of 0 matters, as a negative colour count would turn into a huge size.
  std::vector<std::string> noColour(std::size_t(std::max(d.WeftColourCount, 0)), "65535");
  auto tables = design.append_child("indexTables");
  if (density) {
    auto table = tables.append_child("table");
    table.append_attribute("type") = "PickDensity";
    const int D = DensitiesUsed(d);
    std::vector<std::string> values;
    // Stops at the end of the density array as well, so a larger count cannot read past it.
    for (int k = 0; k < D && k < int(d.WeftDensities.size()); ++k) values.push_back(PeDecimal(d.WeftDensities[std::size_t(k)]));
    PeAddText(table, "nrOfLines", std::to_string(D));
    PeAddText(table, "data", PeJoined(values));
    PeAddText(table, "idxClr", PeJoined(noColour));
    PeAddText(table.append_child("attribs"), "indexUnit", "Picks/Cm");
  }
  if (cramming) {
    auto table = tables.append_child("table");
    table.append_attribute("type") = "CrammingMotion";
    PeAddText(table, "nrOfLines", "2");
    PeAddText(table, "data", "0,1");
    PeAddText(table.append_child("attribs"), "indexUnit", "None");
  }
  {
    auto table = tables.append_child("table");
    table.append_attribute("type") = "Color";
    std::vector<std::string> numbers;
    // Counted from 1 like the values in a run list, so weft 0 of the sequence appears as 1 in both
    // places.
    for (int k = 1; k <= d.WeftColourCount; ++k) numbers.push_back(std::to_string(k));
    PeAddText(table, "nrOfLines", W);
    PeAddText(table, "data", PeJoined(numbers));
    PeAddText(table, "idxClr", PeJoined(noColour));
    auto a = table.append_child("attribs");
    PeAddText(a, "indexUnit", "None");
    PeAddText(a, "multipleInsertion", "false");
  }
  {
    auto table = tables.append_child("table");
    table.append_attribute("type") = "Dobby";
    std::vector<std::string> numbers, refs(lines.size(), "1");
    for (auto l : lines) numbers.push_back(std::to_string(l));
    PeAddText(table, "nrOfLines", std::to_string(lines.size()));
    PeAddText(table, "data", PeJoined(numbers));
    PeAddText(table, "RefCount", PeJoined(refs));
    PeAddText(table.append_child("attribs"), "indexUnit", "None");
  }
  TPeStringWriter out;
  // Raw format adds no indents or line breaks. The declaration appended above is the one written,
  // since pugixml adds its own only when the document has none.
  doc.save(out, "", pugi::format_raw, pugi::encoding_utf8);
  return out.out;
}

bool WritePatternEditorFile(const std::string& fileName, const TFabricDocument& d, int shaftCount,
                            const std::string& machineType, const std::string& machineName, const std::string& machineId,
                            int machineTypeIndex) {
  return RunLoomStep([&] {
    // The text is built inside the step and before the save, so a refusal while building is
    // reported like a write error and leaves an existing file alone.
    SaveLoomFile(fileName, WritePatternEditor(d, fileName, shaftCount, machineType, machineName, machineId, machineTypeIndex));
  });
}
