// What the shell asks of the data module: open a fabric, the colourway
// shown in the status text, the temporary folder. The data module's adapter
// implements it once it exists; until then the empty document answers.
#pragma once

#include <string>

class IDocumentServices {
public:
  virtual ~IDocumentServices() = default;
  // False when the file was not opened (the data module has shown why).
  virtual bool LoadFabricFile(const std::string& path) = 0;
  virtual int WeftColourway() const = 0;  // below 0: none
  virtual std::string ColourwayWeftName(int colourway) const = 0;
  virtual std::string TempFolder() const = 0;
};

// No data module yet: nothing opens, no colourway.
class TNoDocument final : public IDocumentServices {
public:
  bool LoadFabricFile(const std::string&) override { return false; }
  int WeftColourway() const override { return -1; }
  std::string ColourwayWeftName(int) const override { return {}; }
  std::string TempFolder() const override { return {}; }
};
