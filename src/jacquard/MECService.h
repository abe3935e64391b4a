// The point-paper exchange on the design of the open fabric: what the
// companion editor may ask of the loaded point paper and the redraw it may
// ask for. Every call runs on the user-interface thread (TMECServer hands
// them over); work that must follow the reply, the redraw and what the user
// is told, is posted rather than done inside the request.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "jacquard/MECLibrary.h"

class TDM;
class TZBitmap;

class TMECService : public IMECService {
 public:
  explicit TMECService(TDM& dm);

  // Runs work after the reply on the user-interface thread; empty runs it at once.
  std::function<void(std::function<void()>)> Post;

  std::int32_t Sum(std::int32_t a, std::int32_t b) override;
  // Now, local time, in days since 30 December 1899.
  double GetServerTime() override;
  bool AsMECInWeave() override;
  // False with zero sizes and an empty name while no design is loaded.
  bool GetMECFromweave(std::int32_t& width, std::int32_t& height, std::int32_t& nbColors, bool& memoryMappedMode,
                       std::string& filename) override;
  // The design keeps its size: a file that no longer fits it, or other
  // announced properties, are refused (EMECRefused) and the user is told.
  void ImagePropertiesChangedInPoint(std::int32_t newWidth, std::int32_t newHeight, std::int32_t newNbColors) override;
  // Posts the point-paper view's redraw, after the same check of the file.
  void UpdateWeave() override;

 private:
  // Refuses with text when the design's file no longer has its size.
  void CheckDesignFile();
  void Refuse(const std::string& text);
  void PostWork(std::function<void()> work);

  TDM& dm_;
  // Posted work that outlives the service does nothing.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// The bytes a file must hold while the map is mapped from it: headers and
// palette, the padded rows, the trailer. Nothing when the map holds no image.
std::optional<std::uint64_t> MappedFileSizeOf(const TZBitmap& map);
// Now as a date-time: days since 30 December 1899, local time.
double NowAsDateTime();
