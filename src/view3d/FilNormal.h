// The plain yarn: one tube of elliptical section swept along the path, with a
// small cone closing each end that lies inside the visible window.
#pragma once

#include <cstddef>

#include "view3d/Fil.h"

class TFilNormal : public TFil {
public:
  TFilNormal(const TProprieteFil& props, int pointCapacity, int subdivisions, int sides, const TCosSin& cosSin,
             bool isWarp, int clipLow, int clipHigh);

  void FreeMesh() override;
  void Draw(const std::array<float, 4>& colour) override;
  void DrawTube() override;
  void DrawStrand(int) override {}  // a plain yarn has no strands
  void AppendDraw(const std::array<float, 4>& colour, TYarnMesh& mesh) override;
  void AppendStrand(int, TYarnMesh&) override {}
  // Rings around path points 1 .. PathCount - 2, then the two cap centres;
  // the texture runs from a random start. AppendDraw makes the same rings
  // without texture, so the buffers keep the shared random numbers out.
  void BuildTube();
  // The vertices and indices AppendDraw adds for the yarn, from its window
  // alone (neither the tube nor the path is made).
  void MeshSize(std::size_t& vertices, std::size_t& indices);
  // The two cap centres after the rings, from the path; false when the tube
  // is too short to draw.
  bool PlaceCaps();

private:
  // Ring j's side vector u and the normal n of the path there, across it.
  void RingFrame(int j, double ref, bool& first, TModelPoint& u, TModelPoint& n) const;
  // Each ring vertex's offset along n and u, before they are scaled.
  void RingOffsets(std::vector<double>& across, std::vector<double>& up) const;
  // The centre of the cap at the start (or end) of the tube and its normal.
  void CapCentre(bool end, TModelPoint& centre, TModelPoint& normal) const;

public:
  // Ring r holds vertices r * (Sides + 1) .. r * (Sides + 1) + Sides.
  std::vector<TSommet> Vertices;
};
