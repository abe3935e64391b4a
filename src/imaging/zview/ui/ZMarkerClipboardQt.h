// The marker layers' clipboard blocks on the system clipboard.
#pragma once

#include "imaging/zview/ZMarkerClipboard.h"

class TZQtMarkerClipboard : public IZMarkerClipboardHost {
public:
  void SetData(const std::string& mime, const std::vector<std::uint8_t>& bytes) override;
  bool GetData(const std::string& mime, std::vector<std::uint8_t>& bytes) override;
  bool HasFormat(const std::string& mime) override;
};
// Installs one host for the program's lifetime.
void InstallMarkerClipboard();
