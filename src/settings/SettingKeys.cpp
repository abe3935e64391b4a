// The key table. Defaults are the texts the program has always used; the
// folder defaults are resolved against the per-user folders at read time.
#include "settings/SettingKeys.h"

#include "platform/IniFile.h"

namespace {

using T = TSettingType;
using D = TSettingDefault;

constexpr TSettingKeyInfo Keys[] = {
    // Captions of the ten free text fields of the technical data.
    {"Fields", "Text1", T::Text, "", D::KeyName},
    {"Fields", "Text2", T::Text, "", D::KeyName},
    {"Fields", "Text3", T::Text, "", D::KeyName},
    {"Fields", "Text4", T::Text, "", D::KeyName},
    {"Fields", "Text5", T::Text, "", D::KeyName},
    {"Fields", "Text6", T::Text, "", D::KeyName},
    {"Fields", "Text7", T::Text, "", D::KeyName},
    {"Fields", "Text8", T::Text, "", D::KeyName},
    {"Fields", "Text9", T::Text, "", D::KeyName},
    {"Fields", "Text10", T::Text, "", D::KeyName},

    {"Datas", "Folder", T::Folder, "", D::DataRoot},
    {"Datas", "Yarns", T::Text, "Yarns"},
    {"Datas", "Ignore Folder", T::Folder, ""},
    {"Datas", "Production Folder", T::Folder, "", D::DataRoot},
    {"Datas", "Picture Folder", T::Folder, "", D::DataRoot},
    {"Datas", "MEC Folder", T::Folder, "", D::DataRoot},
    {"Datas", "Lisage Folder", T::Folder, "", D::DataRoot},
    {"Datas", "Colletage Folder", T::Folder, "", D::DataRoot},
    {"Datas", "Lookup", T::ZeroOne, "0"},

    {"Printer", "Folder", T::Folder, ""},
    {"Printer", "Multi fabric Folder", T::Folder, "", D::PrinterFolder},

    {"Harness", "Folder", T::Folder, "Harness", D::AppDataProduct},

    {"Display", "Premier Fil A Droite", T::TrueFalse, "False"},
    {"Display", "Premier Cadre En Haut", T::TrueFalse, "False"},
    {"Display", "Premier Cadre a Droite", T::TrueFalse, "False"},
    {"Display", "Lignes de separation", T::Int, "10"},
    {"Display", "Show Weave Repeat", T::TrueFalse, "True"},
    {"Display", "Width", T::RealText, "50"},
    {"Display", "Height", T::RealText, "50"},

    {"Selvedges", "Independant", T::TrueFalse, "True"},
    {"Jacquard", "ShadedMethod", T::Int, "0"},

    {"Simulation", "Disable multi cores", T::TrueFalse, "False"},
    {"Simulation", "Number of Core", T::Int, "2"},  // the preferences show 0 when missing
    {"Simulation", "Hair angle", T::Int, "180"},
    {"Simulation", "New raising", T::ZeroOne, "0"},
    {"Simulation", "Shiny", T::ZeroOne, "0"},
    {"Simulation", "Scisor", T::TrueFalse, "True"},
    {"Simulation", "Needle Loom", T::TrueFalse, "False"},
    {"Simulation", "Use File Mapping", T::TrueFalse, "True"},
    {"Simulation", "Use FileMapping for Yarns", T::TrueFalse, "False"},
    {"Simulation", "Compress Yarn in memory", T::TrueFalse, "False"},
    {"Simulation", "Secure memory Stack", T::TrueFalse, "True"},
    {"Simulation", "Memory Limit", T::Int, "1024"},
    {"Simulation", "Display Resolution", T::Int, "600"},
    {"Simulation", "Printer Resolution", T::Int, "600"},
    {"Simulation", "OptimizedDPI", T::ZeroOne, "0"},
    {"Simulation", "Method", T::Int, "0"},
    {"Simulation", "Mapping", T::IntText, "3"},
    {"Simulation", "Precise Densities", T::TrueFalse, "False"},
    {"Simulation", "Pile Relief", T::Int, "45"},

    {"Yarns", "Color ComboBox", T::TrueFalse, "False"},
    {"Yarns", "Without ComboBox", T::TrueFalse, "False"},
    {"Yarns", "Size", T::IntText, "10"},
    {"Yarns", "variation", T::IntText, "400"},
    {"Yarns", "Round number", T::TrueFalse, "True"},
    {"Yarns", "Composition for Raw fabrics", T::TrueFalse, "False"},
    {"Yarns", "Ignore for 2D", T::TrueFalse, "False"},

    {"Blanket", "Same Name", T::TrueFalse, "True"},
    {"ColorWeave Import", "Inverted Shafts", T::TrueFalse, "False"},

    {"Verifications", "Show number of windows", T::TrueFalse, "False"},
    {"Verifications", "Multiple", T::TrueFalse, "False"},
    {"Verifications", "Yarn used", T::TrueFalse, "False"},
    {"Verifications", "Multiple Theading", T::TrueFalse, "False"},
    {"Verifications", "Odd", T::TrueFalse, "False"},
    {"Verifications", "Shaft Not Used", T::TrueFalse, "False"},
    {"Verifications", "Multiple Selvedges", T::TrueFalse, "False"},

    {"Printer Settings", "Use ZQ-Spool", T::TrueFalse, "False"},
    {"Printer Settings", "Use Printing Server", T::TrueFalse, "False"},
    {"Printer Settings", "Always Check Memory", T::TrueFalse, "False"},
    {"Printer Settings", "Cache Memory", T::IntText, "64"},
    {"Printer Settings", "Resample Print outputs", T::TrueFalse, "False"},
    {"Printer Settings", "Desactivate optimizations", T::TrueFalse, "False"},
    {"Printer Settings", "Windows Reduction", T::TrueFalse, "False"},
    {"Printer Settings", "Printer Compression", T::TrueFalse, "False"},
    {"Printer Settings", "Compression Rate", T::IntText, "1"},
    {"Printer Settings", "Reduce memory needs", T::TrueFalse, "True"},
    {"Printer Settings", "Very High Quality", T::TrueFalse, "False"},
    {"Printer Settings", "Chart", T::Text, "Optimized"},
    {"Printer Settings", "Spool Folder", T::Folder, ""},
    // The site the page footer of every report names.
    {"Printer Settings", "Footer Site", T::Text, "https://www.vexa-weave.org"},

    {"Production", "Max weft", T::IntText, "16"},
    {"Production", "Unused Hook", T::Colour, "ClSilver"},
    {"Production", "Selvedges Hook", T::Colour, "ClGreen"},
    {"Production", "Distributor Hook", T::Colour, "ClPurple"},
    {"Production", "Regulator Hook", T::Colour, "ClRed"},
    {"Production", "Design Hook", T::Colour, "ClLime"},
    {"Production", "Function Hook", T::Colour, "ClYellow"},
    {"Production", "Left Border Hook", T::Colour, "ClOlive"},
    {"Production", "Right Border Hook", T::Colour, "ClMaroon"},
    {"Production", "Fringe Hook", T::Colour, "ClBlue"},
    {"Production", "plain weaving for Dornier", T::TrueFalse, "False"},
    {"Production", "Card Pass Phrase", T::Text, "vetrokamb"},
    {"Production", "Controller User", T::Text, "staubli"},
    // Seconds a whole transfer to or from the controller may take (0: no limit).
    {"Production", "Controller Time Limit", T::Int, "600"},

    {"Units", "Density", T::IntText, "0"},
    {"Units", "Width", T::IntText, "0"},
    {"Units", "Lenght", T::IntText, "0"},
    {"Units", "MetricWeight", T::IntText, "0"},
    {"Units", "Consumption", T::IntText, "0"},

    {"Langue", "Langage", T::IntText, "1"},
    {"StartWizard", "DontShowAgain", T::TrueFalse, "False"},
    {"Color Lib", "Name", T::File, ""},
    // The conversion file of the third instrument's typed readings (empty:
    // "SF600.cmi" among the program's data) and the pass phrase it is
    // enciphered with, which comes with the maker's files: none is built in.
    {"Colour Measurement", "Conversion File", T::File, ""},
    {"Colour Measurement", "Conversion Pass Phrase", T::Text, ""},
    // ArgyllCMS's spotread, which drives the first instrument (empty: the one on the path).
    {"Colour Measurement", "Spotread Program", T::File, ""},
    {"Square", "Coeff", T::Text, "1"},
    {"Profiles ZQ-CMS", "Printer", T::File, ""},
    {"Profiles ZQ-CMS", "Printer 2", T::File, ""},
    {"Profiles ZQ-CMS", "Printer 3", T::File, ""},
    {"Profiles ZQ-CMS", "Printer 4", T::File, ""},
    {"Profiles ZQ-CMS", "Printer 5", T::File, ""},
    {"Profiles ZQ-CMS", "Printer 6", T::File, ""},
    {"Profiles ZQ-CMS", "Display", T::File, ""},
    // The exchange folder was a fixed drive path; here it lives under the data root.
    {"Dotech", "Directory", T::Folder, "Dotech", D::DataRoot},
    {"Temp", "Weave Folder", T::Folder, "Temp/", D::DataRoot},
    // No mail account is built in: the user sets it.
    {"Internet", "Server", T::Text, ""},
    {"Internet", "Ident", T::Text, ""},
    {"Internet", "Password", T::Text, "", D::Literal, true},
    {"Internet", "E-Mail", T::Text, ""},
    {"Internet", "Support Address", T::Text, "support@vexa-weave.invalid"},
    // The web update: the maker's description, a site that tells whether the
    // machine is online, and the key the maker signs the installers with.
    {"Web Update", "Address", T::Text, "https://update.vexa-weave.invalid/weave/update.inf"},
    {"Web Update", "Connection Test Address", T::Text, "https://www.example.com/"},
    {"Web Update", "Public Key", T::Text, "84574e375957de6473b956cc7c56f5789137ebe3e0f88fd2d8bf3cea1d95a8fb"},

    // Read only at start-up; no page of the preferences shows them.
    {"Thumbs", "Use Local Cache", T::TrueFalse, "False"},
    {"Engine", "XP", T::TrueFalse, "True"},
    // Thumbnail dialogs were the default only before Vista.
    {"Dialogs", "Thumbnails", T::TrueFalse, "False"},
    {"Reed Space", "Include Selvedges", T::TrueFalse, "True"},
    {"Simulation", "Mapping Memory", T::TrueFalse, "False"},
    {"Simulation", "QRT9 Compatibility", T::TrueFalse, "False"},
    {"Yarns", "No Multi threading List box", T::TrueFalse, "False"},
    // Megabytes of the weave editor's undo history.
    {"Weave Editor", "Undo Memory", T::Int, "512"},
    // The footer line of the catalogue's contact sheets.
    {"Catalog", "Sheet Text", T::Text, "Vexa-Weave"},
};

}  // namespace

std::span<const TSettingKeyInfo> SettingKeys() { return Keys; }

const TSettingKeyInfo* FindSettingKey(std::string_view section, std::string_view key) {
  for (const auto& k : Keys)
    if (SameText(k.Section, section) && SameText(k.Key, key)) return &k;
  return nullptr;
}
