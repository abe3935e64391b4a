// The "Jacquard" ribbon page and the jacquard commands of the dobby pages:
// the kind button with its menu, the two tool bar sets, the point-paper
// window's panels, the layer counts, the track bars and code boxes read by
// the card generators and the point paper, the automatic lattage, the
// conversions between jacquard and dobby, the synchronisation of the
// repeats, the weave tiles' zoom, the towel mode and the openers of the
// special-weave tools. The rules are shell_core's.
#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>

#include "document/FabricObserver.h"

class QAction;
class TDM;
class TFormTranslator;
class TMainWindow;
class IPointPaperWindow;

class TJacquardRibbon : public QObject, public IFabricObserver {
  Q_OBJECT
public:
  TJacquardRibbon(TMainWindow& form, TDM& dm);
  ~TJacquardRibbon() override;

  // The point-paper window the commands talk to: the open one, unless a
  // test puts its own in its place.
  std::function<IPointPaperWindow*()> PointPaperWindow;
  // Draws the seed of a new towel layer's random colours; tests fix it.
  std::function<std::uint32_t()> TowelSeed;

  // The action of the current kind is checked again and goes on the kind button.
  void RestoreJacquardKindAction();
  // A layer count as its spin edit's change gives it: stored, then the
  // lisage grid rebuilt when the window is open.
  void SetLayerCount(bool warp, int count);
  // The shading tool bar follows the kind while the lisage tools are shown.
  void UpdateShadingToolbar();

  // IFabricObserver: a lisage read shows its kind and layer counts.
  void ShowJacquardKind(int kind, int warpLayers, int weftLayers) override;

private:
  void AttachKinds();
  void AttachToolbarSets();
  void AttachPanels();
  void AttachLattage();
  void AttachConversions();
  void AttachLayerCounts();
  void AttachTrackBars();
  void AttachCodeBoxes();
  void AttachWeaveTileZoom();
  // The "Eponge" tool bar and the special-weave openers (TowelRibbonCommands.cpp).
  void AttachTowel();
  void AttachSpecialWeaveOpeners();
  void ChooseKind(QAction* action);
  void LayerCountChanged(bool warp, int count);
  // The page's controls show the document's kind and layer counts.
  void FollowDocument();
  QAction* KindAction(int kind) const;

  TMainWindow& form_;
  TDM& dm_;
  std::unique_ptr<TFormTranslator> codeTexts_;
};

// Attaches the page's commands; the returned object lives with the form.
TJacquardRibbon* AttachJacquardRibbonCommands(TMainWindow& form, TDM& dm);
TJacquardRibbon* JacquardRibbonOf(TMainWindow& form);
