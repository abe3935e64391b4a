/*
 * Checks graphic layers: their visible and active states, their commands and their ties to views.
 * Activating shows a layer first and hiding deactivates it first; state bits and veto handlers can
 * stop either step, and a twin layer follows along. Commands are registered once and then feed
 * shortcuts, the context menu and the command band. Layers attach to views directly or through a
 * parent window, and either side may be freed first. Visible changes go through the shared repaint
 * queue.
 */
#include <gtest/gtest.h>

#include "../../support/EnglishTexts.h"
#include "ZViewFakes.h"
#include "imaging/zview/ZGlyphList.h"
#include "imaging/zview/ZMenu.h"

namespace {

// Shares just the base class with TZGraphLayer, which makes it an unsuitable twin.
class TOtherKindLayer : public TCustomZGraphLayer {};

TLayerStateSet Without(TLayerStateSet s, TLayerState bit) { return s & ~LayerStateBit(bit); }

// A shown layer on a view, with a log of its change events.
struct TAttached {
  // Declared before the layer, so the layer is destroyed first and can still detach from a living
  // view.
  TFakeView view;
  TZGraphLayer layer;
  std::vector<std::string> events;
  TAttached() {
    // Attaching comes before the handlers are set, so nothing it triggers gets into the log.
    layer.AttachToControl(&view, true);
    layer.OnChangeActive = [this](TZComponent*) { events.push_back(layer.Active() ? "active" : "inactive"); };
    layer.OnChangeVisible = [this](TZComponent*) { events.push_back(layer.Visible() ? "shown" : "hidden"); };
  }
};

TEST(ZGraphLayer, StartsHiddenInactiveWithTheFirstFiveStates) {
  TEnglishTexts english;
  TZGraphLayer l;
  EXPECT_EQ(l.Caption(), "Layer");
  EXPECT_FALSE(l.Visible());
  EXPECT_FALSE(l.Active());
  EXPECT_EQ(l.ZOrder(), 0);
  EXPECT_EQ(l.Stereo(), spLeft);
  EXPECT_EQ(l.LayerState(), 0b11111);
  ASSERT_NE(l.Glyph(), nullptr);
  EXPECT_TRUE(l.Glyph()->Empty());
  EXPECT_TRUE(l.Commands().empty());
  EXPECT_EQ(l.GetHost(0), nullptr);
}

TEST(ZGraphLayer, OtherTakesOnlyALayerOfTheSameClass) {
  TZGraphLayer a, b;
  TOtherKindLayer c;
  a.SetOther(&c);
  EXPECT_EQ(a.Other(), nullptr);
  a.SetOther(&b);
  EXPECT_EQ(a.Other(), &b);
  {
    TZGraphLayer gone;
    b.SetOther(&gone);
  }
  EXPECT_EQ(b.Other(), nullptr);  // freed twin forgotten
}

TEST(ZGraphLayer, TwinLayersFollowEachOtherOnceWithoutRecursion) {
  TZGraphLayer a, b;
  // Each names the other, so a change would come back to its origin. A count of one shows that the
  // echo stops there.
  a.SetOther(&b);
  b.SetOther(&a);
  int changesA = 0, changesB = 0;
  a.OnChangeActive = [&](TZComponent*) { ++changesA; };
  b.OnChangeActive = [&](TZComponent*) { ++changesB; };
  a.SetActive(true);
  EXPECT_TRUE(a.Active());
  EXPECT_TRUE(b.Active());
  EXPECT_TRUE(b.Visible());  // activation showed it first
  EXPECT_EQ(changesA, 1);
  EXPECT_EQ(changesB, 1);
  // The change travels from b to a this time, and hiding takes a's activity with it. That is the
  // second change counted for a.
  b.SetVisible(false);
  EXPECT_FALSE(a.Visible());
  EXPECT_FALSE(a.Active());
  EXPECT_EQ(changesA, 2);
}

TEST(ZGraphLayer, VetoesAndMissingStatesLeaveTheLayerUnchanged) {
  // A row gives the state bits, the vetoes, the start and the step to take, then the expected
  // result. Activation shows the layer before it can be vetoed, so the second row ends visible but
  // inactive. It also shows the layer without lsShow. In the last row hiding has to deactivate
  // first, so a veto there keeps the layer both visible and active.
  struct {
    const char* name;
    TLayerStateSet state;
    bool vetoVisible, vetoActive;
    bool startVisible;
    bool activate;  // else hide
    bool visible, active;
  } cases[] = {
      {"hidden, show vetoed", DefaultLayerState, true, false, false, true, false, false},
      {"hidden, activation vetoed", DefaultLayerState, false, true, false, true, true, false},
      {"no lsActivate", Without(DefaultLayerState, lsActivate), false, false, true, true, true, false},
      {"no lsShow still activates", Without(DefaultLayerState, lsShow), false, false, false, true, true, true},
      {"no lsHide", Without(DefaultLayerState, lsHide), false, false, true, false, true, false},
      {"active, deactivation vetoed", DefaultLayerState, false, true, true, false, true, true},
  };
  for (auto& c : cases) {
    TZGraphLayer l;
    // Showing and activating are allowed while the start position is set up. The bits under test
    // and the vetoes follow afterwards, or they would already block the setup.
    l.SetLayerState(c.state | LayerStateBit(lsShow) | LayerStateBit(lsActivate));
    if (c.startVisible) l.SetVisible(true);
    // This holds for the last row alone, the one that hides while deactivation is vetoed.
    if (!c.activate && c.vetoActive) l.SetActive(true);  // hiding an active layer
    l.SetLayerState(c.state);
    l.OnChangingVisible = [&](TZComponent*, bool& change) { change = !c.vetoVisible; };
    l.OnChangingActive = [&](TZComponent*, bool& change) { change = !c.vetoActive; };
    if (c.activate) l.SetActive(true);
    else l.SetVisible(false);
    EXPECT_EQ(l.Visible(), c.visible) << c.name;
    EXPECT_EQ(l.Active(), c.active) << c.name;
  }
}

TEST(ZGraphLayer, StatesDoNotBindWhileLoading) {
  TZGraphLayer l;
  // No bit is set, so activation would be refused were it not for csLoading. After Loaded the bits
  // bind again and the layer cannot be deactivated.
  l.SetLayerState(0);
  l.SetComponentState(csLoading);
  l.SetActive(true);
  EXPECT_TRUE(l.Active());
  l.Loaded();
  l.SetActive(false);
  EXPECT_TRUE(l.Active());
}

TEST(ZGraphLayer, HidingTheActiveLayerDeactivatesItFirst) {
  TAttached a;
  a.layer.SetActive(true);
  EXPECT_EQ(a.view.GetActiveLayer(), &a.layer);
  a.events.clear();
  a.layer.SetVisible(false);
  EXPECT_EQ(a.events, (std::vector<std::string>{"inactive", "hidden"}));
  EXPECT_EQ(a.view.GetActiveLayer(), nullptr);
}

TEST(ZGraphLayer, ActivatingALayerDeactivatesTheViewsPreviousOne) {
  TFakeView view;
  TZGraphLayer a, b;
  a.AttachToControl(&view, true);
  b.AttachToControl(&view, true);
  a.SetActive(true);
  b.SetActive(true);
  EXPECT_FALSE(a.Active());
  // Losing activity does not hide a layer; the view merely has one active layer at a time.
  EXPECT_TRUE(a.Visible());
  EXPECT_EQ(view.GetActiveLayer(), &b);
}

TEST(ZGraphLayer, RegisterCommandSplitsCaptionAndKeepsTheFirstIdentity) {
  TZGraphLayer l;
  l.RegisterCommand("Edit", "Copy|EditCopy", nullptr, 0, false, false, true, true, nullptr, 5, cpBoth, 0, 0);
  l.RegisterCommand("", "Paste", nullptr, 0, false, false, true, true, nullptr, 6, cpMenu, 0, 0);
  // Group and caption match the first command, so it is updated in place and the count stays 2.
  // The text after the bar is the image name and is kept from the first call. "Paste" has no bar,
  // so its caption serves for both.
  l.RegisterCommand("Edit", "Copy|Other", nullptr, 2, true, true, false, true, nullptr, 7, cpBand, ssCtrl, 'C');
  ASSERT_EQ(l.Commands().size(), 2u);
  const TLayerCommand& copy = l.Commands()[0];
  EXPECT_EQ(copy.Caption, "Copy");
  EXPECT_EQ(copy.ImageName, "EditCopy");  // not changed by the update
  EXPECT_EQ(copy.Tag, 7);
  EXPECT_EQ(copy.GroupIndex, 2);
  EXPECT_FALSE(copy.Enabled);
  EXPECT_EQ(copy.Placement, cpBand);
  EXPECT_EQ(copy.Key, 'C');
  EXPECT_EQ(l.Commands()[1].ImageName, "Paste");
}

TEST(ZGraphLayer, CommandTagsAreKindTimes256PlusSubCommand) {
  // 3 * 256 + 5 = 773. The sub-command uses the low byte, so 255 is the highest that leaves the
  // kind alone.
  EXPECT_EQ(LayerCommandTag(3, 5), 773);
  EXPECT_EQ(LayerCommandKind(773), 3);
  EXPECT_EQ(LayerCommandSub(773), 5);
  EXPECT_EQ(LayerCommandTag(0, 255), 255);
}

TEST(ZGraphLayer, ShortcutRunsTheFirstMatchingCommandThenOnKeyDown) {
  TZGraphLayer l;
  std::vector<std::string> log;
  // log is captured by reference, but name by value, because the parameter is gone when the
  // handler runs. The tag added to the name shows which command the sender stands for.
  auto cmd = [&](const char* name) { return [&log, name](TZComponent* s) { log.push_back(name + std::to_string(s->Tag)); }; };
  l.RegisterCommand("", "Hidden", cmd("hidden"), 0, false, false, true, false, nullptr, 1, cpMenu, ssCtrl, 'K');
  l.RegisterCommand("", "First", cmd("first"), 0, false, false, true, true, nullptr, 2, cpBand, ssCtrl, 'K');
  l.RegisterCommand("", "Second", cmd("second"), 0, false, false, true, true, nullptr, 3, cpMenu, ssCtrl, 'K');
  l.RegisterCommand("", "Plain", cmd("plain"), 0, false, false, true, true, nullptr, 4, cpMenu, 0, 'K');
  l.OnKeyDown = [&](TZComponent*, std::uint16_t& key, TShiftState) { log.push_back("key" + std::to_string(key)); };
  std::uint16_t key = 'K';
  // The invisible command is passed over, and the first visible match runs although it belongs to
  // the band alone. OnKeyDown still gets key 75, so running a command does not consume the key.
  l.DoKeyDown(key, ssCtrl);
  EXPECT_EQ(log, (std::vector<std::string>{"first2", "key75"}));
  log.clear();
  // The shift state must match exactly: neither the Ctrl commands nor the one without modifiers
  // run.
  l.DoKeyDown(key, ssShift);
  EXPECT_EQ(log, (std::vector<std::string>{"key75"}));
}

TEST(ZGraphLayer, PlacementDecidesBetweenContextMenuAndCommandBand) {
  TEnglishTexts english;
  TFakeView view;
  TZGraphLayer l;
  l.SetCaption("Marks");
  l.AttachToControl(&view, true);
  l.RegisterCommand("", "Menu only", nullptr, 0, false, false, true, true, nullptr, 0, cpMenu, 0, 0);
  l.RegisterCommand("", "Band only", nullptr, 0, false, false, true, true, nullptr, 0, cpBand, 0, 0);
  l.RegisterCommand("Edit", "Both", nullptr, 0, false, true, true, true, nullptr, 9, cpBoth, ssCtrl, 'B');
  l.RegisterCommand("Edit", "Disabled", nullptr, 0, false, false, false, true, nullptr, 0, cpBoth, 0, 0);
  l.RegisterCommand("", "Invisible", nullptr, 0, false, false, true, false, nullptr, 0, cpMenu, 0, 0);
  l.SetActive(true);

  TZMenuItem menu;
  // Band-only, disabled and invisible commands are left out. Top-level captions get the layer's
  // name in front, items inside a group do not, and the two toggles come last.
  l.AppendCommandsToMenu(menu);
  std::vector<std::string> top;
  for (int i = 0; i < menu.Count(); ++i) top.push_back(menu.Item(i)->Caption);
  EXPECT_EQ(top, (std::vector<std::string>{"Marks: Menu only", "Marks: Edit", "Marks: Active", "Marks: Visible"}));
  TZMenuItem* edit = menu.Item(1);
  ASSERT_EQ(edit->Count(), 1);
  EXPECT_EQ(edit->Item(0)->Caption, "Both");
  EXPECT_EQ(edit->Item(0)->ShortCut, scCtrl | 'B');
  EXPECT_TRUE(edit->Item(0)->Checked);
  EXPECT_EQ(edit->Item(0)->Tag, 9);
  EXPECT_TRUE(menu.Item(2)->Checked);

  std::vector<std::string> band;
  for (const auto& b : view.Support.Band(1)) band.push_back(b->Hint);
  // Disabled commands get a disabled button; menu-only ones none.
  EXPECT_EQ(band, (std::vector<std::string>{"Band only", "Both", "Disabled"}));
  EXPECT_FALSE(view.Support.Band(1)[2]->Enabled);
}

TEST(ZGraphLayer, PopupMenuItemsFollowTheCommandsBehindASeparator) {
  TZGraphLayer l;
  l.SetCaption("Grid");
  // With no state bits the Active and Visible toggles do not appear, so the menu holds just what
  // comes from the popup menu.
  l.SetLayerState(0);
  TZPopupMenu own;
  auto item = std::make_unique<TZMenuItem>();
  item->Caption = "Options";
  item->Tag = 4;
  // The child and the tag are there to show that the copy takes over neither: it has tag 0 and no
  // items.
  item->Add(std::make_unique<TZMenuItem>());
  own.Items.Add(std::move(item));
  l.SetPopupMenu(&own);
  TZMenuItem menu;
  l.AppendCommandsToMenu(menu);
  ASSERT_EQ(menu.Count(), 2);
  EXPECT_TRUE(menu.Item(0)->IsSeparator());
  EXPECT_EQ(menu.Item(1)->Caption, "Grid: Options");
  EXPECT_EQ(menu.Item(1)->Tag, 0);
  EXPECT_EQ(menu.Item(1)->Count(), 0);
  l.SetShowMenu(false);  // the gate covers only the commands
  TZMenuItem again;
  l.AppendCommandsToMenu(again);
  EXPECT_EQ(again.Count(), 2);
}

TEST(ZGraphLayer, ToggleCommandsAreRegisteredWithTheirTags) {
  TZGraphLayer l;
  // The toggles are registered even without a view.
  l.BuildPopupMenu(nullptr);
  ASSERT_EQ(l.Commands().size(), 2u);
  const TLayerCommand& active = l.Commands()[0];
  const TLayerCommand& visible = l.Commands()[1];
  EXPECT_EQ(active.ImageName, "Active");
  EXPECT_EQ(active.GroupIndex, 1003);
  EXPECT_EQ(visible.GroupIndex, 1004);
  EXPECT_EQ(active.Tag, 0);
  EXPECT_EQ(visible.Tag, 1);
  EXPECT_EQ(active.Placement, cpMenu);
  TZComponent sender;
  // One handler serves both toggles, and the sender's tag tells them apart: 1 switches visibility,
  // 0 activity.
  sender.Tag = 1;
  TNotifyEvent click = visible.OnClick;  // the click registers the commands anew
  click(&sender);
  EXPECT_TRUE(l.Visible());
  // The commands are read from the list again, since references taken before the click may no
  // longer be valid after the new registration.
  EXPECT_TRUE(l.Commands()[1].Checked);
  sender.Tag = 0;
  click = l.Commands()[0].OnClick;
  click(&sender);
  EXPECT_TRUE(l.Active());
}

TEST(ZGraphLayer, ParentAttachesToTheWindowsViewsAndLens) {
  TFakeView left, right, lensLeft, lensRight;
  TFakeWindow window, lens;
  window.Controls = {&left, &right};
  lens.Controls = {&lensLeft, &lensRight};
  window.Lens = &lens;
  // Without stereo the left view is used even for a layer set to the right side. With stereo the
  // side decides, in the window and in its lens alike.
  struct {
    bool stereo;
    TStereoImage side;
    TFakeView* view;
    TFakeView* lensView;
  } cases[] = {{false, spRight, &left, &lensLeft}, {true, spRight, &right, &lensRight}, {true, spLeft, &left, &lensLeft}};
  for (auto& c : cases) {
    window.Stereo = c.stereo;
    TZGraphLayer l;
    l.SetStereo(c.side);
    l.SetParent(&window);
    // One host is the view of the window, the other the matching view of the lens.
    EXPECT_EQ(l.GetHostCount(), 2);
    EXPECT_EQ(c.view->GetLayerCount(), 1);
    EXPECT_EQ(c.lensView->GetLayerCount(), 1);
    l.SetParent(nullptr);
    EXPECT_EQ(c.view->GetLayerCount(), 0);
    EXPECT_EQ(l.GetHostCount(), 0);
  }
  TZGraphLayer moving;
  window.Stereo = true;
  moving.SetParent(&window);
  // Changing the side while attached moves the layer at once from the left view to the right one.
  moving.SetStereo(spRight);
  EXPECT_EQ(left.GetLayerCount(), 0);
  EXPECT_EQ(right.GetLayerCount(), 1);
}

TEST(ZGraphLayer, FreedViewsAndWindowsAreForgotten) {
  // The layer outlives both. At the end of the scope the window goes first and then the view, and
  // the layer must drop each of them.
  TZGraphLayer l;
  {
    TFakeView view;
    TFakeWindow window;
    window.Controls = {&view};
    l.SetParent(&window);
    EXPECT_EQ(l.GetHostCount(), 1);
  }
  EXPECT_EQ(l.GetHostCount(), 0);
  EXPECT_EQ(l.Parent(), nullptr);
  TFakeView view;
  {
    // Here the layer goes first, and the view must not keep a pointer to it.
    TZGraphLayer gone;
    gone.AttachToControl(&view, true);
    EXPECT_EQ(view.GetLayerCount(), 1);
  }
  EXPECT_EQ(view.GetLayerCount(), 0);
}

TEST(ZGraphLayer, ZOrderAndVisibilityChangesQueueRepaintsOfEveryHost) {
  TFakeView a, b;
  TZGraphLayer l;
  l.AttachToControl(&a, true);
  l.AttachToControl(&b, true);
  l.SetZOrder(3);  // queued and flushed at once
  EXPECT_EQ(a.Invalidated.size(), 1u);
  EXPECT_EQ(b.Invalidated.size(), 1u);
  // An entry without a rectangle asks for the whole view to be repainted.
  EXPECT_FALSE(a.Invalidated[0].has_value());
  l.SetVisible(true);  // queued until the end of the user action
  EXPECT_EQ(a.Invalidated.size(), 1u);
  FlushInvalidations();
  EXPECT_EQ(a.Invalidated.size(), 2u);
}

TEST(ZGraphLayer, ChangeHostFlagsSetsThenClears) {
  TFakeView v;
  TZGraphLayer l;
  l.AttachToControl(&v, true);
  v.Flags = 0b0101;
  // 0101 with 1010 set is 1111, and clearing 0001 leaves 1110. The second call sets and clears the
  // same bit, which ends cleared.
  l.ChangeHostFlags(0b1010, 0b0001);
  EXPECT_EQ(v.Flags, 0b1110);
  l.ChangeHostFlags(0b0001, 0b0001);  // clear wins
  EXPECT_EQ(v.Flags, 0b1110);
}

}  // namespace
