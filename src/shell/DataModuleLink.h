// The shell's view of the data module: opens fabrics through it and reads
// the colourway that the status text names.
#pragma once

#include <string>

#include "shell/DocumentServices.h"

class TDM;

class TDataModuleLink final : public IDocumentServices {
public:
  TDataModuleLink(TDM& dm, std::string tempFolder) : dm_(dm), tempFolder_(std::move(tempFolder)) {}
  // False when the data module refused the file (after its messages).
  bool LoadFabricFile(const std::string& path) override;
  int WeftColourway() const override;
  std::string ColourwayWeftName(int colourway) const override;
  std::string TempFolder() const override { return tempFolder_; }
  TDM& DataModule() const { return dm_; }

private:
  TDM& dm_;
  std::string tempFolder_;
};
