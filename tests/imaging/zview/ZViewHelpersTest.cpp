/*
 * Checks the helpers around the zoom windows: the queue of invalidations, the glyph list, the XPM
 * reader, menu merging, the shared popup and the conversion of rectangles to parent coordinates.
 * Two longer tests build whole boxes with layers and check that the glyphs and texts they ask for
 * exist among the resources. The queue, the glyph list, its loader, the resources folder and the
 * shared popup outlive a single test. A test that uses the queue therefore flushes it, and one
 * that fills the glyph list resets it before and after.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "../../support/EnglishTexts.h"
#include "ZViewTextRows.h"
#include "ZWindowFakes.h"
#include "imaging/zview/ZBitmapLink.h"
#include "imaging/zview/ZGlyphList.h"
#include "imaging/zview/ZMarkerLayer.h"
#include "imaging/zview/ZMenu.h"
#include "imaging/zview/ZRasterLayer.h"
#include "imaging/zview/ZRegionLayer.h"
#include "platform/Folders.h"

namespace {

// Requests for one view collapse into one entry. Two rectangles give their union: left min(10, 15)
// = 10, top min(10, 5) = 5, right 40, bottom 20. A null rectangle asks for the whole view and wins
// in either order, which shows as nullopt in the fake view.
TEST(ZViewHelpers, QueueMergesRequestsOfOneViewIntoOneInvalidation) {
  const TRect r1{10, 10, 20, 20}, r2{15, 5, 40, 12};
  struct {
    std::vector<const TRect*> requests;
    std::optional<TRect> expected;
  } cases[] = {
      {{&r1, &r2}, TRect{10, 5, 40, 20}},
      {{&r1, nullptr}, std::nullopt},
      {{nullptr, &r1}, std::nullopt},
      {{&r1}, r1},
  };
  for (auto& c : cases) {
    TFakeView v;
    for (const TRect* r : c.requests) QueueInvalidate(&v, r);
    EXPECT_EQ(QueuedInvalidationCount(), 1);
    FlushInvalidations();
    // An ASSERT, because the next line indexes the vector and must not run when it is empty.
    ASSERT_EQ(v.Invalidated.size(), 1u);
    EXPECT_EQ(v.Invalidated[0], c.expected);
    EXPECT_EQ(QueuedInvalidationCount(), 0);
  }
}

TEST(ZViewHelpers, CancelledAndHandlelessViewsAreNotInvalidated) {
  TFakeView kept, noHandle;
  noHandle.Handle = false;
  {
    TFakeView freed;
    QueueInvalidate(&freed, nullptr);
    QueueInvalidate(&kept, nullptr);
    QueueInvalidate(&noHandle, nullptr);
    QueueInvalidate(nullptr, nullptr);
  }  // the freed view cancels its entry
  // Four requests leave two entries: the freed view took its own back and the null view never got
  // one. The view without a handle still counts here, as it is passed over only when the queue is
  // flushed.
  EXPECT_EQ(QueuedInvalidationCount(), 2);
  FlushInvalidations();
  EXPECT_EQ(kept.Invalidated.size(), 1u);
  EXPECT_TRUE(noHandle.Invalidated.empty());
  EXPECT_EQ(QueuedInvalidationCount(), 0);
}

// Pixels run row by row from the top, so the third value, 0xFF00FF00, is the bottom-left pixel (0,
// 1), whose colour the glyph list takes as the transparent one.
TZGraphic Square(std::uint32_t colour) {
  TZGraphic g;
  g.Width = g.Height = 2;
  g.Pixels = {colour, 0xFF123456u, 0xFF00FF00u, colour};
  return g;
}

TEST(ZViewHelpers, GlyphsAreFoundByNameWithoutCaseOrBlanks) {
  ResetGlyphImageList();
  int loads = 0;
  // The loader sees the normalised key, not the caller's spelling: "zoom In" arrives as "ZOOMIN".
  // A null result means that there is no such picture, and the lookup then gives -1.
  SetGlyphResourceLoader([&](const std::string& key) -> std::shared_ptr<TZGraphic> {
    ++loads;
    return key == "ZOOMIN" ? std::make_shared<TZGraphic>(Square(0xFF0000FFu)) : nullptr;
  });
  int index = GlyphImageIndex(nullptr, "zoom In");
  EXPECT_EQ(index, 0);
  EXPECT_EQ(GlyphImageIndex(nullptr, "ZOOMIN"), index);
  // The second spelling has the same key and is answered from the list, without another load.
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(GlyphImageIndex(nullptr, "Missing"), -1);
  // A failed lookup adds no image, so the next picture stored gets index 1.
  EXPECT_EQ(GlyphImageList().Count(), 1);
  // The bottom-left pixel's colour becomes transparent.
  const TZGraphic& g = GlyphImageList().Image(index);
  EXPECT_EQ(g.At(1, 0), 0xFF123456u);
  EXPECT_EQ(g.At(0, 1) >> 24, 0u);
  // A given picture is stored each time.
  TZGraphic given = Square(0xFF00FF00u);
  EXPECT_EQ(GlyphImageIndex(&given, "Mine"), 1);
  EXPECT_EQ(GlyphImageIndex(&given, "Mine"), 2);
  // With two pictures stored under the same key, a lookup by name returns the first, 1 and not 2.
  EXPECT_EQ(GlyphImageIndex(nullptr, "mine"), 1);
  // The loader holds a reference to the local counter, so it has to be removed before this test
  // returns.
  SetGlyphResourceLoader(nullptr);
  ResetGlyphImageList();
}

// Every layer of the kit with every command it can offer, in English and in
// French: each layer's button and each name a command's glyph is looked up
// by has a picture among the resources, drawn on a transparent ground taken
// from its bottom-left pixel. A caption of the user's own names its glyph
// (or none, and the button shows letters).
TEST(ZViewHelpers, EveryLayerAndCommandOfTheKitHasAShippedGlyph) {
  TEnglishTexts restored;  // the plain layer's caption is a translated text
  SetResourcesFolder(WEAVE_RESOURCES_DIR);
  // An ASSERT in here leaves only the lambda, so one bad glyph does not stop the checks of the
  // others. It does keep Image() from being called with index -1.
  const auto expectShipped = [](int index, const std::string& name) {
    ASSERT_GE(index, 0) << name << ": no " << GlyphKey(name) << ".xpm";
    const TZGraphic& g = GlyphImageList().Image(index);
    ASSERT_EQ(g.Width, 16) << name;
    ASSERT_EQ(g.Height, 16) << name;
    // Counts the pixels whose alpha is not zero. A 16 by 16 glyph has 256, so the count must lie
    // between 17 and 255: something is drawn, and some ground is left transparent.
    const auto opaque = std::count_if(g.Pixels.begin(), g.Pixels.end(), [](std::uint32_t p) { return p >> 24; });
    EXPECT_GT(opaque, 16) << name;
    EXPECT_LT(opaque, 256) << name << ": no transparent ground";
  };
  for (const int language : {2, 1}) {
    TTranslationStore::Instance().SetLanguage(language);
    // Empties the list so that the second language has to find its glyphs among the resources
    // again instead of meeting those of the first.
    ResetGlyphImageList();
    TBoxFixture f;
    TZGraphLayer plain, ownGlyphName, ownCaption;
    TZMarkerLayer marker;
    TZImageRectLayer rectangle;
    TZRegionLayer region;
    TZRasterLayer raster;
    // The first caption is one that has a glyph of its own, the second one that has none; the loop
    // over the buttons below treats them differently for that reason.
    ownGlyphName.SetCaption("Outils de selections");
    ownCaption.SetCaption("Mon calque");
    for (TCustomMarkerLayer* m : {static_cast<TCustomMarkerLayer*>(&marker), static_cast<TCustomMarkerLayer*>(&rectangle),
                                  static_cast<TCustomMarkerLayer*>(&region)}) {
      // Both masks get all their bits set, so the layer offers its full range of object types and
      // commands.
      m->SetObjectType(0xFF);
      m->SetStandardCommand(~TStandardCommand(0));
    }
    const auto all = {static_cast<TCustomZGraphLayer*>(&plain), static_cast<TCustomZGraphLayer*>(&ownGlyphName),
                      static_cast<TCustomZGraphLayer*>(&ownCaption), static_cast<TCustomZGraphLayer*>(&marker),
                      static_cast<TCustomZGraphLayer*>(&rectangle), static_cast<TCustomZGraphLayer*>(&region),
                      static_cast<TCustomZGraphLayer*>(&raster)};
    std::set<std::string> names;
    for (TCustomZGraphLayer* l : all) {
      l->AttachToControl(&f.View(), true);
      l->BuildPopupMenu(nullptr);
      // A set, since the layers share many commands and a name needs to be looked up just once per
      // language.
      for (const TLayerCommand& c : l->Commands()) names.insert(c.ImageName);
    }
    f.Platform.PaintAll();
    EXPECT_EQ(plain.Caption(), language == 1 ? "Calque" : "Layer");
    for (TCustomZGraphLayer* l : all) {
      const TLayerTB* button = f.View().LayerSupport().LayerButton(l);
      ASSERT_NE(button, nullptr) << l->Caption();
      EXPECT_EQ(button->Hint, l->Caption());
      if (l == &ownCaption) EXPECT_EQ(button->ImageIndex, -1) << "a caption without a glyph shows letters";
      else expectShipped(button->ImageIndex, l->Caption());
    }
    // The marker layers' 34 commands, Active and Visible.
    EXPECT_GE(names.size(), 36u) << "language " << language;
    for (const std::string& name : names) expectShipped(GlyphImageIndex(nullptr, name), name);
    // Detaches the layers while the box and its view still exist.
    for (TCustomZGraphLayer* l : all) l->AttachToControl(&f.View(), false);
  }
  // A name with a path in it must not lead to a file outside the glyphs.
  EXPECT_EQ(GlyphImageIndex(nullptr, "../lang/DM"), -1);
  ResetGlyphImageList();
}

TEST(ZViewHelpers, XpmReaderTakesColoursAndHotSpot) {
  // The header reads: 3 wide, 2 high, 3 colours, 1 character per pixel, hot spot (1, 0). The rows
  // ".#w" and "ww#" then put transparent at (0, 0), red at (1, 0) and (2, 1), and white at (0, 1).
  const char* xpm = R"(/* XPM */
static const char* p[] = {
"3 2 3 1 1 0",
". c None",
"# c #FF0000",
"w c white",
".#w",
"ww#"};)";
  int hx, hy;
  auto g = ReadXpm(xpm, &hx, &hy);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->Width, 3);
  EXPECT_EQ(hx, 1);
  EXPECT_EQ(hy, 0);
  EXPECT_EQ(g->At(0, 0), 0u);
  EXPECT_EQ(g->At(1, 0), 0xFFFF0000u);
  EXPECT_EQ(g->At(2, 1), 0xFFFF0000u);
  EXPECT_EQ(g->At(0, 1), 0xFFFFFFFFu);
  // In turn: no text at all, two rows promised but one given, a colour with too few digits, and a
  // pixel character missing from the colour table. Each must give null and not a partial picture.
  // The hot spot arguments may be left out.
  for (const char* bad : {"", "\"3 2 1 1\" \". c None\" \"...\"", "\"2 1 1 1\" \". c #12\" \"..\"",
                          "\"2 1 1 1\" \". c None\" \".x\""})
    EXPECT_EQ(ReadXpm(bad), nullptr) << bad;
}

TEST(ZViewHelpers, MergePopupMenuCopiesTopLevelItemsWithPrefix) {
  TZGlyphList images;
  images.Add(Square(0xFF000000u), 0);
  TZPopupMenu source, target, empty;
  source.Images = &images;
  int clicks = 0;
  auto a = NewMenuItem("Copy", scCtrl | 'C', true, false, [&](TZComponent*) { ++clicks; }, 0, "copy", 8, 0);
  // A child item, there to show that merging copies the top level only: the copy ends up with a
  // count of 0.
  a->Add(std::make_unique<TZMenuItem>());
  source.Items.Add(std::move(a));
  source.Items.Add(NewMenuItem("Plain", 0, false, true, nullptr, 0, "", 0, -1));

  MergePopupMenu(&empty, target, "L", true);
  EXPECT_EQ(target.Items.Count(), 0);  // an empty source adds no separator
  MergePopupMenu(nullptr, target, "L", true);
  // The target is still empty, so no separator is put in front and the count is 2. The next merge
  // finds items there and adds a separator plus two items, 2 + 1 + 2 = 5, which puts its first
  // copy at index 3.
  MergePopupMenu(&source, target, "", false);
  ASSERT_EQ(target.Items.Count(), 2);
  MergePopupMenu(&source, target, "Grid", false);
  ASSERT_EQ(target.Items.Count(), 5);
  EXPECT_TRUE(target.Items.Item(2)->IsSeparator());
  const TZMenuItem& copy = *target.Items.Item(3);
  EXPECT_EQ(copy.Caption, "Grid: Copy");
  EXPECT_EQ(copy.ShortCut, scCtrl | 'C');
  EXPECT_TRUE(copy.Checked);
  EXPECT_FALSE(copy.Enabled);
  EXPECT_EQ(copy.Name, "copy");
  EXPECT_EQ(copy.Tag, 0);
  EXPECT_EQ(copy.ImageIndex, -1);
  // An image index means something only within the source's own image list, so the copy carries
  // the picture itself and keeps its index at -1. An item without a picture gets no bitmap.
  ASSERT_NE(copy.Bitmap, nullptr);
  EXPECT_EQ(copy.Count(), 0);
  EXPECT_EQ(target.Items.Item(4)->Bitmap, nullptr);
  // Click runs the source's handler through the copy, even though the copy is disabled.
  target.Items.Item(3)->Click();
  EXPECT_EQ(clicks, 1);
}

TEST(ZViewHelpers, SharedPopupIsEmptiedForEachUse) {
  PrepareSharedPopup();
  SharedPopup().Items.Add(NewMenuItem("x", 0, false, true, nullptr, 0, "", 0, -1));
  // The shared popup draws its pictures from the common glyph list, so indices from
  // GlyphImageIndex fit its items.
  EXPECT_EQ(SharedPopup().Images, &GlyphImageList());
  PrepareSharedPopup();
  EXPECT_EQ(SharedPopup().Items.Count(), 0);
  // After being cleared, the popup must be usable again by way of PrepareSharedPopup.
  ClearSharedPopup(true);
  PrepareSharedPopup();
  EXPECT_EQ(SharedPopup().Items.Count(), 0);
}

TEST(ZViewHelpers, BitmapRectangleBecomesTheCoveringParentRectangle) {
  TZCanvasSupport izc;
  izc.Left = 100;
  izc.Top = 50;
  // Offsets 3 and 4, then scale and origin for x (2, 0.25) and for y (-2, 40). The negative y
  // scale turns the picture upside down, so top and bottom change places.
  izc.SetTransform(3, 4, 2.0, 0.25, -2.0, 40.0);
  TRect r{1, 2, 5, 6};
  // Adding the view's position (100, 50) gives left 105 and top 50 + 32 = 82. Right and bottom go
  // one further, 100 + 13 + 1 = 114 and 50 + 40 + 1 = 91, so that the pixels only partly touched
  // are covered too.
  BitmapRectToParent(r, izc);
  // x: 2 + 0.25 + 3 = 5.25 -> 5 and 13.25 -> 13; y: -4 + 44 = 40 and 32, swapped.
  EXPECT_EQ(r, (TRect{105, 82, 114, 91}));
}

// Every menu of the kit with all it can offer: the image box's with a picture,
// a painted canvas, a two-frame link and a marker layer with every command,
// and the layer button's right-click menu.
TEST(ZViewHelpers, EveryTextTheKitLooksUpHasARowInTheSixLanguages) {
  // Comes first so that texts asked for while the box and the link are being built are recorded as
  // well.
  TViewTextRecorder recorder;
  TZComponentOwner form;
  auto pic = MakePicture(64, 64);
  TBoxFixture f;
  f.Box.SetBitmap(pic.get());
  TCustomBitmapLink link(&form);
  link.SetFrameSource(std::make_unique<TFakeFrames>(2, pic.get()));
  link.SetActive(true);
  f.Box.SetBitmapLink(&link);
  {
    TZMarkerLayer layer;
    layer.AttachToControl(&f.View(), true);
    layer.SetStandardCommand(~TStandardCommand(0));
    layer.SetActive(true);
    layer.BuildPopupMenu(nullptr);
    f.Platform.PaintAll();
    ASSERT_NE(f.View().GetPopupMenu(), nullptr);
    TLayerTB* button = f.View().LayerSupport().LayerButton(&layer);
    ASSERT_NE(button, nullptr);
    // The right button builds the layer button's own menu, whose texts are looked up only on this
    // path.
    f.View().LayerSupport().LayerButtonMouseDown(*button, mbRight);
    TZMenuItem menu;
    f.Box.BuildPopupMenu(menu);
    layer.AttachToControl(&f.View(), false);
  }
  // The link is declared after the box and so is destroyed before it; the box must let go of it
  // first.
  f.Box.SetBitmapLink(nullptr);
  // One text of each way in, so that a path that stops asking is noticed.
  for (const char* reached : {"Canvas", "Zoom", "Fit to window", "Image", "Save to file", "Layer toolbar", "Play",
                              "Deactivate", "Fix object buttons", "Ratio ellipse", "Order", "Edit", "Visible", "Layer"})
    EXPECT_TRUE(recorder.Texts.count(reached)) << reached;
  // Gathers the gaps into one string, so a failure lists them together instead of stopping at the
  // first.
  std::string missing;
  for (const std::string& m : MissingViewTextRows(recorder.Texts)) missing += m + "\n";
  EXPECT_EQ(missing, "");
}

}  // namespace
