// Folder scans are sorted by name before they are numbered, so that the
// custom order of a fresh scan does not depend on the file system's listing
// order.
#include "catalogue/ThumbList.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <limits>
#include <set>

#include "platform/Files.h"

namespace fs = std::filesystem;

namespace {

// Collects the picture files and subfolders of a folder as entries, keeps their order, selection
// and check marks, and works out the grid they are shown in. Entries hold indexes into the shared
// folder, comment and folder picture lists, which therefore only grow until ClearAll empties them
// together with the entries. Directory, Options and the filter have to be set before a scan. The
// grid functions at the end don't touch the list: ComputeThumbGrid turns sizes and a count into a
// TThumbGrid, and hit test, scrolling, band selection and key moves all work from that result.
char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }

// Only a to z change; the bytes of other UTF-8 characters stay as they are, so accented letters
// still differ by case.
std::string UpperAscii(std::string s) {
  for (char& c : s) c = UpperAscii(c);
  return s;
}

std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

struct TDirItem {
  std::string Name;
  bool Folder = false;
  std::int64_t Size = 0;
};

// The items of a folder, by name; nothing when it can't be listed.
std::vector<TDirItem> ListFolder(const std::string& folder) {
  std::vector<TDirItem> items;
  std::error_code ec;
  fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  if (ec) return items;
  for (const auto& d : it) {
    TDirItem item;
    item.Name = d.path().filename().string();
    std::error_code e2;
    // A link to a folder counts as a folder. When the type can't be found out the item counts as a
    // file, and its size falls back to 0.
    item.Folder = d.is_directory(e2);
    if (!item.Folder) {
      const auto size = d.file_size(e2);
      item.Size = e2 ? 0 : std::int64_t(size);
    }
    items.push_back(std::move(item));
  }
  // This is plain byte order, so "B" comes before "a", unlike in CompareNames.
  std::sort(items.begin(), items.end(), [](const TDirItem& a, const TDirItem& b) { return a.Name < b.Name; });
  return items;
}

// Sizes past 2147483647 are held at that value instead of turning negative.
std::int32_t ClampSize(std::int64_t size) {
  return std::int32_t(std::clamp<std::int64_t>(size, 0, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

// The result is in days, with the time of day as the fraction, and 0 when the file can't be
// reached.
TDateTime FileDateTime(const std::string& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return 0;
  std::tm local{};
  const std::time_t t = st.st_mtim.tv_sec;
  localtime_r(&t, &local);
  // Adding the zone's offset gives local time. At offset 0, t = 43200 is noon of the first day and
  // gives 25569.5.
  const double seconds = double(t) + double(local.tm_gmtoff) + double(st.st_mtim.tv_nsec / 1000000) / 1000.0;
  return seconds / 86400.0 + 25569.0;  // 25569: 30 December 1899 to 1 January 1970
}

// Compares without regard to ASCII case. Bytes are taken unsigned, so that UTF-8 characters sort
// after ASCII, and a name that begins another comes first: "abc" against "ABCD" gives -1.
int CompareNames(const std::string& a, const std::string& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto ca = static_cast<unsigned char>(UpperAscii(a[i])), cb = static_cast<unsigned char>(UpperAscii(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

TThumbList::TThumbList() { SetFilter("bmp;jpg;jpeg;png"); }

void TThumbList::SetFilter(const std::string& filter) {
  filter_ = filter;
  FilterExtensions.clear();
  // The first extension gets its dot here and the later ones in the loop: "jpg; png" becomes
  // ".JPG; PNG" and then ".JPG" and ".PNG". An empty filter leaves the single extension ".".
  std::string text = "." + UpperAscii(Trim(filter));
  std::size_t start = 0;
  for (;;) {
    const auto semi = text.find(';', start);
    std::string part = Trim(text.substr(start, semi == std::string::npos ? std::string::npos : semi - start));
    // Each later extension gets its own dot, as the first one did.
    if (start > 0) part = "." + part;
    FilterExtensions.push_back(Trim(part));
    if (semi == std::string::npos) break;
    start = semi + 1;
  }
}

bool TThumbList::Matches(const std::string& fileName) const {
  const std::string ext = UpperAscii(ExtractFileExt(fileName));
  if (ext.empty()) {
    // A name ending in a dot has the extension "."
    if (!fileName.empty() && fileName.back() == '.')
      return std::find(FilterExtensions.begin(), FilterExtensions.end(), ".") != FilterExtensions.end();
    return false;
  }
  return std::find(FilterExtensions.begin(), FilterExtensions.end(), ext) != FilterExtensions.end();
}

// Equal texts share one index, so folders with the same counts don't add a new line each.
int TThumbList::AddComment(const std::string& text) {
  auto it = std::find(Comments.begin(), Comments.end(), text);
  if (it != Comments.end()) return int(it - Comments.begin());
  Comments.push_back(text);
  return int(Comments.size()) - 1;
}

// The comparison is exact, so the caller has to pass the folder with its trailing slash, or it
// would be listed a second time.
int TThumbList::AddFolder(const std::string& folder) {
  auto it = std::find(Folders.begin(), Folders.end(), folder);
  if (it != Folders.end()) return int(it - Folders.begin());
  Folders.push_back(folder);
  return int(Folders.size()) - 1;
}

std::string TThumbList::Comment(int index) const {
  return index >= 0 && index < int(Comments.size()) ? Comments[std::size_t(index)] : std::string();
}

std::string TThumbList::EntryPath(const TFileEntry& e) const {
  // Folder and name are simply joined, which is why entries of Folders end in a slash. An index
  // outside the list, such as -1, gives the bare name.
  if (e.FolderIndex >= 0 && e.FolderIndex < int(Folders.size())) return Folders[std::size_t(e.FolderIndex)] + e.Name;
  return e.Name;
}

void TThumbList::ClearAll() {
  Folders.clear();
  Comments.clear();
  FolderPictures.clear();
  Entries.clear();
  // The totals and the current position describe the entries just dropped. Directory, the filter,
  // the options and the sort settings stay for the next scan.
  SelectedCount = CheckedCount = 0;
  SelectedSize = 0;
  ThumbIndex = -1;
  SelectedFile.clear();
}

std::unique_ptr<TFileEntry> TThumbList::FileEntry(const std::string& name, const std::string& path,
                                                  int listIndex) const {
  auto e = std::make_unique<TFileEntry>();
  e->Name = name;
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  e->FileSize = ec ? 0 : ClampSize(std::int64_t(size));
  e->Date = FileDateTime(path);
  e->Kind = 1;
  e->CommentIndex = 0;
  // Index 0 is the scanned folder. Callers that add files from elsewhere must set FolderIndex
  // afterwards, as AddFile and RefreshEntries do.
  e->FolderIndex = 0;
  e->ListIndex = listIndex;
  return e;
}

void TThumbList::AddFolderEntry(const std::string& name, bool) {
  // Looks one level into the subfolder, for its counts and for the first matching picture by name.
  // A subfolder that can't be listed gets "0 files, 0 directories" and no picture.
  const std::string sub = Directory + name + "/";
  int files = 0, folders = 0, picture = -1;
  for (const auto& item : ListFolder(sub)) {
    if (item.Folder) {
      ++folders;
    } else {
      ++files;
      if (picture < 0 && Matches(item.Name)) {
        FolderPictures.push_back(item.Name);
        picture = int(FolderPictures.size()) - 1;
      }
    }
  }
  auto e = std::make_unique<TFileEntry>();
  e->Name = name;
  e->Kind = 2;
  e->FileSize = 0;
  e->Date = FileDateTime(sub);
  e->PictureIndex = std::int16_t(picture);
  e->CommentIndex = std::int16_t(
      AddComment(std::to_string(files) + " files, " + std::to_string(folders) + " directories"));
  e->FolderIndex = 0;
  e->ListIndex = 0;
  // Without a picture there is nothing to build a thumbnail from, so the entry counts as done at
  // once.
  e->ThumbDone = picture < 0;
  Entries.push_back(std::move(e));
}

void TThumbList::ScanFolder() {
  Directory = IncludeTrailingSlash(Directory);
  // The new entries take folder index 0, so Directory has to be the first of Folders. Entries are
  // appended, so call ClearAll before scanning a different folder.
  AddFolder(Directory);
  Entries.reserve(1000);
  int counter = 0;
  for (const auto& item : ListFolder(Directory)) {
    if (item.Folder) {
      if (Options.Has(toFolders)) AddFolderEntry(item.Name, true);
      continue;
    }
    if (Matches(item.Name)) Entries.push_back(FileEntry(item.Name, Directory + item.Name, counter));
    // Files the filter leaves out are counted too: a.txt, b.jpg and c.jpg give the numbers 1 and 2
    // to the two pictures. The numbers rise in name order but may have gaps.
    ++counter;
  }
  Entries.shrink_to_fit();
}

bool TThumbList::RefreshEntries(bool& addedOrChanged) {
  bool changed = false;
  addedOrChanged = false;
  // Files that are gone.
  for (std::size_t i = 0; i < Entries.size();) {
    const TFileEntry& e = *Entries[i];
    if (!e.IsFolder() && !FileExists(EntryPath(e))) {
      Entries.erase(Entries.begin() + std::ptrdiff_t(i));
      changed = true;
    } else {
      ++i;
    }
  }
  std::set<std::string> listed, listedFolders;
  // Files are known by full path and folders by bare name, to match the two lookups below. The
  // sets are built after the removal, so they hold only files that still exist.
  for (const auto& e : Entries) (e->IsFolder() ? listedFolders : listed).insert(e->IsFolder() ? e->Name : EntryPath(*e));
  const auto items = ListFolder(Directory);
  for (const auto& item : items) {
    if (item.Folder || !Matches(item.Name)) continue;
    const std::string path = Directory + item.Name;
    if (!listed.count(path)) {
      // A new file goes to the end with order number 0; this method neither sorts nor renumbers.
      auto e = FileEntry(item.Name, path, 0);
      e->FolderIndex = std::int16_t(AddFolder(Directory));
      Entries.push_back(std::move(e));
      changed = addedOrChanged = true;
      continue;
    }
    const TDateTime date = FileDateTime(path);
    for (auto& e : Entries) {
      // Any difference in date counts, also to an older one, because a file may be replaced by an
      // earlier copy.
      if (e->IsFolder() || EntryPath(*e) != path || e->Date == date) continue;
      e->Date = date;
      // The old thumbnail no longer shows the file, so it is dropped and both flags are cleared to
      // have it built again.
      e->Thumb.clear();
      e->ThumbDone = e->HasThumb = false;
      std::error_code ec;
      const auto size = fs::file_size(path, ec);
      if (!ec) e->FileSize = ClampSize(std::int64_t(size));
      changed = addedOrChanged = true;
    }
  }
  // Folders are compared by name only: one that stays keeps its thumbnail and its comment even if
  // its contents changed.
  if (Options.Has(toFolders)) {
    for (std::size_t i = 0; i < Entries.size();) {
      if (Entries[i]->IsFolder() && !DirectoryExists(Directory + Entries[i]->Name)) {
        Entries.erase(Entries.begin() + std::ptrdiff_t(i));
        changed = true;
      } else {
        ++i;
      }
    }
    for (const auto& item : items)
      if (item.Folder && !listedFolders.count(item.Name)) {
        AddFolderEntry(item.Name, true);
        changed = addedOrChanged = true;
      }
  }
  // A refresh that only removed entries returns true but leaves addedOrChanged false, so the
  // caller can tell that no new thumbnails are due.
  return changed;
}

bool TThumbList::AddFile(const std::string& fullName) {
  // A file is refused when its extension is not in the filter or it does not exist. One that is
  // already listed is not looked for, so adding it again gives a second entry.
  if (!Matches(fullName) || !FileExists(fullName)) return false;
  // The folder keeps its case: on this system the case is part of the path.
  const std::string folder = IncludeTrailingSlash(ExtractFileDir(fullName));
  auto e = FileEntry(ExtractFileName(fullName), fullName, 0);
  e->FolderIndex = std::int16_t(AddFolder(folder));
  Entries.push_back(std::move(e));
  return true;
}

// Reorders Entries in place. ThumbIndex is a position and is not moved along, so after a sort it
// may point at another entry.
void TThumbList::SortEntries() {
  const bool asc = SortDir == sdAscending;
  const TSortType key = SortBy;
  auto less = [asc, key](const std::unique_ptr<TFileEntry>& pa, const std::unique_ptr<TFileEntry>& pb) {
    const TFileEntry& a = *pa;
    const TFileEntry& b = *pb;
    const int byName = CompareNames(a.Name, b.Name);
    // Folders come first in ascending order and last in descending order. Among themselves they go
    // by name, whatever the sort key is.
    if (a.IsFolder() || b.IsFolder()) {
      if (a.IsFolder() == b.IsFolder()) return asc ? byName < 0 : byName > 0;
      return asc ? a.IsFolder() : b.IsFolder();
    }
    auto tie = [&](bool nameAscending) { return nameAscending ? byName < 0 : byName > 0; };
    auto ordered = [&](auto va, auto vb, bool nameAscending) {
      // Equal values fall through to the name, so the order does not depend on how the entries
      // stood before.
      if (va != vb) return asc ? va < vb : va > vb;
      return tie(nameAscending);
    };
    switch (key) {
      case stImgWidth: return ordered(a.ImageWidth, b.ImageWidth, asc);
      case stImgHeight: return ordered(a.ImageHeight, b.ImageHeight, asc);
      case stImgSize:
        // The product is taken unsigned: 60000 x 60000 is 3600000000, too much for a signed 32-bit
        // number but not for an unsigned one.
        return ordered(std::uint32_t(a.ImageWidth) * a.ImageHeight, std::uint32_t(b.ImageWidth) * b.ImageHeight, asc);
      case stFileName:
      case stFileType: return tie(asc);
      case stExtension: {
        const std::string ea = UpperAscii(ExtractFileExt(a.Name)), eb = UpperAscii(ExtractFileExt(b.Name));
        return ordered(ea, eb, asc);
      }
      case stModified: return ordered(a.Date, b.Date, asc);
      // Files of equal size stay in ascending name order even when the sizes run downwards.
      case stFileSize: return ordered(a.FileSize, b.FileSize, true);
      // There is no tie by name here; entries with the same number keep their present order
      // through the stable sort.
      case stCustom: return asc ? a.ListIndex < b.ListIndex : a.ListIndex > b.ListIndex;
    }
    return false;
  };
  std::stable_sort(Entries.begin(), Entries.end(), less);
}

// Freezes the order on display as the custom order. Descending numbers run backwards, 2, 1, 0 for
// three entries, so that a custom sort in the same direction leaves everything in place.
void TThumbList::RenumberEntries() {
  const int n = Count();
  for (int i = 0; i < n; ++i)
    Entries[std::size_t(i)]->ListIndex = SortDir == sdAscending ? i : n - 1 - i;
}

std::vector<std::string> TThumbList::GetFileList(int kind) const {
  std::vector<std::string> list;
  for (const auto& e : Entries) {
    // Kind 0 takes all entries, 1 the files, 2 the folders, 3 the selected and 4 the checked ones.
    // Any other value gives an empty list.
    const bool take = kind == 0 || (kind == 1 && !e->IsFolder()) || (kind == 2 && e->IsFolder()) ||
                      (kind == 3 && e->Selected) || (kind == 4 && e->Checked);
    if (take) list.push_back(EntryPath(*e));
  }
  return list;
}

int TThumbList::CountCheckedItems() {
  CheckedCount = int(std::count_if(Entries.begin(), Entries.end(), [](const auto& e) { return e->Checked; }));
  return CheckedCount;
}

// Looks at the bare name without ASCII case. If two folders hold a file of the same name, the one
// that stands first is found.
int TThumbList::IndexOfFile(const std::string& name) const {
  for (std::size_t i = 0; i < Entries.size(); ++i)
    if (CompareNames(Entries[i]->Name, name) == 0) return int(i);
  return -1;
}

void TThumbList::RecountSelection() {
  SelectedCount = 0;
  SelectedSize = 0;
  for (const auto& e : Entries)
    if (e->Selected) {
      ++SelectedCount;
      SelectedSize += e->FileSize;
    }
}

void TThumbList::ChangeSelection(int kind) {
  for (auto& e : Entries) {
    // Kinds 3 and 4 set or clear the check marks of the selected entries, while 5 and 7 do it for
    // all. An unknown kind changes nothing, though the totals are still counted again.
    switch (kind) {
      case 0: e->Selected = true; break;
      case 1: e->Selected = false; break;
      case 2: e->Selected = !e->Selected; break;
      case 3: if (e->Selected) e->Checked = true; break;
      case 4: if (e->Selected) e->Checked = false; break;
      case 5: e->Checked = false; break;
      case 7: e->Checked = true; break;
      default: break;
    }
  }
  RecountSelection();
  CountCheckedItems();
}

void TThumbList::SelectOnly(int index) {
  if (index < 0 || index >= Count()) return;
  for (auto& e : Entries) e->Selected = false;
  Entries[std::size_t(index)]->Selected = true;
  ThumbIndex = index;
  SelectedFile = EntryPath(*Entries[std::size_t(index)]);
  RecountSelection();
}

void TThumbList::ClickSelect(int index, bool shift, bool ctrl) {
  if (index < 0 || index >= Count()) return;
  TFileEntry& hit = *Entries[std::size_t(index)];
  if (Options.Has(toMultiSelect) && shift && !ctrl) {
    // The range starts at the last clicked entry, or at the first when there is none. The upper
    // limit is needed because ThumbIndex may lie past the end after entries were removed.
    const int from = ThumbIndex < 0 ? 0 : std::min(ThumbIndex, Count() - 1);
    for (auto& e : Entries) e->Selected = false;
    for (int i = std::min(from, index); i <= std::max(from, index); ++i) Entries[std::size_t(i)]->Selected = true;
  } else if (Options.Has(toMultiSelect) && ctrl && !shift) {
    // Shift and Ctrl together match neither this branch nor the one above and act as a plain
    // click.
    hit.Selected = !hit.Selected;
  } else if (!(Options.Has(toMultiSelect) && hit.Selected)) {
    // A click on a selected entry keeps the selection, so that it can be dragged.
    for (auto& e : Entries) e->Selected = false;
    hit.Selected = true;
  }
  SelectedFile = EntryPath(hit);
  // The start of the next range moves with every click: after a click on 2, Shift on 5 selects 2
  // to 5, and Shift on 7 then selects 5 to 7.
  ThumbIndex = index;
  RecountSelection();
}

void TThumbList::ClearSelection() {
  for (auto& e : Entries) e->Selected = false;
  ThumbIndex = -1;
  SelectedFile.clear();
  RecountSelection();
}

bool TThumbList::ToggleCheck(int index) {
  if (index < 0 || index >= Count()) return false;
  TFileEntry& hit = *Entries[std::size_t(index)];
  // The clicked entry decides for the whole selection: if it was unchecked, all selected entries
  // end up checked, however mixed they were. Clicking outside the selection changes that one entry
  // only.
  const bool value = !hit.Checked;
  if (hit.Selected) {
    for (auto& e : Entries)
      if (e->Selected) e->Checked = value;
  } else {
    hit.Checked = value;
  }
  CountCheckedItems();
  return value;
}

// Moves the selected entries in front of the target by changing order numbers. This shows only
// when SortBy is stCustom, and it expects numbers without duplicates, as RenumberEntries gives
// them.
void TThumbList::ArrangeDrop(int target) {
  if (target < 0 || target >= Count()) return;
  RecountSelection();
  const int t = Entries[std::size_t(target)]->ListIndex;
  const int n = SelectedCount;
  // Ascending, with A to E numbered 0 to 4, dropping A and B on D gives A = 3, B = 4, D = 5 and E
  // = 6, so the order becomes C A B D E. Descending, the highest number stands first, so the
  // selection counts down from t + n to t + 1 and the target keeps t.
  int next = SortDir == sdAscending ? t : t + n;
  for (auto& e : Entries) {
    if (e->Selected) {
      e->ListIndex = next;
      next += SortDir == sdAscending ? 1 : -1;
    } else if (e->ListIndex >= (SortDir == sdAscending ? t : t + 1)) {
      e->ListIndex += n;
    }
  }
  SortEntries();
}

int ThumbTextHeight(int fontHeight, TViewNormalOpt view, bool fontAssigned) {
  // A font height may be negative, so its size is taken without the sign.
  const int lineH = std::abs(fontHeight) + 2;
  // Image size and file size share one line. With a height of -11 a line takes 13, so three lines
  // give 42; a single line gives 19 with an assigned font and 16 without.
  const int lines = int(view.Has(noFileName)) + int(view.Has(noImageSize) || view.Has(noFileSize)) +
                    int(view.Has(noFileDate));
  if (fontAssigned && lines == 1) return lineH + 6;
  return lines * lineH + 3;
}

TThumbGrid ComputeThumbGrid(const TThumbGridInput& in) {
  TThumbGrid g;
  g.Border = in.ThbBorderOffset;
  g.Gap = in.ThbOffset;
  g.Count = in.Count;
  g.Detail = in.Style == vsDetail;
  g.Horizontal = in.Layout == tlHorizontal && !g.Detail;
  // A cell includes the gap to its neighbour, so cell width and height serve directly as the
  // distance from one cell to the next.
  g.CellW = in.ThumbSizeW + 2 * in.ThbFrameOffset + 2 + in.ThbOffset;
  g.CellH = in.ThumbSizeH + 2 * in.ThbFrameOffset + in.ThbOffset + in.TextH + 3;
  g.RowH = in.ThumbSizeH + 2 * in.ThbFrameOffset + in.ThbOffset + 3;
  auto rounded = [](double v) { return int(std::nearbyint(v)); };
  int pitch = 0;
  if (g.Detail) {
    g.Columns = 1;
    g.Rows = std::max(1, in.Count);
    g.Extent = g.RowH * in.Count + 5;
    pitch = g.RowH;
    g.BarLength = in.ClientHeight - in.ButtonPanel;
  } else if (g.Horizontal) {
    // One gap is added to the client size because the last row needs none after it. The lower
    // limits of 1 here and in the divisor keep later divisions by Rows and CellH from dividing by
    // zero.
    g.Rows = std::max(1, (in.ClientHeight + in.ThbOffset - in.ThbBorderOffset - in.ScrollBarSize - 1) /
                             std::max(1, g.CellH));
    // Adding 0.49 before rounding counts a partly filled column as a whole one: 9 entries in 4
    // rows give 2.74 and so 3 columns, while 8 entries give 2.49 and so 2.
    g.Columns = std::max(1, rounded(double(in.Count) / g.Rows + 0.49));
    g.Extent = g.CellW * rounded(double(in.Count) / g.Rows + 0.49) + in.ThbBorderOffset;
    pitch = g.CellW;
    g.BarLength = in.ClientWidth - in.ButtonPanel;
  } else {
    g.Columns = std::max(1, (in.ClientWidth + in.ThbOffset - in.ThbBorderOffset - in.ScrollBarSize - 1) /
                                std::max(1, g.CellW));
    g.Rows = std::max(1, rounded(double(in.Count) / g.Columns + 0.49));
    // With no entries the rounding gives 0, so only the border is left as extent although Rows
    // stays at 1.
    g.Extent = g.CellH * rounded(double(in.Count) / g.Columns + 0.49) + in.ThbBorderOffset;
    pitch = g.CellH;
    g.BarLength = in.ClientHeight - in.ButtonPanel;
  }
  g.BarLength = std::max(0, g.BarLength);
  const int maximum = g.Extent - in.ButtonPanel - 1;
  // An extent of 1000 with a bar of 400 and no button panel gives Maximum 999 and Highest 600, the
  // position at which the last 400 units show. When everything fits, Maximum, Highest and Page are
  // all 0.
  g.Maximum = maximum > g.BarLength ? maximum : 0;
  g.Highest = std::max(0, g.Maximum - g.BarLength + 1);
  if (g.Highest == 0) g.Maximum = 0;
  g.Page = g.Maximum > g.BarLength ? g.BarLength : 0;
  g.SmallChange = std::max(1, pitch);
  return g;
}

// Gives the entry under a client point, or -1 over the border, a gap or an empty place. cellX and
// cellY are written only on a hit.
int ThumbItemAtPos(const TThumbGrid& g, int x, int y, int pos, int* cellX, int* cellY) {
  if (g.Detail) {
    const int yc = y + pos;
    if (yc < g.Border || x < g.Border) return -1;
    const int r = (yc - g.Border) / g.RowH;
    if (yc > g.Border + (r + 1) * g.RowH - g.Gap) return -1;
    if (r >= g.Count) return -1;
    if (cellX) *cellX = x - g.Border;
    if (cellY) *cellY = yc - g.Border - r * g.RowH;
    return r;
  }
  // The scroll position counts only along the direction in which the view scrolls.
  const int xc = g.Horizontal ? x + pos : x;
  const int yc = g.Horizontal ? y : y + pos;
  // This must come before the divisions: they round towards zero, so a point just inside the
  // border would otherwise land in cell 0.
  if (xc < g.Border || yc < g.Border) return -1;
  const int c = (xc - g.Border) / g.CellW;
  const int r = (yc - g.Border) / g.CellH;
  // The gap belongs to the end of a cell. With border 5, width 100 and gap 10, x from 5 to 95 hits
  // the first cell and 96 to 104 hits nothing.
  if (xc > g.Border + (c + 1) * g.CellW - g.Gap || yc > g.Border + (r + 1) * g.CellH - g.Gap) return -1;
  int index = -1;
  if (g.Horizontal) {
    // Space below the last row must be refused, or its index would be that of an entry in the next
    // column.
    if (r >= g.Rows) return -1;
    // A horizontal view fills column by column: with 3 rows, column 2 and row 1 hold entry 7.
    index = r + c * g.Rows;
  } else {
    if (c >= g.Columns) return -1;
    index = c + r * g.Columns;
  }
  if (index >= g.Count) return -1;
  if (cellX) *cellX = xc - g.Border - c * g.CellW;
  if (cellY) *cellY = yc - g.Border - r * g.CellH;
  return index;
}

int ThumbScrollPosFor(const TThumbGrid& g, int index) {
  index = std::max(0, index);
  int pos = g.Detail ? index * g.RowH : g.Horizontal ? (index / g.Rows) * g.CellW : (index / g.Columns) * g.CellH;
  // Near the end the cell can't reach the start of the view, so the position stops at Highest.
  return std::clamp(pos, 0, g.Highest);
}

int ThumbScrollIntoView(const TThumbGrid& g, int index, int pos, int clientLength) {
  const int pitch = g.Detail ? g.RowH : g.Horizontal ? g.CellW : g.CellH;
  const int top = g.Detail ? index * g.RowH : g.Horizontal ? (index / g.Rows) * g.CellW : (index / g.Columns) * g.CellH;
  // The furthest start at which a cell still fits whole. With pitch 100, client length 350 and
  // position 0 this is 250; a cell starting at 400 moves the view to 155, which includes 5 units
  // of spare room.
  const int lastStart = pos + clientLength - pitch;
  if (top > lastStart) return std::clamp(pos + top - lastStart + 5, 0, g.Highest);
  if (top < pos) return ThumbScrollPosFor(g, index);
  return pos;
}

namespace {

// Cells of pitch from border that the span lo..hi reaches: first, last.
std::pair<int, int> BandRange(int lo, int hi, int border, int pitch, int gap) {
  int first = 0;
  if (lo >= border) {
    first = (lo - border) / pitch;
    // A span that starts in the gap behind a cell does not touch that cell: with border 5, pitch
    // 100 and gap 10, a start at 97 gives first 1.
    if ((lo - border) % pitch >= pitch - gap) ++first;
  }
  // A span that ends before the border gives -1, and one that lies wholly in a gap gives a last
  // below first; the callers' loops then do nothing.
  const int last = hi < border ? -1 : (hi - border) / pitch;
  return {first, last};
}

}  // namespace

std::vector<bool> ThumbBandSelection(const TThumbGrid& g, int x0, int y0, int x1, int y1) {
  std::vector<bool> hit(std::size_t(std::max(0, g.Count)), false);
  // The corners may come in any order. No scroll position is passed, so they must already be in
  // the coordinates of the whole content.
  const int left = std::min(x0, x1), right = std::max(x0, x1), top = std::min(y0, y1), bottom = std::max(y0, y1);
  if (g.Detail) {
    if (right < g.Border) return hit;
    auto [r0, r1] = BandRange(top, bottom, g.Border, g.RowH, g.Gap);
    for (int r = std::max(0, r0); r <= r1 && r < g.Count; ++r) hit[std::size_t(r)] = true;
    return hit;
  }
  auto [c0, c1] = BandRange(left, right, g.Border, g.CellW, g.Gap);
  auto [r0, r1] = BandRange(top, bottom, g.Border, g.CellH, g.Gap);
  for (int c = std::max(0, c0); c <= c1; ++c)
    for (int r = std::max(0, r0); r <= r1; ++r) {
      // Past the last column the index would wrap: with 4 columns, column 4 of row 0 would mark
      // entry 4, the first of the next row.
      if (!g.Horizontal && c >= g.Columns) break;
      if (g.Horizontal && r >= g.Rows) break;
      const int i = g.Horizontal ? r + c * g.Rows : c + r * g.Columns;
      if (i >= 0 && i < g.Count) hit[std::size_t(i)] = true;
    }
  return hit;
}

// Directions 0 to 3 are left, right, up and down; -1 means there is nowhere to go.
int ThumbKeyTarget(const TThumbGrid& g, int direction, int index) {
  const int n = g.Count;
  int t = -1;
  if (g.Horizontal) {
    const int rows = std::max(1, g.Rows);
    const int col = index / rows, row = index % rows, lastCol = (n - 1) / rows;
    switch (direction) {
      // In a horizontal view left and right jump by a whole column, and up and down stop at the
      // column's ends.
      case 0: t = col > 0 ? index - rows : -1; break;
      case 1: t = col < lastCol ? index + rows : -1; break;
      case 2: t = row > 0 ? index - 1 : -1; break;
      case 3: t = row < rows - 1 ? index + 1 : -1; break;
    }
  } else {
    const int cols = g.Detail ? 1 : std::max(1, g.Columns);
    switch (direction) {
      // Here left and right step through the entries and run on across row ends. In the detail
      // view, with its single column, they do the same as up and down.
      case 0: t = index - 1; break;
      case 1: t = index + 1; break;
      case 2: t = index - cols; break;
      case 3: t = index + cols; break;
    }
  }
  // The last column or row may be partly filled: with 7 entries in 3 rows, right from entry 5
  // would be 8 and gives -1.
  return t >= 0 && t < n ? t : -1;
}
