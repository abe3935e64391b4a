// The twisted yarn: up to ten strands of elliptical section wound round the
// path by their shares of the cross-section, turning with the twist pitch.
// Unless the strands are shown one by one, the largest strand is a straight
// core on the path itself.
#pragma once

#include "view3d/Fil.h"

class TFilTorsade : public TFil {
public:
  TFilTorsade(const TProprieteFil& props, int pointCapacity, int subdivisions, int sides, const TCosSin& cosSin,
              bool isWarp, int clipLow, int clipHigh);

  void FreeMesh() override;
  void Draw(const std::array<float, 4>& colour) override;  // builds, draws nothing
  void DrawTube() override {}
  void DrawStrand(int index) override;
  void AppendDraw(const std::array<float, 4>&, TYarnMesh&) override;  // builds, adds nothing
  void AppendStrand(int index, TYarnMesh& mesh) override;
  void BuildStrands();

  // The straight core strand of the last build; -1 when every strand winds.
  int CoreStrand = -1;
  int TwistPitch = 5;
  // Per strand: ring vertices as in the plain tube, and the slots 0 start,
  // 1 centre at the first ring, 2 at the last ring, 3 end, 4 and 5 working.
  std::array<TTabSommet, 10> Strands;
};
