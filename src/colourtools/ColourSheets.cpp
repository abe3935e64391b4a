/*
 * Builds the texts, record lists and built-in layouts of the colour sheets and runs them through
 * the report engine. The three layout functions fill one shared XML frame, and PrepareColourSheet
 * joins a parsed template with the rows to print. There an in-memory data set drives the data
 * band: the registered value functions read the texts of its current row, and a hook called before
 * an object prints looks up that row's colour. These callbacks hold the data set, the rows and the
 * run settings by reference, so all of them must live until Prepare returns.
 */
#include "colourtools/ColourSheets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "reports/CadReportObjects.h"
#include "reports/ReportEngine.h"
#include "reports/ReportObjects.h"
#include "reports/ReportTemplate.h"
#include "reports/ReportText.h"

namespace {

std::string SheetGeneral(long double value, int digits) { return FormatGeneralFloat(value, digits, std::locale::classic()); }

std::string SheetFixed2(long double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2Lf", value);
  return text;
}

// Fills a 10 x 10 picture with one opaque colour, 4 bytes a pixel in the order red, green, blue,
// alpha. The layouts stretch it to the size of their picture object.
std::shared_ptr<const TDisplayPixels> SheetSwatch(const std::array<std::uint8_t, 3>& rgb) {
  auto px = std::make_shared<TDisplayPixels>();
  px->Width = px->Height = 10;
  px->Rgba.resize(10 * 10 * 4);
  for (std::size_t i = 0; i < 100; ++i) {
    px->Rgba[i * 4] = rgb[0];
    px->Rgba[i * 4 + 1] = rgb[1];
    px->Rgba[i * 4 + 2] = rgb[2];
    px->Rgba[i * 4 + 3] = 255;
  }
  return px;
}

// The page header and the data band of the sheets; the look is ours.
std::string SheetTemplate(const std::string& name, const std::string& title, const std::string& headerLabel,
                          const std::string& headerValue, const std::string& dataSet, const std::string& bandObjects,
                          double bandHeight) {
  // %g drops trailing zeros, so a band height of 30 is written as "30". The other arguments go
  // into the XML as they stand, so they must already be valid markup.
  char height[32];
  std::snprintf(height, sizeof height, "%g", bandHeight);
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<report version=\"1\" name=\"" + name + "\">\n"
         "  <page name=\"Page1\" paperwidth=\"210\" paperheight=\"297\" left=\"10\" right=\"10\" top=\"10\" bottom=\"10\">\n"
         "    <band kind=\"PageHeader\" name=\"PageHeader1\" height=\"96\">\n"
         "      <memo x=\"0\" y=\"0\" w=\"718\" h=\"30\" size=\"16\" bold=\"1\" align=\"centre\">" + title + "</memo>\n"
         "      <memo x=\"0\" y=\"38\" w=\"150\" h=\"18\" size=\"9\" bold=\"1\">" + headerLabel + "</memo>\n"
         "      <memo x=\"150\" y=\"38\" w=\"568\" h=\"18\" size=\"9\">" + headerValue + "</memo>\n"
         "      <memo x=\"0\" y=\"58\" w=\"60\" h=\"18\" size=\"9\" bold=\"1\">Date :</memo>\n"
         "      <memo x=\"60\" y=\"58\" w=\"200\" h=\"18\" size=\"9\">[DATE]</memo>\n"
         "      <memo x=\"300\" y=\"58\" w=\"60\" h=\"18\" size=\"9\" bold=\"1\">Time :</memo>\n"
         "      <memo x=\"360\" y=\"58\" w=\"200\" h=\"18\" size=\"9\">[TIME]</memo>\n"
         "      <line x=\"0\" y=\"86\" w=\"718\" h=\"0\" width=\"2\"/>\n"
         "    </band>\n"
         "    <band kind=\"MasterData\" name=\"MasterData1\" dataset=\"" + dataSet + "\" height=\"" + height + "\">\n" +
         bandObjects +
         "    </band>\n"
         "  </page>\n"
         "</report>\n";
}

// What the sheet supplies, by lower-case name.
std::string SheetLower(std::string s) {
  // Only the ASCII letters change; the bytes of accented UTF-8 letters pass through untouched.
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

}  // namespace

// Spreads 49 variations around the colour: a single run of 49 steps when one component varies,
// otherwise a 7 x 7 grid. Both layouts put the unmoved colour at index 24.
std::array<TGradientEntry, GradientEntryCount> BuildGradient(long double L, long double a, long double b,
                                                            std::array<bool, 3> flags, long double step) {
  std::array<TGradientEntry, GradientEntryCount> out;
  const int chosen = int(flags[0]) + int(flags[1]) + int(flags[2]);
  auto clampL = [](long double v) { return std::clamp(v, 0.0L, 100.0L); };
  auto clampAB = [](long double v) { return std::clamp(v, -127.0L, 127.0L); };
  // The text is made from the clamped values, so it matches the stored ones. With L 95 and step 1,
  // i = 5 already reaches 100, and entries 29 to 48 all show 100.
  auto set = [&](int k, long double l, long double x, long double y) {
    TGradientEntry& e = out[std::size_t(k)];
    e.L = clampL(l);
    e.A = clampAB(x);
    e.B = clampAB(y);
    e.Text = SheetGeneral(e.L, 3) + " | " + SheetGeneral(e.A, 3) + " | " + SheetGeneral(e.B, 3);
  };
  // One component runs from -24 to +24 steps, and adding 24 turns i into the index 0..48.
  if (chosen == 1) {
    for (int i = -24; i <= 24; ++i) {
      const long double d = i * step;
      set(i + 24, flags[0] ? L + d : L, flags[1] ? a + d : a, flags[2] ? b + d : b);
    }
  } else {
    for (int i = -3; i <= 3; ++i)
      for (int j = -3; j <= 3; ++j) {
        const long double l = flags[0] ? L + i * step : L;
        const long double x = flags[1] ? a + j * step : a;
        // When a* varies it already follows the columns, so b* takes the rows; with L* on the rows
        // instead, b* takes the columns. For a* and b* with step 2, i = -1 and j = 2 give a + 4
        // and b - 2 at index 2 x 7 + 5 = 19.
        const long double y = flags[2] ? b + (flags[1] ? i : j) * step : b;
        set((i + 3) * 7 + (j + 3), l, x, y);
      }
  }
  return out;
}

std::string LibraryCodeCoul(long double L, long double a, long double b) {
  return "L : " + SheetGeneral(L, 15) + " a : " + SheetGeneral(a, 15) + " b : " + SheetGeneral(b, 15);
}

std::string GradientCodeCoul(long double L, long double a, long double b) {
  return "L : " + SheetFixed2(L) + " a : " + SheetFixed2(a) + " b : " + SheetFixed2(b);
}

// Returns list indexes, not entries. An index past the end of checked counts as unchecked, so the
// flags may be shorter than the list.
std::vector<int> LibrarySheetRecords(int size, const std::vector<bool>& checked, bool checkedOnly) {
  std::vector<int> records;
  for (int i = 0; i < size; ++i)
    if (!checkedOnly || (std::size_t(i) < checked.size() && checked[std::size_t(i)])) records.push_back(i);
  return records;
}

std::string LibrarySheetTemplateText() {
  // The header asks for [nomfichier] in lower case, which works because PrepareColourSheet also
  // registers the lower-case spelling of a field.
  return SheetTemplate("Gamme de coloris", "Gamme de coloris", "Nom du fichier :", "[nomfichier]", ColourSheetDataSet,
                       "      <memo x=\"0\" y=\"4\" w=\"500\" h=\"20\" size=\"10\">[Cell]</memo>\n"
                       "      <colourtile name=\"ColourTile1\" x=\"560\" y=\"2\" w=\"120\" h=\"24\"/>\n",
                       30);
}

// Here the colour is shown by a picture, not a colour tile. The line at y 19 closes each band of
// height 20 and so rules off the entries.
std::string GradientSheetTemplateText() {
  return SheetTemplate("Tableau de dégradés", "Tableau de dégradés", "Coloris de base :", "[CodeCoul]",
                       GradientSheetDataSet,
                       "      <memo x=\"0\" y=\"2\" w=\"500\" h=\"16\" size=\"9\">[Cell]</memo>\n"
                       "      <picture name=\"Picture1\" x=\"560\" y=\"1\" w=\"120\" h=\"16\" stretch=\"1\"/>\n"
                       "      <line x=\"0\" y=\"19\" w=\"718\" h=\"0\" width=\"1\"/>\n",
                       20);
}

std::string CloseColoursSheetTemplateText() {
  return SheetTemplate("Gamme de coloris", "Gamme de coloris", "Nom du fichier :", "[nomfichier]", ColourSheetDataSet,
                       "      <memo x=\"0\" y=\"4\" w=\"400\" h=\"20\" size=\"10\">[Cell]</memo>\n"
                       "      <picture name=\"Picture1\" x=\"420\" y=\"2\" w=\"120\" h=\"24\" stretch=\"1\"/>\n"
                       "      <memo x=\"560\" y=\"4\" w=\"60\" h=\"20\" size=\"10\" bold=\"1\">DeltaE :</memo>\n"
                       "      <memo x=\"620\" y=\"4\" w=\"98\" h=\"20\" size=\"10\">[DeltaE]</memo>\n",
                       30);
}

// Steps through the rows as a data set and lets the engine lay them out. The value functions and
// hooks must be in place before Prepare, which is the call that uses them.
TPreparedReport PrepareColourSheet(TReportTemplate& report, const std::string& dataSet,
                                   const std::vector<TColourSheetRow>& rows, bool everyPicture,
                                   const TColourSheetRun& run) {
  TMemoryReportDataSet data;
  // "Row" carries the index into rows as text, so that the print hook can get from the current
  // record back to its colour, which is not a field.
  data.Fields = {"Row", "Name", "Cell", "NomFichier", "CodeCoul", "DeltaE"};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const TColourSheetRow& r = rows[i];
    data.Rows.push_back({std::to_string(i), r.Cell, r.Cell, r.NomFichier, r.CodeCoul, r.DeltaE});
  }
  // The engine is declared after data and so destroyed before it, which keeps the references in
  // its callbacks valid.
  TReportEngine engine;
  engine.AddDataSet(dataSet, data);
  // The templates may write the values in any case.
  std::set<std::string> names;
  for (const char* field : {"Cell", "NomFichier", "CodeCoul", "DeltaE"}) {
    // Reads the record that is current when the engine calls it, not the one at registration. Past
    // the last row it gives an empty text.
    auto value = [&data, field](std::span<const long double>) -> std::string {
      return data.Eof() ? std::string() : data.Text(field);
    };
    std::string lower = SheetLower(field), upper = lower;
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    // The set keeps a spelling from being registered twice; CodeCoul is added as itself, codecoul
    // and CODECOUL.
    for (const std::string& n : {std::string(field), lower, upper})
      if (names.insert(n).second) engine.AddFunction(n, value);
  }
  for (auto* o : report.AllObjects()) {
    // A template of the user's may spell a value otherwise: accept it by name without case.
    std::vector<std::string> expressions;
    o->CollectExpressions(expressions);
    for (const std::string& e : expressions) {
      // Only an expression that is a field name as a whole matches. One spelled "codeCoul" is
      // registered under exactly that spelling, as the three usual forms miss it.
      const std::string lower = SheetLower(e);
      for (const char* field : {"Cell", "NomFichier", "CodeCoul", "DeltaE"})
        if (lower == SheetLower(field) && names.insert(e).second)
          engine.AddFunction(e, [&data, field](std::span<const long double>) -> std::string {
            return data.Eof() ? std::string() : data.Text(field);
          });
    }
  }
  // Gathers the objects of the data band by address before Prepare runs. Pictures elsewhere, such
  // as a logo in a page header, can then be told apart and keep their own image.
  std::set<const TReportObject*> bandPictures;
  for (auto& page : report.Pages)
    for (auto& band : page.Bands)
      if (band.Name == "MasterData1")
        for (auto& o : band.Objects) bandPictures.insert(o.get());
  // The footer goes in first so that its objects, too, are there when the unnamed ones get their
  // names.
  engine.OnBeginDoc = [&run](TReportTemplate& r) {
    if (run.Footer) AddReportFooter(r, "ZE-Vozo", run.FooterSite);
    NameUnnamedReportObjects(r);
  };
  engine.OnBeforePrint = [&](TReportObject& object, TReportContext&) {
    // Without a current row there is no colour to give, so the object prints as the template has
    // it.
    if (data.Eof()) return;
    const std::size_t row = std::size_t(std::stoul(data.Text("Row")));
    const auto& rgb = rows[row].Rgb;
    if (auto* tile = dynamic_cast<TCadColourTileObject*>(&object)) {
      tile->SetTileColor(rgb[0], rgb[1], rgb[2]);
    } else if (auto* picture = dynamic_cast<TReportPictureObject*>(&object)) {
      // SheetSwatch makes a new picture for each print, so rows do not share pixels.
      if (everyPicture || bandPictures.count(&object)) picture->Picture = SheetSwatch(rgb);
    }
  };
  TPreparedReport prepared = engine.Prepare(report);
  prepared.Author = run.Author;
  prepared.Subject = run.Subject;
  return prepared;
}
