// The typed raster the forms and the data module use: a TZBitmap whose pixels
// are palette or true-colour pictures, or several bands of bytes, 16- or
// 32-bit integers or floating-point samples. Numeric types carry, in a
// trailer after the rows, their data description and per band a display
// range with the gain and offset that map samples to 0..255, so a raster
// written to disk is a .bmp file that describes itself. A working rectangle
// lets a raster stand for a part of itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/ZBitmap.h"

// Data types, stored as one byte.
enum TZDataType : std::uint8_t {
  dtNone = 0, dt8bit = 1, dt24bit = 2, dt32bit = 3, dtByte = 4, dtWord = 5, dtSmallInt = 6, dtInteger = 7,
  dtFloat = 8, dtDouble = 9, dtFloat10 = 10, dtFloat11 = 11, dt15bit = 12, dt16bit = 13, dt1bit = 14, dt4bit = 15
};
inline constexpr int DataTypeCount = 16;

const char* DataTypeName(int dataType);
TPixelFormat PixelFormatOfDataType(int dataType);
int DataTypeOfPixelFormat(TPixelFormat pf);
// Bytes of one sample (0 for 1- and 4-bit pixels).
int SampleBytesOf(int dataType);
// Types 4 to 11 keep a trailer.
bool HasTrailerType(int dataType);
std::int64_t TrailerSizeOf(int dataType, int bands);

// What the resampler reads a pixel into (ReadPixelRGB). Row is set by the
// caller; channels 0, 1, 2 are blue, green, red for colour data.
struct TColorContext {
  const std::uint8_t* Row = nullptr;
  std::int32_t C0 = 0, C1 = 0, C2 = 0;
  float S0 = 0, S1 = 0, S2 = 0;
  double D0 = 0, D1 = 0, D2 = 0;
  std::int32_t GreyInt = 0;
  float GreySingle = 0;
  double GreyDouble = 0;
  int BandIndex[3] = {0, 1, 2};
  double Gain[3] = {1.0, 1.0, 1.0};
  double Offset[3] = {0.0, 0.0, 0.0};
  bool Grey = false;
  int Scale = 0;  // 0 none, 1 to integers, 2 to doubles
  bool Clamp = false;
  bool Expand = false;
};

class TZDataBitMap : public TZBitmap {
public:
  TZDataBitMap();
  ~TZDataBitMap() override;

  void AfterOpenExisting() override;
  void AfterCreate(bool keepRanges) override;
  std::int64_t GetTrailerSize(const std::uint8_t* header, std::size_t available) override;
  void Allocate(TMappingMode mode, const std::string& fileName, int width, int height, TPixelFormat pf, bool topDown,
                const TPalArray& palette = {}) override;
  bool CloneInto(TZBitmap& into, TMappingMode mode, const std::string& fileName, bool copyPixels,
                 const TPalArray* palette = nullptr) override;
  void FillBytes(std::uint8_t value) override;
  void CreateFromInfo(std::uint8_t* info, const std::string& name, std::uint8_t* bits) override;

  // mmDisk without a name: a temporary file that the raster owns.
  void AllocateData(TMappingMode mode, const std::string& fileName, int width, int height, int bands, int dataType,
                    bool topDown, const TPalArray& palette = {});
  void AllocateDataInMemory(int width, int height, int bands, int dataType, bool topDown, const TPalArray& palette = {});
  // Returns the width factor: mapped width = width x factor.
  int SetGeometry(int width, int height, int dataType, int bands);
  void InitFromPixelFormat();
  void ResetRanges(bool defaults);
  void SetRanges(const std::vector<double>& low, const std::vector<double>& high);
  void ComputeRanges();
  void EnsureRanges();
  std::int64_t DataRowBytes() const;
  void SetSubRect(const TRect& rect);
  TRect GetSubRect() const;
  // Whether the working rectangle differs from the whole raster; with apply
  // it is reset to the whole raster.
  bool ResetSubRect(bool apply);
  // Reads the pixel at position of context.Row (samples for numeric types,
  // bytes for 24- and 32-bit, pixels otherwise); the caller keeps it in range.
  void ReadPixelRGB(int position, TColorContext& context) const;
  void LoadColorContext(TColorContext& context) const;
  // Exchanges two rasters whole (used to hand on a picture only once it is complete).
  void Swap(TZDataBitMap& other) noexcept;

  int DataType() const { return dataType_; }
  int DataWidth() const { return dataWidth_; }
  int DataHeight() const { return dataHeight_; }
  int Bands() const { return bands_; }
  int LastColumn() const { return lastColumn_; }
  int LastRow() const { return lastRow_; }
  int LastBand() const { return lastBand_; }
  int BlueBand() const { return blueBand_; }
  int GreenBand() const { return greenBand_; }
  int RedBand() const { return redBand_; }
  const std::vector<double>& Gains() const { return gains_; }
  const std::vector<double>& Offsets() const { return offsets_; }
  const std::vector<double>& LowRange() const { return lowRange_; }
  const std::vector<double>& HighRange() const { return highRange_; }
  std::int32_t TrailerStamp() const { return trailerStamp_; }
  int OriginX() const { return originX_; }
  int OriginY() const { return originY_; }

protected:
  std::unique_ptr<TZBitmap> NewEmpty() const override { return std::make_unique<TZDataBitMap>(); }

private:
  void ReadTrailerRanges();
  bool AnyRangeEmpty(bool orEqual) const;
  void FullDataSize(int& width, int& height) const;

  std::uint8_t dataType_ = 0;
  int dataWidth_ = 0;
  int dataHeight_ = 0;
  int bands_ = 1;
  int lastColumn_ = -1;
  int lastRow_ = -1;
  int lastBand_ = -1;
  int blueBand_ = 0;
  int greenBand_ = 0;
  int redBand_ = 0;
  std::vector<double> gains_;
  std::vector<double> offsets_;
  std::int32_t trailerStamp_ = -1;
  std::vector<double> lowRange_;
  std::vector<double> highRange_;
  int originX_ = 0;
  int originY_ = 0;
};
