// The windows that show the fabric document attach here to hear when the
// data module changed it: the 2D design and the technical section of the
// dobby workspace, the jacquard point-paper form and the main window. A
// window that is not attached is simply not told, as a closed window is not.
#pragma once

#include <string>
#include <vector>

struct TFabricOptions;

class IFabricObserver {
public:
  virtual ~IFabricObserver() = default;

  // 2D design window.
  virtual void DrawTissu() {}
  virtual void FillLayers() {}

  // Technical-section window.
  virtual void TechnicalSectionResize() {}
  virtual void TechnicalSectionLayoutViews() {}

  // Jacquard point-paper form. DrawDesignView only when the design holds data.
  virtual void DrawWarpPatternView() {}
  virtual void DrawWeftPatternView() {}
  virtual void DrawDesignView() {}
  virtual void RefreshCartonViews() {}
  virtual void RepaintJacquardGrid() {}
  virtual void BuildLisageGrid() {}
  // The colour-usage strips were switched on or off.
  virtual void JacquardLayoutViews() {}

  // Colourway editor: the yarn name shown in its warp (or weft) grid at
  // column, row, after the colour box recoloured a slot.
  virtual void SetColourwayGridCell(bool weft, int column, int row, const std::string& text) {}

  // Main window: colourway tool bar caption ("Variante 2"), colour box,
  // re-running an open simulation, and the load-warning window.
  virtual void ColourwayCaptionChanged(const std::string& caption) {}
  virtual void RepaintColourBox() {}
  virtual void RerunSimulation() {}
  virtual void ShowLoadWarnings(const std::vector<std::string>& messages) {}

  // Fabric files: the windows of the old fabric close before a read is
  // taken; after a read or save the main window updates its actions, the
  // recent files and the status bar, and shows the effect options.
  virtual void CloseFabricWindows() {}
  virtual void FabricFileOpened(const std::string& path, bool jacquard) {}
  virtual void FabricFileSaved(const std::string& path) {}
  // The document's unsaved-edits flag changed.
  virtual void ModifiedChanged(bool modified) {}
  virtual void ShowFabricOptions(const TFabricOptions& options) {}
  // The lisage reader: the jacquard kind and the two layer counts to show.
  virtual void ShowJacquardKind(int kind, int warpLayers, int weftLayers) {}
  // Main-window parts the data module sets at start-up and after changes:
  // the profile actions "ActionProfile1".."ActionProfile6", the colour list
  // box with its count caption (names null: the list stays as it is) and
  // the library file caption, the yarn explorer's root and its scan, the
  // interface font of the language, and the error sound of the warnings.
  virtual void SetProfileAction(int index, const std::string& caption, const std::string& hint, bool enabled) {}
  virtual void ShowColourLibrary(const std::vector<std::string>* names, const std::string& countCaption,
                                 const std::string& fileCaption) {}
  virtual void ScanYarnFolder(const std::string& folder) {}
  virtual void InterfaceFontChanged(const std::string& fontName, int charset) {}
  virtual void ErrorBeep() {}
};
