/*
 * Runs the thumbnail builder on its own thread against a host that stands in for the view. The
 * builder walks the list and asks the host for the pictures not yet done, while the host records
 * the questions, progress values and repaints under a mutex. At the end the host sets a flag, on
 * which the test thread waits before it looks at the results.
 */
#include "catalogue/ThumbThread.h"

#include <gtest/gtest.h>

#include <condition_variable>

namespace {

struct TFakeHost : TThumbThreadHost {
  std::mutex m;
  std::condition_variable cv;
  bool ended = false;
  std::vector<int> progress;
  int repaints = 0;
  std::vector<std::string> asked;
  std::function<void(TThumbPicture&, const std::string&)> load;

  TThumbGrid BuilderGrid() const override {
    TThumbGrid g;
    g.Columns = 4;
    g.CellW = 144;
    g.CellH = 146;
    return g;
  }
  int ClientWidth() const override { return 600; }
  int ClientHeight() const override { return 400; }
  void PostRepaint() override {
    std::lock_guard l(m);
    ++repaints;
  }
  void PostProgress(int p) override {
    std::lock_guard l(m);
    progress.push_back(p);
  }
  bool WantsProgress() const override { return true; }
  bool GetImage(ThumbThread&, TThumbPicture& image, const std::string& name, std::string& comment, TDateTime& date,
                int& w, int& h) override {
    {
      // The lock covers the recording alone and is released before load runs, since load may take
      // long or throw.
      std::lock_guard l(m);
      asked.push_back(name);
    }
    load(image, name);
    comment = "c:" + name;
    date = 2.5;
    w = image.Width;
    h = image.Height;
    return true;
  }
  void Ended() override {
    std::lock_guard l(m);
    ended = true;
    cv.notify_all();
  }
  void Wait() {
    std::unique_lock l(m);
    // The flag is tested as well as the signal, so an end that comes before the wait is not
    // missed; ten seconds bound the wait for a builder that hangs.
    ASSERT_TRUE(cv.wait_for(l, std::chrono::seconds(10), [this] { return ended; }));
  }
};

}  // namespace

TEST(ThumbThread, BuildsEveryEntryAndSurvivesAFailingHandler) {
  TThumbList list;
  list.Folders = {"/f/"};
  for (int i = 0; i < 6; ++i) {
    auto e = std::make_unique<TFileEntry>();
    e->Name = "p" + std::to_string(i) + ".png";
    list.Entries.push_back(std::move(e));
  }
  list.Entries[5]->ThumbDone = true;  // already done: not asked again
  TFakeHost host;
  host.load = [](TThumbPicture& image, const std::string& name) {
    if (name == "/f/p2.png") throw std::runtime_error("unreadable");
    if (name == "/f/p4.png") image.SetSize(0, 0);
    else image.SetSize(1000, 10);
  };
  {
    // The inner scope destroys the builder before the results are read, while the list and the
    // host it refers to live on.
    ThumbThread builder(list, host, {});
    builder.Start();
    host.Wait();
  }
  EXPECT_EQ(host.asked.size(), 5u);
  const TFileEntry& empty = *list.Entries[4];  // a 0 x 0 picture gives a 1 x 1 thumbnail
  EXPECT_TRUE(empty.HasThumb);
  EXPECT_EQ(empty.ThumbWidth, 1);
  EXPECT_EQ(empty.ThumbHeight, 1);
  for (int i : {0, 1, 3}) {
    const TFileEntry& e = *list.Entries[std::size_t(i)];
    EXPECT_TRUE(e.ThumbDone && e.HasThumb) << i;
    EXPECT_EQ(e.ThumbWidth, 112);
    EXPECT_EQ(e.ThumbHeight, 1);
    EXPECT_EQ(e.ImageWidth, 1000);
    EXPECT_EQ(list.Comment(e.CommentIndex), "c:/f/p" + std::to_string(i) + ".png");
    EXPECT_EQ(e.Date, 2.5);
  }
  const TFileEntry& failed = *list.Entries[2];
  // A failed entry still counts as done, so it is not asked for again.
  EXPECT_TRUE(failed.ThumbDone);
  EXPECT_FALSE(failed.HasThumb);
  EXPECT_EQ(failed.ThumbWidth, 0);
  // Percentages never repeat back to back, and the last one is 0.
  ASSERT_FALSE(host.progress.empty());
  EXPECT_EQ(host.progress.back(), 0);
  // i + 1 < size leaves out the closing 0, which may equal the value before it.
  for (std::size_t i = 1; i + 1 < host.progress.size(); ++i) EXPECT_NE(host.progress[i], host.progress[i - 1]);
  EXPECT_GT(host.repaints, 0);
}

TEST(ThumbThread, AStopEndsAfterTheEntryInWork) {
  TThumbList list;
  list.Folders = {"/f/"};
  for (int i = 0; i < 50; ++i) {
    auto e = std::make_unique<TFileEntry>();
    e->Name = std::to_string(i);
    list.Entries.push_back(std::move(e));
  }
  TFakeHost host;
  host.load = [&list](TThumbPicture& image, const std::string&) {
    list.StopRequested = true;  // the view asks for a stop while the handler runs
    image.SetSize(10, 10);
  };
  ThumbThread builder(list, host, {});
  builder.Start();
  host.Wait();
  // The builder object is still alive here, so WaitFor takes the place of the inner scope before
  // the entries are read.
  builder.WaitFor();
  EXPECT_EQ(host.asked.size(), 1u);
  EXPECT_TRUE(list.Entries[0]->ThumbDone);
  EXPECT_FALSE(list.Entries[1]->ThumbDone);
}
