// Pictures from scanners through SANE: the list of sources and one
// acquisition at a chosen resolution. Blocking calls, meant for a worker
// thread; one acquisition at a time in the whole program.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct TScannerSource {
  std::string Name;  // what SANE opens it by
  std::string Vendor, Model, Type;
  std::string Caption() const;
};

enum class TScanOutcome { Done, NoDevice, Busy, Cancelled, Failed };

// 8-bit RGB, rows from the top, no padding between rows.
struct TScannedPicture {
  int Width = 0;
  int Height = 0;
  int DotsPerInch = 0;
  std::vector<std::uint8_t> Rgb;
};

struct TScanRequest {
  std::string Source;  // empty: the first source SANE lists
  int DotsPerInch = 200;
  bool Colour = true;
  // Called now and then with the part read (0 to 1); false cancels.
  std::function<bool(double)> Progress;
};

struct TScanAnswer {
  TScanOutcome Outcome = TScanOutcome::Failed;
  std::string Detail;  // SANE's own words on a failure
};

// An empty list and a detail when SANE itself cannot start.
std::vector<TScannerSource> ListScannerSources(std::string* detail = nullptr);
TScanAnswer AcquireScan(const TScanRequest& request, TScannedPicture& picture);
