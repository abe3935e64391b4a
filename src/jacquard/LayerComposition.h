// The multi-layer composition the weave editor drives: up to 16 warp yarns
// and 16 weft yarns, a base weave for every pair, the warp and weft orders as
// letter sequences ("AB"), and the compound weave they make. At each crossing
// of an end of warp yarn i with a pick of weft yarn j, the base weave of
// (i, j), repeated over the ends of i and the picks of j, says which is on top.
// The result is composed over its exact repeat, then reduced to it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/FabricTypes.h"

class TDibImage;
class TFabric3DObject;
class TJacquardDesign;
class TZDataBitMap;

struct TYarnPair {
  std::int32_t Warp = 0;
  std::int32_t Weft = 0;
  bool operator==(const TYarnPair&) const = default;
};

class TLayerComposition {
public:
  static constexpr int MaxYarns = 16;
  static constexpr int MaxEnlarge = 10;

  TLayerComposition();
  ~TLayerComposition();
  TLayerComposition(const TLayerComposition&) = delete;
  TLayerComposition& operator=(const TLayerComposition&) = delete;

  // Set-up by a caller before the editor shows.
  void SetYarnMaps(const TJacquardDesign& design, int colour);
  // Colour has no effect; the sequences become A, AB, ABC ... of the counts.
  void SetLayerCounts(int colour, int warpYarns, int weftYarns);
  void SetWarpColor(int index, TColor colour);
  void SetWeftColor(int index, TColor colour);
  // False (nothing changed) unless the picture has 8 bits a cell.
  bool SetLayerWeaveFromDib(int warp, int weft, const TDibImage& image);

  // Editing of the set-up.
  TZDataBitMap& LayerWeave(int warp, int weft);
  const TZDataBitMap& LayerWeave(int warp, int weft) const;
  // A drop from one grid cell onto another; onto itself changes nothing.
  void CopyLayerWeave(int fromWarp, int fromWeft, int toWarp, int toWeft);
  // Counts outside 1..16 are refused (false).
  bool SetYarnCounts(int warpYarns, int weftYarns);
  // False after a message when a text holds more than 50 letters.
  bool SetSequenceTexts(const std::string& warpText, const std::string& weftText);

  // Every base weave of the counts is there and both texts are letter texts.
  bool LayerSetupComplete() const;
  // ActCreateResultlayer. False when not set up or refused (IDS_16, IDS_17,
  // a repeat too large); the previous result then stays.
  bool Compose();
  // ActValidFinalWeave: the result as a weave of 0 (a warp on top) and 255.
  bool UseResult(TZDataBitMap& weave) const;
  // The pair (warp yarn, weft yarn) of a result cell, row 0 on top.
  TYarnPair CellYarns(int x, int y) const;
  // Left button: the end's warp on top; right: the pick's weft. False outside.
  bool PaintResult(int x, int y, bool warpOnTop);
  // The marker view's colour of a result cell.
  TColor MarkerColor(int x, int y) const;
  void ShowResultIn3D(TFabric3DObject& panel, int factor) const;

  const TZDataBitMap& ResultWeave() const { return *Result; }
  TZDataBitMap& ResultWeave() { return *Result; }

  int WarpYarnCount = 2;   // NBchaineEdit
  int WeftYarnCount = 2;   // NBTrameEdit
  std::string WarpText = "AB";  // ChaineEdit
  std::string WeftText = "AB";  // TrameEdit
  int Enlarge = 1;         // EnlargeEdit
  std::array<std::int32_t, MaxYarns> WarpMap{}, WeftMap{};
  std::array<TColor, MaxYarns> WarpColors{}, WeftColors{};
  std::array<std::array<TColor, MaxYarns>, MaxYarns> WarpFloatMarkColors{}, WeftFloatMarkColors{};
  std::vector<std::int32_t> WarpIndices, WeftIndices;
  std::int32_t WarpCount = 0, WeftCount = 0;

private:
  std::array<std::array<std::shared_ptr<TZDataBitMap>, MaxYarns>, MaxYarns> LayerWeaves;
  std::unique_ptr<TZDataBitMap> Result;
};

// The edited weave in 3D: every warp slot gets warpColour, every weft slot
// weftColour.
void ShowWeaveIn3D(TFabric3DObject& panel, const TZDataBitMap& weave, TColor warpColour, TColor weftColour, int factor);
