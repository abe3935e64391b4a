/*
 * Checks the file search by name, date, size, attributes and content, and the preview shown for a
 * found fabric. Walk runs a TFindFile over a scratch folder and collects the paths its callback
 * reports. Criteria stay in the object between runs, so the long folder test changes one or two of
 * them at a time and each result depends on those set before.
 */
#include "catalogue/FabricSearch.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <set>

#include "TestFolder.h"
#include "platform/Errors.h"

namespace {

std::set<std::string> Walk(TFindFile& f) {
  std::set<std::string> found;
  // The callback refers to a local set, so each Walk installs a fresh one in place of that of the
  // previous run.
  f.OnFileMatch = [&found](const std::string& folder, const std::string& name) { found.insert(folder + name); };
  f.Execute();
  // A threaded run may still be reporting files when Execute returns; found must not be handed
  // back before it has ended.
  f.Join();
  return found;
}

}  // namespace

TEST(FabricSearch, MasksMatchLikeWindowsNames) {
  // Case is ignored, two stars act like one, and the mask has to cover the whole name, which is
  // why "a.zqf.bak" fails. A star also matches an empty name.
  struct {
    const char* mask;
    const char* name;
    bool match;
  } cases[] = {
      {"**.zqf", "Rayure.ZQF", true}, {"*ray*.zqf", "grande rayure.zqf", true}, {"*ray*.zqf", "carreau.zqf", false},
      {"*.zqf", "a.zqf.bak", false},  {"a?c.zqf", "abc.zqf", true},            {"*", "", true},
  };
  for (const auto& c : cases) EXPECT_EQ(MaskMatches(c.mask, c.name), c.match) << c.mask << " " << c.name;
}

TEST(FabricSearch, TimeBoundsCompareDateTimeOfDayOrMoment) {
  // The whole part counts days and the fraction is the time of day, so this is noon on day 100.
  // The arguments after it are the lower and the upper bound, and 0 leaves that side open.
  const TDateTime noonOfDay100 = 100.5;
  // A whole day: the date alone, so that day passes whatever its time.
  EXPECT_TRUE(TimeWithinBounds(noonOfDay100, 0, 100));
  EXPECT_TRUE(TimeWithinBounds(noonOfDay100, 100, 0));
  EXPECT_FALSE(TimeWithinBounds(noonOfDay100, 101, 0));
  // A time on day 0: the time of day alone, whatever the date.
  EXPECT_TRUE(TimeWithinBounds(noonOfDay100, 0, 0.75));
  // 0.25 is six in the morning, before noon; 0.75 above is six in the evening.
  EXPECT_FALSE(TimeWithinBounds(noonOfDay100, 0, 0.25));
  EXPECT_TRUE(TimeWithinBounds(noonOfDay100, 0.5, 0));
  // Both: the full moment, inclusive.
  EXPECT_TRUE(TimeWithinBounds(noonOfDay100, 100.5, 100.5));
  EXPECT_FALSE(TimeWithinBounds(noonOfDay100, 0, 100.25));
}

TEST(FabricSearch, WalksFoldersWithNamesContentAttributesAndSizes) {
  TTestFolder dir("fabsearch");
  const std::string a = dir.Write("rayure.zqf", std::vector<std::uint8_t>(2000, 'x'));
  std::vector<std::uint8_t> text(100, ' ');
  const std::string phrase = "Laine peignee";
  std::copy(phrase.begin(), phrase.end(), text.begin() + 10);
  const std::string b = dir.Write("sub/carreau.zqf", text);
  // Holds the same text as the carreau file, so just the name mask keeps it out of the phrase
  // searches.
  dir.Write("sub/notes.txt", text);
  const std::string hidden = dir.Write("sub/.cache.zqf", {1});
  TFindFile f;
  f.Criteria.FileName = "**.zqf";
  f.Criteria.Location = dir.Path;
  EXPECT_EQ(Walk(f), (std::set<std::string>{a, b, hidden}));
  f.Criteria.Subfolders = false;
  EXPECT_EQ(Walk(f), (std::set<std::string>{a}));
  f.Criteria.Subfolders = true;
  // From here on the hidden file stays out until the criteria are reset.
  f.Criteria.Attributes &= std::uint8_t(~faHidden);
  EXPECT_EQ(Walk(f), (std::set<std::string>{a, b}));
  f.Criteria.Phrase = "LAINE";
  EXPECT_EQ(Walk(f), (std::set<std::string>{b}));
  f.Criteria.WholeWord = true;
  // "lain" does occur inside "Laine", so the whole word rule alone empties the result.
  f.Criteria.Phrase = "lain";
  EXPECT_TRUE(Walk(f).empty());
  f.Criteria.Phrase.clear();
  f.Criteria.Min = 1024;  // inclusive bounds in bytes
  EXPECT_EQ(Walk(f), (std::set<std::string>{a}));
  f.Criteria.Min = 0;
  f.Criteria.Max = 100;
  EXPECT_EQ(Walk(f), (std::set<std::string>{b}));
  // A maximum of 0 means no upper limit: the 100-byte file is still found below.
  f.Criteria.Max = 0;
  ::chmod(a.c_str(), 0444);
  // A file is dropped as soon as it has an attribute outside this set. The first file has just
  // become read-only, so it goes and the writable one stays.
  f.Criteria.Attributes = faArchive;
  EXPECT_EQ(Walk(f), (std::set<std::string>{b}));
  f.Criteria.Attributes = faArchive | faReadOnly;
  // Now a file must have both attributes, which the writable one does not.
  f.Criteria.ExactMatch = true;
  EXPECT_EQ(Walk(f), (std::set<std::string>{a}));
  // Two folders at once, and a threaded walk finds the same.
  f.Criteria = {};
  f.Criteria.FileName = "*carreau*.zqf";
  // The second folder does not exist and is skipped without an error. The first has no closing
  // slash, yet the reported path is the same as before.
  f.Criteria.Location = dir.Path + "sub;" + dir.Path + "nowhere";
  f.Threaded = true;
  EXPECT_EQ(Walk(f), (std::set<std::string>{b}));
}

TEST(FabricSearch, PreviewAndDescriptionFromTheFabricHead) {
  TTestFolder dir("fabpreview");
  auto cat = [](std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  const auto v32 = dir.Write("new.zqf", cat({FileHead("ZQFFILEFORMAT"), SolidBmp(32, 32, 1, 1, 1),
                                             SolidBmp(120, 90, 5, 6, 7), {32, 1, 1}}));
  TThumbPicture p;
  std::string comment;
  TDateTime date = 0;
  ReadFabricSearchPreview(v32, p, comment, date);
  EXPECT_EQ(p.Width, 120);
  EXPECT_EQ(comment, "Jacquard - Version 32 | Non Exported");
  // Day 40000 falls in 2009, so a recent moment must have replaced the 0.
  EXPECT_GT(date, 40000);
  const auto v3 = dir.Write("old.zqf", cat({FileHead("ZQFFILEFORMAT"), SolidBmp(8, 8, 1, 1, 1),
                                            SolidBmp(8, 8, 1, 1, 1), {3, 9, 9, 9, 9, 9, 9, 0}}));
  // Version 3 has six bytes to skip and then the kind, here 0 for Dobby. It holds no export flag
  // and counts as exported.
  ReadFabricSearchPreview(v3, p, comment, date);
  EXPECT_EQ(comment, "Dobby - Version 3 | Exported");
  // Not a fabric: picture and comment stay as they were.
  const auto other = dir.Write("other.zqf", cat({FileHead("FILFILEFORMAT"), SolidBmp(8, 8, 1, 1, 1)}));
  comment = "kept";
  ReadFabricSearchPreview(other, p, comment, date);
  EXPECT_EQ(comment, "kept");
  // The width of 8 is left from the version 3 file read before.
  EXPECT_EQ(p.Width, 8);
  const auto cut = dir.Write("cut.zqf", cat({FileHead("ZQFFILEFORMAT"), SolidBmp(8, 8, 1, 1, 1), SolidBmp(8, 8, 1, 1, 1)}));
  EXPECT_THROW(ReadFabricSearchPreview(cut, p, comment, date), EFileError);
}

TEST(FabricSearch, PhraseWithAccentsIsFoundInTheTextsOfFabricFiles) {
  // Fabric files hold their texts in the 8-bit code page: "Côté écru" in CP1252.
  TTestFolder dir("fabphrase");
  const std::vector<std::uint8_t> ansi = {' ', 'C', 0xF4, 't', 0xE9, ' ', 0xE9, 'c', 'r', 'u', ' '};
  const std::string cp1252 = dir.Write("ansi.zqf", ansi);
  // The literal is split because a hex escape takes in as many hex digits as follow: without the
  // break the c of "cru" would become part of \xA9.
  const std::string utf8Text = " C\xC3\xB4t\xC3\xA9 \xC3\xA9" "cru ";
  const std::string utf8 = dir.Write("utf8.zqf", std::vector<std::uint8_t>(utf8Text.begin(), utf8Text.end()));
  // Phrases are given in UTF-8 and must be found in both encodings. Accents are not folded, so
  // "cote" finds nothing. As whole words "Côt", "cru" and "t" fail because an accented letter
  // stands right beside them.
  struct {
    std::string Phrase;
    bool WholeWord;
    std::set<std::string> Found;
  } cases[] = {
      {"C\xC3\xB4t\xC3\xA9", false, {cp1252, utf8}},
      {"\xC3\xA9" "cru", true, {cp1252, utf8}},
      {"C\xC3\xB4t", true, {}},
      {"cote", false, {}},
      // An ASCII word beside accented letters of either form is no whole word.
      {"cru", true, {}},
      {"t", true, {}},
  };
  for (const auto& c : cases) {
    TFindFile f;
    f.Criteria.FileName = "*.zqf";
    f.Criteria.Location = dir.Path;
    f.Criteria.Phrase = c.Phrase;
    f.Criteria.WholeWord = c.WholeWord;
    EXPECT_EQ(Walk(f), c.Found) << c.Phrase;
  }
}

TEST(FabricSearch, FoldersNamedTwiceOrInsideAnotherAreWalkedOnce) {
  TTestFolder dir("fabtwice");
  const std::string a = dir.Write("a.zqf", {1});
  const std::string b = dir.Write("sub/b.zqf", {1});
  for (const std::string& location :
       {dir.Path + ";" + dir.Path + "sub", dir.Path + "sub;" + dir.Path, dir.Path + ";" + dir.Path + "/"}) {
    TFindFile f;
    f.Criteria.FileName = "*.zqf";
    f.Criteria.Location = location;
    // A list and not a set as in Walk, since a set would hide a file that was reported twice. The
    // third location names the same folder again with an extra slash.
    std::vector<std::string> found;
    f.OnFileMatch = [&found](const std::string& folder, const std::string& name) { found.push_back(folder + name); };
    f.Execute();
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{a, b})) << location;
  }
}
