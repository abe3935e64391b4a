#include "reports/ui/PrintFont.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QRawFont>
#include <algorithm>

#include "reports/PrintFontFile.h"
#include "reports/ReportLanguage.h"

namespace {

constexpr int ChineseLanguage = 8;
const char* const InstalledChineseFamily = "Noto Sans CJK SC";
const char* const OwnChineseFamily = "Vexa Print CJK SC";

// The installed face of that weight rebuilt under the family of our own;
// false when it isn't there or its tables can't be read.
bool RegisterRebuiltFace(bool bold) {
  QFont font(InstalledChineseFamily);
  font.setBold(bold);
  const QRawFont raw = QRawFont::fromFont(font);
  if (!raw.isValid() || raw.familyName() != InstalledChineseFamily) return false;
  std::vector<TSfntTable> tables;
  for (const char* tag : {"BASE", "CFF ", "CFF2", "GDEF", "GPOS", "GSUB", "OS/2", "VORG", "cmap", "head", "hhea", "hmtx", "maxp",
                          "name", "post", "vhea", "vmtx", "glyf", "loca", "cvt ", "fpgm", "prep", "gasp"}) {
    const QByteArray data = raw.fontTable(tag);
    if (data.isEmpty()) continue;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.constData());
    tables.push_back({SfntTag(tag), std::vector<std::uint8_t>(bytes, bytes + data.size())});
  }
  const auto table = [&](std::string_view tag) {
    return std::find_if(tables.begin(), tables.end(), [&](const TSfntTable& t) { return t.Tag == SfntTag(tag); });
  };
  const auto cmap = table("cmap"), name = table("name");
  if (cmap == tables.end() || name == tables.end() || table("head") == tables.end()) return false;
  auto mendedCmap = CmapWithoutSharedRadicals(cmap->Data);
  auto ownName = NameTableForFamily(name->Data, OwnChineseFamily, bold ? "Bold" : "Regular");
  if (!mendedCmap || !ownName) return false;
  cmap->Data = std::move(*mendedCmap);
  name->Data = std::move(*ownName);
  const std::vector<std::uint8_t> file = SfntFile(std::move(tables));
  const int id = QFontDatabase::addApplicationFontFromData(
      QByteArray(reinterpret_cast<const char*>(file.data()), qsizetype(file.size())));
  return id >= 0 && QFontDatabase::applicationFontFamilies(id).contains(OwnChineseFamily);
}

}  // namespace

QString ChinesePrintFamily() {
  static const QString family = [] {
    if (!QFontDatabase::families().contains(InstalledChineseFamily)) return QString();
    const bool regular = RegisterRebuiltFace(false);
    const bool bold = regular && RegisterRebuiltFace(true);
    // Without its bold face the rebuilt family would print bold text emboldened.
    return regular && bold ? QString(OwnChineseFamily) : QString(InstalledChineseFamily);
  }();
  return family;
}

QFont PrintFont(const QString& family) { return PrintFont(QFont(family)); }

QFont PrintFont(QFont font) {
  if (SheetLanguage() != ChineseLanguage) return font;
  const QString chinese = ChinesePrintFamily();
  if (chinese.isEmpty()) return font;
  QStringList families = font.families();
  if (families.isEmpty()) families = {font.family()};
  // A family that isn't installed ("Arial") prints in the system's stand-in
  // for it; behind it, the Chinese family would be taken for every letter.
  const QString standIn = QFontInfo(font).family();
  if (!families.contains(standIn)) families.push_back(standIn);
  if (!families.contains(chinese)) families.push_back(chinese);
  font.setFamilies(families);
  return font;
}
