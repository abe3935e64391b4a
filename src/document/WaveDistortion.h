// Pixel operations on 32-bit pictures offered by the data module: the
// irregular-weave effect, which bends the fabric along sine waves (in memory,
// or through a file when the picture is large), and the transparency and
// channel fixes applied to an over-print picture when it is loaded.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class TDibImage;
class TWindowsMemoryInfo;

// Progress per row (k of n); the caller resets the bar. With several
// workers it is told only at the start and the end, on the calling thread.
using TWaveProgress = std::function<void(std::int64_t, std::int64_t)>;

// The memory the system can give now, in units of 1,000,000 bytes: what
// MemAvailable says, since a trial allocation always succeeds under overcommit.
std::int32_t LargestAllocatableMegabytes();
std::int32_t LargestAllocatableMegabytes(const TWindowsMemoryInfo& memory);

// Bilinear sample of a 32-bit picture at (x, y); outside it, opaque white.
std::uint32_t WaveSample(const TDibImage& source, double x, double y);

// target(d, j) := sample(source, d, j + A sin(A pi d / (W - 1))): target
// takes source's size. An empty source empties target; amplitude 0 and a
// picture one pixel wide copy the source unchanged. The rows are shared
// among workers in bands; the pixels do not depend on their number.
void WaveDistortByColumn(TDibImage& target, const TDibImage& source, std::int32_t amplitude,
                         const TWaveProgress& progress = {}, int workers = 1);
// target(c, e) := sample(source, c + A sin(A pi e / (H - 1)), e), the same
// rules with a picture one pixel high.
void WaveDistortByRow(TDibImage& target, const TDibImage& source, std::int32_t amplitude,
                      const TWaveProgress& progress = {}, int workers = 1);

// Both waves on a picture file, the result put back into that file as a
// 32-bit bitmap, right way up. The intermediate goes to an exclusive file of
// the private temporary folder, the result to a private file renamed over
// the picture. A picture that cannot be loaded shows IDS_1081 and leaves the
// file untouched (false); a file error throws EFileError.
bool WaveDistortToBmpFile(const std::string& fileName, std::int32_t columnAmplitude, std::int32_t rowAmplitude,
                          const TWaveProgress& progress = {});

// Alpha 0 for the pixels whose whole value is 0x00FFFFFF, 255 for all others.
void MakeWhiteTransparent32(TDibImage& bitmap);
// The same with the byte-encoded Lab white 0x008080FF.
void MakeLabWhiteTransparent32(TDibImage& bitmap);
// A CIELab TIFF's bytes (L, signed a, signed b in bytes 0, 1, 2) in the
// simulation's Lab coding: L to the blue byte, a and b offset by 128.
void ShiftLabChannelsToUnsigned32(TDibImage& bitmap);
