/*
 * Answers the companion editor's requests from the design image of the open document. The design
 * queries read that image directly and give false or zeros when it holds no data. The two change
 * requests first compare the mapped file's size on disk with the size the image layout needs; a
 * mismatch posts a warning and throws EMECRefused. Warnings and redraws go through PostWork, which
 * drops them once the service is gone.
 */
#include "jacquard/MECService.h"

#include <sys/stat.h>

#include <chrono>
#include <ctime>

#include "document/DM.h"
#include "document/FabricObserver.h"
#include "document/formats/RasterParts.h"
#include "imaging/ZDataBitMap.h"
#include "platform/UserInterface.h"

namespace {

// Both conditions count: without a name there is no path to report to the companion or to stat.
bool MappedFromFile(const TZBitmap& map) { return map.Mode() == mmDisk && !map.FileName().empty(); }

}  // namespace

std::optional<std::uint64_t> MappedFileSizeOf(const TZBitmap& map) {
  if (!map.Allocated() || !map.View() || !map.Bits()) return std::nullopt;
  const std::uint8_t* view = map.View();
  // The sum below measures from the start of the view, so pixels held outside it give no answer.
  if (map.Bits() < view || map.Bits() >= view + map.MappingSize()) return std::nullopt;
  // With pixels starting 1078 bytes into the view, 100 rows of 64 bytes and a 20-byte trailer, the
  // result is 1078 + 6400 + 20 = 7498.
  std::uint64_t size = std::uint64_t(map.Bits() - view) + std::uint64_t(map.RowBytes()) * std::uint64_t(map.Height());
  if (map.Trailer()) size += std::uint64_t(view + map.MappingSize() - map.Trailer());
  return size;
}

double NowAsDateTime() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  // The zone's offset is added so that the count reads as local time: noon on 2 January 1970 at
  // offset 0 is 129600 seconds, giving 25570.5.
  const double seconds = std::chrono::duration<double>(now.time_since_epoch()).count() + double(local.tm_gmtoff);
  // 25569: days from 30 December 1899 to 1 January 1970.
  return 25569.0 + seconds / 86400.0;
}

TMECService::TMECService(TDM& dm) : dm_(dm) {}

std::int32_t TMECService::Sum(std::int32_t a, std::int32_t b) {
  // Wraps as 32-bit arithmetic does instead of overflowing.
  return std::int32_t(std::uint32_t(a) + std::uint32_t(b));
}

double TMECService::GetServerTime() { return NowAsDateTime(); }

bool TMECService::AsMECInWeave() { return RasterHoldsData(dm_.Doc().DesignImage.get()); }

bool TMECService::GetMECFromweave(std::int32_t& width, std::int32_t& height, std::int32_t& nbColors,
                                  bool& memoryMappedMode, std::string& filename) {
  // Cleared first, so a name sent in by the caller comes back only if the design is mapped from a
  // file.
  filename.clear();
  const TZBitmap* design = dm_.Doc().DesignImage.get();
  if (!RasterHoldsData(design)) {
    width = height = nbColors = 0;
    memoryMappedMode = false;
    return false;
  }
  width = design->Width();
  height = design->Height();
  nbColors = design->ColorCount();
  memoryMappedMode = MappedFromFile(*design);
  if (memoryMappedMode) filename = design->FileName();
  return true;
}

void TMECService::ImagePropertiesChangedInPoint(std::int32_t newWidth, std::int32_t newHeight,
                                                std::int32_t newNbColors) {
  const TZBitmap* design = dm_.Doc().DesignImage.get();
  if (!RasterHoldsData(design)) return;
  CheckDesignFile();
  if (newWidth != design->Width() || newHeight != design->Height() || newNbColors != design->ColorCount())
    Refuse("The companion editor gives the point paper " + std::to_string(newWidth) + " x " +
           std::to_string(newHeight) + " cells and " + std::to_string(newNbColors) + " colours; the open design has " +
           std::to_string(design->Width()) + " x " + std::to_string(design->Height()) + " cells and " +
           std::to_string(design->ColorCount()) + " colours and cannot take the change: it is kept as it is.");
}

void TMECService::UpdateWeave() {
  if (!RasterHoldsData(dm_.Doc().DesignImage.get())) return;
  CheckDesignFile();
  TDM& dm = dm_;
  PostWork([&dm] {
    // The form may have closed, or the design gone, since the request.
    if (RasterHoldsData(dm.Doc().DesignImage.get())) dm.NotifyObservers([](IFabricObserver& o) { o.DrawDesignView(); });
  });
}

// Callers must test RasterHoldsData first, as the image is dereferenced here unchecked. A size
// that cannot be worked out is refused too, and shown as "?".
void TMECService::CheckDesignFile() {
  const TZBitmap& design = *dm_.Doc().DesignImage;
  if (!MappedFromFile(design)) return;
  const auto expected = MappedFileSizeOf(design);
  struct stat st {};
  const bool present = ::stat(design.FileName().c_str(), &st) == 0;
  if (expected && present && std::uint64_t(st.st_size) == *expected) return;
  const std::string held = present ? std::to_string(st.st_size) + " bytes" : "nothing";
  Refuse("The point paper's file " + design.FileName() + " holds " + held + " where the design of " +
         std::to_string(design.Width()) + " x " + std::to_string(design.Height()) + " cells needs " +
         (expected ? std::to_string(*expected) : std::string("?")) +
         ": the companion editor's change is refused and the design is kept as it is.");
}

// Does not return: the throw ends the request, so the message is queued before it.
void TMECService::Refuse(const std::string& text) {
  PostWork([text] { UI().ShowMessage(text, TMsgKind::Warning); });
  throw EMECRefused(text);
}

void TMECService::PostWork(std::function<void()> work) {
  // The job holds only a weak reference, so a queued job does not keep the service's token alive.
  std::weak_ptr<int> alive = alive_;
  auto guarded = [alive, work = std::move(work)] {
    if (!alive.expired()) work();
  };
  if (Post)
    Post(guarded);
  else
    guarded();
}
