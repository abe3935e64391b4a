// The user's arrangement of the technical data form: "dataform.ini" in the
// per-user product folder, section [DataForm], four keys per control placed
// directly on the form ("<name>  Left", "  Top", "  Height", "  Width", two
// spaces each) and the window's "Window  Height" and "Window  Width".
#pragma once

#include <string>
#include <vector>

class TIniFile;

struct TControlGeometry {
  std::string Name;
  int Left = 0, Top = 0, Height = 0, Width = 0;
};

struct TFormLayout {
  std::vector<TControlGeometry> Controls;  // in the form's child order
  int WindowHeight = 0, WindowWidth = 0;
};

std::string DataFormLayoutFileName(const std::string& appDataProductFolder);

// Each value read replaces the current one; a missing key or a value that is
// no decimal integer keeps it. Keys of controls the form lacks are ignored.
void ReadFormLayout(const TIniFile& file, TFormLayout& layout);
void WriteFormLayout(TIniFile& file, const TFormLayout& layout);
