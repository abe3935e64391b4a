/*
 * Checks that the layout of a data form survives in an ini file. WriteFormLayout stores the
 * controls and then the window size; ReadFormLayout overwrites a layout already filled with the
 * designed values, so whatever it cannot read stays as designed.
 */
#include "catalogue/DataFormLayout.h"

#include <gtest/gtest.h>

#include "platform/IniFile.h"

namespace {

TEST(DataFormLayout, WritesFourKeysAControlInOrderThenTheWindow) {
  TIniFile file;
  WriteFormLayout(file, {{{"Label1", 8, 16, 13, 40}, {"OKBtn", 100, 400, 25, 75}}, 480, 640});
  EXPECT_EQ(file.SaveToString(),
            "[DataForm]\r\nLabel1  Left=8\r\nLabel1  Top=16\r\nLabel1  Height=13\r\nLabel1  Width=40\r\n"
            "OKBtn  Left=100\r\nOKBtn  Top=400\r\nOKBtn  Height=25\r\nOKBtn  Width=75\r\n"
            "Window  Height=480\r\nWindow  Width=640\r\n");
}

TEST(DataFormLayout, MissingAndBadValuesKeepTheDesignedOnes) {
  TIniFile file;
  // "abc" and 0x20 are both refused, so Width stays 40 and does not become 32. "Gone" names no
  // control of the layout and is passed over.
  file.LoadFromString(
      "[DataForm]\r\nLabel1  Left=24\r\nLabel1  Top=abc\r\nLabel1  Width=0x20\r\nGone  Left=5\r\nWindow  Width=700\r\n");
  TFormLayout layout{{{"Label1", 8, 16, 13, 40}, {"OKBtn", 1, 2, 3, 4}}, 480, 640};
  ReadFormLayout(file, layout);
  EXPECT_EQ(layout.Controls[0].Left, 24);
  EXPECT_EQ(layout.Controls[0].Top, 16);
  EXPECT_EQ(layout.Controls[0].Height, 13);
  EXPECT_EQ(layout.Controls[0].Width, 40);
  EXPECT_EQ(layout.Controls[1].Left, 1);
  EXPECT_EQ(layout.WindowHeight, 480);
  EXPECT_EQ(layout.WindowWidth, 700);
}

}  // namespace
