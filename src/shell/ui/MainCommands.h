// The file, colourway and zoom commands attached to the main window's
// actions: the Qt side of TFileCommands and TColourwayCommands (picture
// reading, the zoom menu and box) and the actions' enabling rules.
#pragma once

#include <QObject>
#include <memory>

#include "colourtools/ColourwayCommands.h"
#include "shell/FileCommands.h"

class TDM;
class TMainForm;

class TMainCommands : public QObject {
  Q_OBJECT
public:
  // Attaches the handlers to form's actions; form and dm must outlive it.
  TMainCommands(TMainForm& form, TDM& dm);
  ~TMainCommands() override;

  TFileCommands& Files() { return files_; }
  TColourwayCommands& Colourways() { return colourways_; }

  // The zoom menu and the custom zoom box of the quick-access bar.
  void SetDesignZoom(int percent);
  void CustomZoom();

private:
  void AttachFileCommands();
  void AttachColourwayCommands();
  void AttachZoom();
  void AttachLanguageCommands();
  void RedrawDesign();

  TMainForm& form_;
  TDM& dm_;
  TFileCommands files_;
  TColourwayCommands colourways_;
};

// Reads any picture Qt can read as grey levels; nothing (after the message) otherwise.
std::optional<TGreyPicture> LoadGreyPicture(const std::string& path);
