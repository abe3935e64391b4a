/*
 * Fills the display-free scene: a build refreshes one solid's mesh, and colours given as Lab
 * become markers or spheres through the same LabToScenePosition mapping, so they line up with the
 * solids.
 */
#include "colour/GamutScene.h"

int GamutViewLanguage = 1;

std::vector<TGamutLabel> TGamutScene::GamutAxisLabels() {
  // Each label twice, the second turned half round so that it reads from behind.
  return {
      {"L*0", {1, -12, 0}, 0},    {"L*0", {-1, -12, 0}, 180},   {"L*100", {2, 12, 0}, 0},
      {"L*100", {-2, 12, 0}, 180}, {"-a*", {14, 0, 0}, 0},      {"-a*", {16, 0, 0}, 180},
      {"+a*", {-16, 0, 0}, 0},    {"+a*", {-14, 0, 0}, 180},    {"-b*", {0, 0, -14}, 90},
      {"-b*", {0, 0, -16}, -90},  {"+b*", {0, 0, 16}, 90},      {"+b*", {0, 0, 14}, -90},
  };
}

TGamutBuildResult TGamutScene::BuildSolid(const TCMProfile* profile, int solid, float opacity) {
  // Any number other than 2 means the first solid.
  TGamutMesh& mesh = solid == 2 ? Solid2 : Solid1;
  const TGamutBuildResult result = BuildGamutSolid(profile, mesh, opacity);
  // Built is reported only for a mesh that was empty; a refill or a refused profile leaves the
  // axes alone.
  if (result == TGamutBuildResult::Built)
    Axes = {{{0, -10, 0}, {0, 10, 0}, 3}, {{-12.8f, 0, 0}, {12.8f, 0, 0}, 3}, {{0, 0, -12.8f}, {0, 0, 12.8f}, 3}};
  return result;
}

void TGamutScene::ShowMarker(TGamutSphere& marker, float L, float a, float b) {
  marker.Position = LabToScenePosition(L, a, b);
  marker.Visible = true;
}

void TGamutScene::SetLibraryPoints(const TColorLibList& list) {
  ClearLibraryPoints();
  LibraryPoints.reserve(list.size());
  LibrarySpheres.reserve(list.size());
  for (const auto& c : list) {
    // A null entry is skipped in both vectors, which keeps their indices equal, though they may
    // then differ from those of the list.
    if (!c) continue;
    const TLabSingleValue p{static_cast<float>(c->L), static_cast<float>(c->A), static_cast<float>(c->B)};
    LibraryPoints.push_back(p);
    TGamutSphere s;
    s.Position = LabToScenePosition(p.L, p.A, p.B);
    LibrarySpheres.push_back(s);
  }
}

void TGamutScene::ClearLibraryPoints() {
  LibraryPoints.clear();
  LibrarySpheres.clear();
}
