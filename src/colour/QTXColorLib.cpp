// QTX reading: one pass sizes the colour array, a second fills it. The file
// is read into a fresh library that replaces the loaded one only when every
// section holds a complete curve, so a refused file costs the user nothing.
#include "colour/QTXColorLib.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "colour/Colorimetry.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/ScopeGuard.h"
#include "platform/TextCodec.h"
#include "platform/TextParse.h"

namespace {

// CR, LF and CR LF all end a line; a last empty line is not one.
std::vector<std::string_view> QtxSplitLines(std::string_view text) {
  // Each line break pushes the text since start, so a blank line in the middle is kept as an empty
  // view and the line numbers in messages stay true: "a", CR LF, CR LF, "b" gives three lines. The
  // views point into text, which must outlive them.
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.push_back(text.substr(start, i - start));
    // CR LF is consumed as one break here; without the skip, the LF would add an empty line after
    // each such pair.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// substr clamps to the length of s, so a line shorter than the prefix compares unequal instead of
// reading past its end.
bool QtxStartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

[[noreturn]] void QtxRefuse(const std::string& fileName, std::size_t line, const std::string& why) {
  throw ERefusedValue(fileName + ", line " + std::to_string(line) + ": " + why);
}

// A whole number, optionally followed by one comma.
std::optional<long long> QtxWholeNumber(std::string_view value) {
  std::string t = TrimSpace(value);
  if (!t.empty() && t.back() == ',') t.pop_back();
  return ParseInteger(t);
}

// "." is the decimal point whatever the locale: from_chars ignores it.
std::optional<double> QtxReal(std::string_view t) {
  if (t.empty()) return std::nullopt;
  double v = 0;
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::general);
  // Text left over after the number refuses it, as in "12.5x". from_chars also accepts "inf" and
  // "nan", which the finite test turns away.
  if (ec != std::errc() || p != t.data() + t.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// What one section has declared of its curve so far.
struct TQtxSectionState {
  std::size_t HeaderLine = 0;  // 1-based
  // Empty until declared, which keeps a missing value apart from a declared 0.
  std::optional<int> Points, Interval, Low;
  bool HasReflectance = false;
};

// The position in this array is the key number that LoadFromText branches on: 0 name, 1 to 3 grid,
// 4 curve, 5 to 7 X, Y, Z. Reordering needs the same change there. Each key ends in "=", so "_R="
// cannot match a "_REFL" line.
const char* const QtxKeys[] = {"_NAME=", "_REFLPOINTS=", "_REFLINTERVAL=", "_REFLLOW=", "_R=", "_X=", "_Y=", "_Z="};

}  // namespace

bool TQTXColorLib::LoadFromFile(const std::string& fileName, const TProgress& onProgress) {
  const auto bytes = ReadFileBytes(fileName);
  if (!bytes) {
    // Only a file that does not exist gives false; one that exists but cannot be read throws.
    if (errno == ENOENT || !FileExists(fileName)) return false;
    throw EFileError(fileName + " cannot be read: " + std::strerror(errno));
  }
  LoadFromText(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), fileName, onProgress);
  return true;
}

void TQTXColorLib::LoadFromText(std::string_view ansi, const std::string& fileName, const TProgress& onProgress) {
  // The progress display is closed however the load ends.
  auto progressEnd = MakeScopeGuard([&] {
    // The guard is declared first and so runs last: on success the callback with 0 already sees
    // the new Colors, on an exception the old ones.
    if (onProgress) onProgress(*this, 0);
  });
  const std::string text = AnsiToUtf8(ansi);
  const std::vector<std::string_view> lines = QtxSplitLines(text);

  std::size_t sections = 0;
  for (std::string_view line : lines) sections += QtxStartsWith(line, "[");
  TQTXColorLib read;
  read.Colors.reserve(sections);

  TQtxSectionState state;
  std::string prefix;
  int reported = 0;
  std::size_t sectionStart = 0;

  // Ends the open section at line index end, exclusive, and keeps its lines from the header on. It
  // runs at the next header and once after the loop, and does nothing while no section is open.
  auto closeSection = [&](std::size_t end) {
    if (read.Colors.empty()) return;
    TQTXColor& c = read.Colors.back();
    c.Lines.assign(lines.begin() + static_cast<std::ptrdiff_t>(sectionStart),
                   lines.begin() + static_cast<std::ptrdiff_t>(end));
    // Lab from a curve the section never gave would be a colour of nothing.
    if (!state.HasReflectance) QtxRefuse(fileName, state.HeaderLine, "colour section without a reflectance curve");
  };

  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    const std::size_t lineNo = i + 1;
    if (QtxStartsWith(line, "[")) {
      // Must come before the new colour is added and state is reset, since it works on the last
      // colour, its state and sectionStart.
      closeSection(i);
      // The header decides which key lines count: "STD" after a standard header, "BAT" after any
      // other. Lines with the other prefix are skipped.
      prefix = line.find("STANDARD_DATA ") != std::string_view::npos ? "STD" : "BAT";
      read.Colors.emplace_back();
      state = TQtxSectionState{};
      state.HeaderLine = lineNo;
      sectionStart = i;
      if (onProgress) {
        const int percent = static_cast<int>(std::nearbyint(static_cast<double>(i) * 100.0 / lines.size()));
        // Reports only rising percentages, taken from the line index: a header at index 50 of 200
        // lines gives 25. A value of 0 is not reported here, as it marks the end of the load.
        if (percent > reported) {
          onProgress(*this, percent);
          reported = percent;
        }
      }
      continue;
    }
    // Key lines before the first section belong to no colour.
    if (read.Colors.empty() || !QtxStartsWith(line, prefix)) continue;
    const std::string_view rest = line.substr(prefix.size());
    int key = -1;
    for (int k = 0; k < 8 && key < 0; ++k)
      if (QtxStartsWith(rest, QtxKeys[k])) key = k;
    if (key < 0) continue;
    const std::string_view value = rest.substr(std::strlen(QtxKeys[key]));
    TQTXColor& colour = read.Colors.back();

    if (key >= 1 && key <= 3) {
      if (state.HasReflectance)
        QtxRefuse(fileName, lineNo, "the reflectance grid must be declared before the values");
      const auto v = QtxWholeNumber(value);
      if (!v) QtxRefuse(fileName, lineNo, "\"" + std::string(value) + "\" is not a whole number");
      if (key == 1 && (*v < 1 || *v > MaxReflectancePoints))
        QtxRefuse(fileName, lineNo, "reflectance points must lie in 1 to " + std::to_string(MaxReflectancePoints));
      if (key == 2 && *v < 1) QtxRefuse(fileName, lineNo, "reflectance interval must be positive");
      // Checked on the long long, before the cast to int below could change the value.
      if (*v < std::numeric_limits<std::int32_t>::min() || *v > std::numeric_limits<std::int32_t>::max())
        QtxRefuse(fileName, lineNo, "\"" + std::string(value) + "\" is out of range");
      (key == 1 ? state.Points : key == 2 ? state.Interval : state.Low) = static_cast<int>(*v);
    } else if (key == 0) {
      colour.Name = std::string(value);
    } else if (key == 4) {
      if (!state.Points || !state.Interval || !state.Low)
        QtxRefuse(fileName, lineNo, "reflectance values before the points, interval and lowest wavelength");
      // Wavelength of the last sample: 31 points from 400 at interval 10 end at 10 * 30 + 400 =
      // 700. The 64-bit product keeps a huge interval from overflowing before the grid check
      // refuses it.
      const std::int64_t end = static_cast<std::int64_t>(*state.Interval) * (*state.Points - 1) + *state.Low;
      if (!TSpectralCurve::IsSaneGrid(*state.Low, end, *state.Interval))
        QtxRefuse(fileName, lineNo, "reflectance curve from " + std::to_string(*state.Low) + " to " +
                                        std::to_string(end) + " nm at " + std::to_string(*state.Interval) +
                                        " nm lies outside 300 to 1000 nm or steps of 1 to 50 nm");
      std::vector<float> samples;
      std::string number;
      auto store = [&] {
        // An empty number is refused too, so "10,,20" fails rather than shifting the later samples
        // down by one.
        const auto v = QtxReal(number);
        if (!v) QtxRefuse(fileName, lineNo, "\"" + number + "\" is not a reflectance value");
        if (static_cast<int>(samples.size()) == *state.Points)
          QtxRefuse(fileName, lineNo, "more reflectance values than the " + std::to_string(*state.Points) + " points");
        // The file gives percent, the curve holds fractions: 45.5 is stored as 0.455.
        samples.push_back(static_cast<float>(*v / 100.0));
        number.clear();
      };
      for (char ch : value) {
        if (ch == ' ') continue;
        if (ch == ',')
          store();
        else
          number += ch;
      }
      // The line may end with or without a comma.
      if (!number.empty()) store();
      // store already refuses a surplus, so past this test the count equals the declared points
      // exactly.
      if (static_cast<int>(samples.size()) < *state.Points)
        QtxRefuse(fileName, lineNo, std::to_string(samples.size()) + " reflectance values for " +
                                        std::to_string(*state.Points) + " points");
      colour.Spectrum.SetCount(*state.Points);
      colour.Spectrum.SetGrid(*state.Low, static_cast<int>(end), *state.Interval);
      for (int k = 0; k < *state.Points; ++k) colour.Spectrum.SetSample(k, samples[static_cast<std::size_t>(k)]);
      state.HasReflectance = true;
    } else {
      std::string number;
      // Drops commas and spaces wherever they stand, so "12.3," reads as 12.3. An empty value is
      // still refused.
      for (char ch : value)
        if (ch != ' ' && ch != ',') number += ch;
      const auto v = QtxReal(number);
      if (!v) QtxRefuse(fileName, lineNo, "\"" + std::string(value) + "\" is not a number");
      (key == 5 ? colour.X : key == 6 ? colour.Y : colour.Z) = static_cast<float>(*v);
    }
  }
  // The last section has no following header to close it.
  closeSection(lines.size());
  read.ComputeLab();
  // Comes after everything that can refuse the text. Text without any section is accepted and
  // leaves the library empty.
  Colors = std::move(read.Colors);
}

int TQTXColorLib::IndexOfName(std::string_view name) const {
  // Folds ASCII letters only; other UTF-8 bytes must match exactly, so "É" and "é" differ. Folding
  // keeps the length, which makes the size test below valid. Among duplicate names the first wins.
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (std::size_t i = 0; i < Colors.size(); ++i) {
    const std::string& n = Colors[i].Name;
    if (n.size() != name.size()) continue;
    bool same = true;
    for (std::size_t k = 0; k < n.size() && same; ++k) same = lower(n[k]) == lower(name[k]);
    if (same) return static_cast<int>(i);
  }
  return -1;
}

void TQTXColorLib::ComputeLab() {
  // Lab comes from the curve alone; X, Y and Z as read from the file play no part.
  for (TQTXColor& c : Colors) SpectrumToLab(c.Spectrum, c.L, c.A, c.B);
}

TColorLibList TQTXColorLib::ToColorLibList() const {
  TColorLibList list;
  list.reserve(Colors.size());
  for (const TQTXColor& c : Colors) {
    auto entry = std::make_unique<TColorLib>();
    float l, a, b;
    // Worked out afresh from the spectrum, so the list does not depend on the stored L, A and B
    // being current.
    SpectrumToLab(c.Spectrum, l, a, b);
    entry->SetL(l);
    entry->SetA(a);
    entry->SetB(b);
    entry->SetColor(&c.Spectrum, c.Name, l, a, b);
    list.push_back(std::move(entry));
  }
  return list;
}
