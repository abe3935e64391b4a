// Little CMS set up to do the job of the standard profile, as the oracle of
// the profile tests and the reference of the benchmarks.
#pragma once

#include <lcms2.h>

#include <cstdint>
#include <vector>

// Bytes L, a, b, alpha: the program's Lab pixel.
inline constexpr cmsUInt32Number LabAlpha8 = COLORSPACE_SH(PT_Lab) | CHANNELS_SH(3) | BYTES_SH(1) | EXTRA_SH(1);

// Little CMS doing the same job: an sRGB display (sRGB primaries and tone
// curve) fed with CIELAB relative to the sRGB white. Little CMS works with a
// D50 connection space; the primaries are scaled by D65/D50 per XYZ
// component so that its D50 Lab lands where our D65-relative Lab does.
class TLittleCmsSrgb {
public:
  // optimised: Little CMS's own precalculated transform, else its exact float pipeline.
  explicit TLittleCmsSrgb(bool optimised = false) {
    const cmsCIExyY* d50 = cmsD50_xyY();
    cmsCIEXYZ d50xyz;
    cmsxyY2XYZ(&d50xyz, d50);
    const double white[3] = {0.3127 / 0.3290, 1.0, (1 - 0.3127 - 0.3290) / 0.3290};
    const double prim[3][2] = {{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}};
    cmsCIExyYTRIPLE primaries;
    cmsCIExyY* p[3] = {&primaries.Red, &primaries.Green, &primaries.Blue};
    for (int c = 0; c < 3; ++c) {
      const double x = prim[c][0], y = prim[c][1];
      const double X = x / y * d50xyz.X / white[0], Y = 1.0, Z = (1 - x - y) / y * d50xyz.Z / white[2];
      *p[c] = {X / (X + Y + Z), Y / (X + Y + Z), 1.0};
    }
    const double params[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, params);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    rgb_ = cmsCreateRGBProfile(d50, &primaries, curves);
    lab_ = cmsCreateLab4Profile(nullptr);
    cmsFreeToneCurve(curve);
    const cmsUInt32Number flags = (optimised ? 0 : cmsFLAGS_NOOPTIMIZE) | cmsFLAGS_COPY_ALPHA;
    toRgb_ = cmsCreateTransform(lab_, LabAlpha8, rgb_, TYPE_BGRA_8, INTENT_RELATIVE_COLORIMETRIC, flags);
    toLab_ = cmsCreateTransform(rgb_, TYPE_BGRA_8, lab_, LabAlpha8, INTENT_RELATIVE_COLORIMETRIC, flags);
  }
  TLittleCmsSrgb(const TLittleCmsSrgb&) = delete;
  TLittleCmsSrgb& operator=(const TLittleCmsSrgb&) = delete;
  ~TLittleCmsSrgb() {
    cmsDeleteTransform(toRgb_);
    cmsDeleteTransform(toLab_);
    cmsCloseProfile(rgb_);
    cmsCloseProfile(lab_);
  }
  void ToRgb(const std::vector<std::uint32_t>& in, std::vector<std::uint32_t>& out) const {
    out.resize(in.size());
    cmsDoTransform(toRgb_, in.data(), out.data(), static_cast<cmsUInt32Number>(in.size()));
  }
  void ToRgb(const std::uint32_t* in, std::uint32_t* out, std::size_t count) const {
    cmsDoTransform(toRgb_, in, out, static_cast<cmsUInt32Number>(count));
  }
  void ToLab(const std::vector<std::uint32_t>& in, std::vector<std::uint32_t>& out) const {
    out.resize(in.size());
    cmsDoTransform(toLab_, in.data(), out.data(), static_cast<cmsUInt32Number>(in.size()));
  }

private:
  cmsHPROFILE rgb_ = nullptr, lab_ = nullptr;
  cmsHTRANSFORM toRgb_ = nullptr, toLab_ = nullptr;
};
