// Small types shared by the colour-science and colour-profile code: Lab
// points, Single triplets of the profile grids and control points, index
// lists of the nearest-colour search.
#pragma once

#include <cstdint>
#include <vector>

class TSpectralCurve;

struct TLabSingleValue {
  float L = 0, A = 0, B = 0;
};

struct TSingleTriplet {
  float X = 0, Y = 0, Z = 0;
  friend bool operator==(const TSingleTriplet&, const TSingleTriplet&) = default;
};

struct TTetraedre {
  std::int32_t P[4] = {0, 0, 0, 0};
};

// One ranked colour of a nearest-colour search: its difference and its
// position in the searched list.
struct TItemTriDeltaE {
  float DeltaE = 0;
  std::int32_t Index = 0;
};

using TTabInteger = std::vector<std::int32_t>;
using TTabLabSingleValue = std::vector<TLabSingleValue>;
// Curves are referenced, not owned.
using TTabSpectralCurve = std::vector<const TSpectralCurve*>;
using TTabTriplets = std::vector<TSingleTriplet>;
using TTab_sTriplets = std::vector<TSingleTriplet>;
using TTab_Tetraedre = std::vector<TTetraedre>;

// Illuminant index stored in colour lists, profiles and the colour tools.
enum : std::uint8_t {
  IlluminantD50 = 0, IlluminantD55 = 1, IlluminantD65 = 2, IlluminantD75 = 3,
  IlluminantA = 4, IlluminantB = 5, IlluminantC = 6,
  IlluminantF1 = 7, IlluminantF2 = 8, IlluminantF7 = 13, IlluminantF8 = 14,
  IlluminantF11 = 17, IlluminantF12 = 18,
};
inline constexpr int IlluminantCount = 19;
