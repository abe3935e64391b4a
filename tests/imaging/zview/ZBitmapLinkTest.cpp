/*
 * Checks how a bitmap link passes frames, state changes and playback commands between a frame
 * source and the views of a form. A link finds its views through the component list of its owner,
 * asks them which links they list, and tells those that name it. Told views put a repaint into one
 * shared queue, which the link may flush before it returns. The tests therefore insert views into
 * the form before notifying, and compare logs and the queue length afterwards.
 */
#include <gtest/gtest.h>

#include "../../support/EnglishTexts.h"
#include "ZViewFakes.h"
#include "ZWindowFakes.h"
#include "imaging/zview/ZBitmapLink.h"
#include "imaging/zview/ZImageWindow.h"

namespace {

// A view that records what its links tell it and queues a repaint per frame.
class TLinkTestView : public TZComponent, public IZBitmapLink, public IZBitmapLinkSequence, public IZQueuedView {
public:
  // The position of a link in this array is the index that LinkBitmapChanged later receives for
  // it.
  TBLArray Links;
  // Returned from LinkBitmapChanged; a false answer can keep the repaint queue from being flushed.
  bool Answer = true;
  std::vector<std::string> Log;
  int Invalidations = 0;
  // The queue holds bare pointers to views, so a view must leave it before it dies. A test may end
  // with a repaint still pending.
  ~TLinkTestView() override {
    CancelInvalidate(this);
    NotifyDestruction();
  }
  void LinkStateChanged(bool active) override { Log.push_back(active ? "state on" : "state off"); }
  // The repaint is merely queued here. Invalidations rises later, when the flush calls
  // InvalidateParent.
  bool LinkBitmapChanged(int index, TZDataBitMap* map) override {
    Log.push_back("frame " + std::to_string(index) + (map ? " map" : " null"));
    QueueInvalidate(this, nullptr);
    return Answer;
  }
  void GetBitmapLinks(TBLArray& links) override { links = Links; }
  void SequenceStart() override { Log.push_back("start"); }
  void SequenceStop() override { Log.push_back("stop"); }
  bool ParentCanInvalidate() override { return true; }
  void InvalidateParent(const TRect*) override { ++Invalidations; }
};

class TLinkTestLink : public TCustomBitmapLink {
public:
  using TCustomBitmapLink::TCustomBitmapLink;
  std::vector<int> Executed;
  // Records the command before the base class acts on it, so the log holds it whatever the base
  // returns.
  int ExecuteCommand(std::uint8_t command) override {
    Executed.push_back(command);
    return TCustomBitmapLink::ExecuteCommand(command);
  }
};

class TLinkTestTarget : public IZBitmapLinkTarget {
public:
  std::vector<int> Got;
  void LinkCommand(int command) override { Got.push_back(command); }
};

std::vector<std::string> LinkCaptions(const TZMenuItem& menu) {
  std::vector<std::string> v;
  for (int i = 0; i < menu.Count(); ++i) v.push_back(menu.Item(i)->Caption);
  return v;
}

}  // namespace

TEST(ZBitmapLink, AViewOfALinkWithoutFramesShowsNothing) {
  TZComponentOwner form;
  TCustomBitmapLink link(&form);
  EXPECT_EQ(link.GetBitmap(), nullptr);
  TBoxFixture f;
  auto pic = MakePicture(8, 8);
  f.Box.SetBitmap(pic.get());
  // The box now has both a bitmap of its own and a link. The link wins even while it has no frame,
  // hence the null below.
  f.Box.SetBitmapLink(&link);
  EXPECT_EQ(f.Box.GetBitmap(), nullptr);

  // A frame shows in every view of the form that names the link.
  form.InsertComponent(&f.Box);
  link.SetFrameSource(std::make_unique<TFakeFrames>(1, pic.get()));
  link.Changed();
  EXPECT_EQ(f.Box.GetBitmap(), pic.get());
  TBLArray links;
  f.Box.GetBitmapLinks(links);
  EXPECT_EQ(links, TBLArray{&link});
}

TEST(ZBitmapLink, DestroyingTheLinkClearsTheViewsReference) {
  TZComponentOwner form;
  auto pic = MakePicture(4, 4);
  TBoxFixture f;
  {
    // The inner scope ends the link's life while the box still refers to it.
    TCustomBitmapLink link(&form);
    link.SetFrameSource(std::make_unique<TFakeFrames>(1, pic.get()));
    f.Box.SetBitmapLink(&link);
    EXPECT_EQ(f.Box.GetBitmap(), pic.get());
  }
  EXPECT_EQ(f.Box.BitmapLink(), nullptr);
  EXPECT_EQ(f.Box.GetBitmap(), nullptr);
}

TEST(ZBitmapLink, PlaybackItemsNeedTwoFramesAndFollowPlaying) {
  TEnglishTexts english;
  TZComponentOwner form;
  TCustomBitmapLink link(&form);
  auto pic = MakePicture(4, 4);
  TLinkTestView view;
  TZMenuItem menu;
  // The link is active here, so the single frame is what keeps the menu empty. The next step turns
  // this round: two frames, but inactive.
  link.SetFrameSource(std::make_unique<TFakeFrames>(1, pic.get()));
  link.SetActive(true);
  link.BuildPopupMenu(&view, nullptr, menu);
  EXPECT_EQ(menu.Count(), 0);

  link.SetFrameSource(std::make_unique<TFakeFrames>(2, pic.get()));
  link.SetActive(false);
  link.BuildPopupMenu(&view, nullptr, menu);
  EXPECT_EQ(menu.Count(), 0);
  link.SetActive(true);
  link.BuildPopupMenu(&view, nullptr, menu);
  std::vector<std::string> six = {"Play", "Play back", "Play (ping pong)", "First", "Next", "Prev"};
  EXPECT_EQ(LinkCaptions(menu), six);
  EXPECT_EQ(link.MenuView(), &view);
  for (int i = 0; i < 6; ++i) {
    // Tags are the command numbers and start at 1, so the item at index 4, "Next", carries 5.
    EXPECT_EQ(menu.Item(i)->Tag, i + 1);
    EXPECT_FALSE(menu.Item(i)->Checked);
    EXPECT_TRUE(menu.Item(i)->Enabled);
  }

  // A menu with items gains a separator first; Playing checks three and disables three.
  link.Playing = true;
  link.BuildPopupMenu(&view, nullptr, menu);
  // Six old items, one separator and six new ones make 13. Indexes 7 to 9 are the three play
  // items, 10 to 12 are First, Next and Prev.
  ASSERT_EQ(menu.Count(), 13);
  EXPECT_TRUE(menu.Item(6)->IsSeparator());
  for (int i = 7; i < 13; ++i) {
    bool play = i < 10;
    EXPECT_EQ(menu.Item(i)->Checked, play) << i;
    EXPECT_EQ(menu.Item(i)->Enabled, play) << i;
  }

  TZMenuItem some;
  // Commands is a bit set. Items left out of it close up, and the order of the rest stays.
  link.Commands = LinkCommandBit(lcPlay) | LinkCommandBit(lcNext);
  link.BuildPopupMenu(&view, nullptr, some);
  EXPECT_EQ(LinkCaptions(some), (std::vector<std::string>{"Play", "Next"}));
  link.Commands = 0;
  TZMenuItem none;
  link.BuildPopupMenu(&view, nullptr, none);
  EXPECT_EQ(none.Count(), 0);
  link.Commands = AllLinkCommands;
  link.ShowMenu = false;
  link.BuildPopupMenu(&view, nullptr, none);
  EXPECT_EQ(none.Count(), 0);
}

TEST(ZBitmapLink, AClickedItemGoesToTheTargetAndThenTheLink) {
  TZComponentOwner form;
  TLinkTestLink link(&form);
  auto pic = MakePicture(4, 4);
  link.SetFrameSource(std::make_unique<TFakeFrames>(3, pic.get()));
  link.SetActive(true);
  TLinkTestTarget target;
  TLinkTestView view;
  TZMenuItem menu;
  link.BuildPopupMenu(&view, &target, menu);
  // Index 4 is "Next" with tag 5, and that number reaches both the target and ExecuteCommand.
  menu.Item(4)->Click();
  EXPECT_EQ(target.Got, std::vector<int>{5});
  EXPECT_EQ(link.Executed, std::vector<int>{5});
}

TEST(ZBitmapLink, LockedLinksStillFireOnChangeButTellNoView) {
  TZComponentOwner form;
  TCustomBitmapLink link(&form);
  auto pic = MakePicture(4, 4);
  link.SetFrameSource(std::make_unique<TFakeFrames>(1, pic.get()));
  TLinkTestView view;
  view.Links = {&link};
  form.InsertComponent(&view);
  int changes = 0;
  link.OnChange = [&](TZComponent* sender) {
    EXPECT_EQ(sender, &link);
    ++changes;
  };
  // Locking cuts off the views but not OnChange, so the count rises while the view's log stays
  // empty.
  link.Locked = true;
  link.Changed();
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(view.Log.empty());
  link.Locked = false;
  link.Changed();
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(view.Log, std::vector<std::string>{"frame 0 map"});
  EXPECT_EQ(view.Invalidations, 1);  // the queued repaint ran before Changed returned
}

TEST(ZBitmapLink, OnlyViewsListingThisLinkAreToldAtTheirPositions) {
  TZComponentOwner form;
  TCustomBitmapLink link(&form), other(&form);
  auto pic = MakePicture(4, 4);
  link.SetFrameSource(std::make_unique<TFakeFrames>(1, pic.get()));
  TLinkTestView first, second, stranger;
  // The same link sits at position 1 in one view and at 0 in the other, so the logs differ just in
  // the frame number.
  first.Links = {&other, &link};
  second.Links = {&link};
  stranger.Links = {&other};
  form.InsertComponent(&first);
  form.InsertComponent(&stranger);
  form.InsertComponent(&second);
  link.SetActive(true);
  link.NotifyLinks(1, nullptr);
  link.NotifyLinks(2, nullptr);
  link.NotifyLinks(3, nullptr);
  link.NotifyLinks(0, pic.get());
  EXPECT_EQ(first.Log, (std::vector<std::string>{"state on", "start", "stop", "frame 1 map"}));
  EXPECT_EQ(second.Log, (std::vector<std::string>{"state on", "start", "stop", "frame 0 map"}));
  EXPECT_TRUE(stranger.Log.empty());

  // The view of the lowest index decides whether the queue is flushed.
  first.Answer = false;
  first.Invalidations = second.Invalidations = 0;
  link.NotifyLinks(0, pic.get());
  EXPECT_EQ(QueuedInvalidationCount(), 2);
  FlushInvalidations();
  first.Answer = true;
  second.Answer = false;
  link.NotifyLinks(0, pic.get());
  EXPECT_EQ(QueuedInvalidationCount(), 0);
  // The first view answers true here, so the null frame alone keeps the two repaints waiting.
  link.NotifyLinks(0, nullptr);  // a gone frame never flushes
  EXPECT_EQ(QueuedInvalidationCount(), 2);
  // The queue is shared by all tests in the process, so it is emptied before the test goes on.
  FlushInvalidations();

  // Without an owner nothing is told.
  TCustomBitmapLink orphan(nullptr);
  orphan.NotifyLinks(1, nullptr);
}
