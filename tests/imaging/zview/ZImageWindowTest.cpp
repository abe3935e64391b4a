/*
 * Drives copy, paste, file drop and the popup menu of an image window against a fake platform, so
 * no real clipboard or window is needed. The fixture holds the window and the platform; a paste
 * handler, installed when a test asks for it, records the mapping modes and names it is given.
 * Copying leaves an encoded block in the platform and pasting reads it back, so the tests look at
 * both ends: the block and the recorded calls.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "../../support/EnglishTexts.h"
#include "ZWindowFakes.h"
#include "imaging/zview/ZImageWindow.h"

namespace {

namespace fs = std::filesystem;

struct TPastes : TBoxFixture {
  std::vector<std::pair<TMappingModeArray, TFileNameArray>> Got;
  // Separate from construction so a test can first act without a handler. The lambda captures
  // this, so the struct must not move while the box can call it.
  void Listen() {
    Box.SetOnImagePaste([this](TZComponent*, const TMappingModeArray& m, const TFileNameArray& n, bool&) {
      Got.push_back({m, n});
    });
  }
};

TEST(ZImageWindow, CopyAndPasteKeysNeedAPictureAndAHandler) {
  TPastes f;
  f.Box.KeyDown('C', ssCtrl | ssShift);
  EXPECT_FALSE(f.Platform.ZCopy);  // no picture: nothing copied
  auto pic = MakePicture(8, 8);
  f.Box.SetBitmap(pic.get());
  f.Box.KeyDown('c', ssCtrl | ssShift);
  ASSERT_TRUE(f.Platform.ZCopy);
  f.Box.KeyDown('V', ssCtrl | ssShift);
  EXPECT_TRUE(f.Got.empty());  // no handler: nothing pasted
  f.Listen();
  EXPECT_TRUE(f.Platform.Drops);
  f.Box.KeyDown('V', ssCtrl | ssShift);
  ASSERT_EQ(f.Got.size(), 1u);
  EXPECT_EQ(f.Got[0].first, (TMappingModeArray{mmMemory}));
  EXPECT_EQ(f.Got[0].second, (TFileNameArray{pic->MappingName()}));
}

TEST(ZImageWindow, APastedBlockNamingMissingOrForeignPicturesIsRefused) {
  TPastes f;
  f.Listen();
  // The block itself is well formed; it is refused for its entries, a path that does not exist and
  // a mapping name nobody here created.
  f.Platform.ZCopy = EncodeZCopyBlock({{mmDisk, "/no/such/picture.bmp"}, {mmMemory, "SomeoneElsesMapping"}});
  TMappingModeArray modes;
  TFileNameArray names;
  bool fromZCopy = false;
  EXPECT_FALSE(f.Box.PasteMapsFromClipboard(modes, names, fromZCopy));
  EXPECT_TRUE(names.empty());
  f.Box.PasteImage();
  EXPECT_TRUE(f.Got.empty());
  f.Platform.ZCopy = std::vector<std::uint8_t>{0x05, 0x00};  // cut short
  EXPECT_FALSE(f.Box.PasteMapsFromClipboard(modes, names, fromZCopy));
}

TEST(ZImageWindow, DroppedPathsArriveWhole) {
  TPastes f;
  fs::path dir = fs::temp_directory_path() / ("zdrop-" + std::to_string(::getpid()));
  fs::path deep = dir;
  // Six names of 50 letters give 300 characters before any separator, so the length check holds
  // whatever the temporary directory is called.
  for (int i = 0; i < 6; ++i) deep /= std::string(50, char('a' + i));
  fs::create_directories(deep);
  std::string file = (deep / "picture.bmp").string();
  ASSERT_GT(file.size(), 300u);
  {
    TZBitmap b;
    b.AllocateInMemory(2, 2, pf24bit, false);
    b.WriteToFile(file);
  }
  f.Box.DropFiles({file});
  EXPECT_TRUE(f.Got.empty());  // not accepted without a handler
  f.Listen();
  f.Box.DropFiles({file, (dir / "missing.bmp").string(), dir.string()});
  ASSERT_EQ(f.Got.size(), 1u);
  EXPECT_EQ(f.Got[0].first, (TMappingModeArray{mmDisk}));
  EXPECT_EQ(f.Got[0].second, (TFileNameArray{file}));
  fs::remove_all(dir);
}

TEST(ZImageWindow, QuickPasteHappensOnAReleaseWhereNoPressStarted) {
  TPastes f;
  f.Listen();
  auto pic = MakePicture(8, 8);
  f.Box.CopyMapsToClipboard({pic.get()});
  // 0 is the press and 1 the release. A release that finds the state at 1 only resets it to 0; one
  // that finds 0 pastes.
  f.Box.QuickCopyPaste(0, 5, 5);
  EXPECT_EQ(f.Box.QuickPasteState(), 1);
  f.Box.QuickCopyPaste(1, 5, 5);  // the press started here: nothing
  EXPECT_EQ(f.Box.QuickPasteState(), 0);
  EXPECT_TRUE(f.Got.empty());
  f.Box.QuickCopyPaste(1, 5, 5);  // a release alone pastes
  EXPECT_EQ(f.Got.size(), 1u);
}

TEST(ZImageWindow, ImageMenuFollowsWhatCanBeDone) {
  TEnglishTexts english;
  TPastes f;
  PrepareSharedPopup();
  TZMenuItem menu;
  f.Box.BuildPopupMenu(menu);
  TZMenuItem* image = menu.Find("Image");
  ASSERT_NE(image, nullptr);
  EXPECT_FALSE(image->Enabled);
  auto pic = MakePicture(8, 8);
  f.Box.SetBitmap(pic.get());
  TZMenuItem again;
  f.Box.BuildPopupMenu(again);
  EXPECT_TRUE(again.Find("Image")->Enabled);
  EXPECT_TRUE(again.Find("Image")->Find("Copy")->Enabled);
  // Paste stays off even with a picture, as no handler is set and nothing was copied.
  EXPECT_FALSE(again.Find("Image")->Find("Paste")->Enabled);
}

}  // namespace
