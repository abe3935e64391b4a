// The entries of a thumbnail view and what is done to them without a
// display: the folder scan with its extension filter, the refresh from disk,
// sorting, the custom order, selection and check marks, and the grid metrics
// and hit testing of the two layouts. The view widget and its builder thread
// work on one of these.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/BinaryStream.h"

enum TThumbsStyle : std::uint8_t { vsThumbs, vsDetail };
enum TThumbLayout : std::uint8_t { tlVertical, tlHorizontal };
enum TSortDir : std::uint8_t { sdAscending, sdDescending };
enum TSortType : std::uint8_t {
  stImgWidth, stImgHeight, stImgSize, stFileName, stExtension, stModified, stFileSize, stCustom, stFileType
};
enum TRenderStyle : std::uint8_t { rsFrame, rsDropShadow, rsTBXFrame, rsEdgeShadow, rsModern, rsBS };
enum TBackStyle : std::uint8_t { bsNone, bsStretched, bsCentered, bsTiled, bsBottomRight };
enum TThumbViewOption : std::uint8_t {
  toCanFocused, toMultiSelect, toDoSharpen, toSmartUpdate, toCheckBoxes, toPopupBoxes, toItemsArrange, toFolders,
  toViewButtons, toUseCache, toUseLocalDirForCache
};
enum TViewNormalOption : std::uint8_t { noFileName, noExtension, noImageSize, noFileSize, noFileDate };
enum TViewDetailOption : std::uint8_t { doFileName, doExtension, doImageSize, doFileSize, doMegaPixel, doFileDate };

// A set of one of the enumerations above.
template <typename E>
struct TEnumSet {
  std::uint32_t Bits = 0;
  TEnumSet() = default;
  TEnumSet(std::initializer_list<E> items) {
    for (E e : items) Bits |= 1u << unsigned(e);
  }
  bool Has(E e) const { return (Bits >> unsigned(e)) & 1u; }
  TEnumSet& Include(E e) { Bits |= 1u << unsigned(e); return *this; }
  TEnumSet& Exclude(E e) { Bits &= ~(1u << unsigned(e)); return *this; }
  friend bool operator==(TEnumSet, TEnumSet) = default;
};
using TThumbViewOptions = TEnumSet<TThumbViewOption>;
using TViewNormalOpt = TEnumSet<TViewNormalOption>;
using TViewDetailOpt = TEnumSet<TViewDetailOption>;

// One shown file or sub-folder.
struct TFileEntry {
  std::string Name;             // without path
  std::int16_t CommentIndex = 0;
  std::int16_t FolderIndex = 0;  // -1: Name is the whole path
  std::int32_t ListIndex = 0;   // position in the custom order; a folder may hold more than 32767 files
  std::int16_t PictureIndex = -1;  // folders: index into FolderPictures
  TDateTime Date = 0;
  std::uint16_t ImageWidth = 0, ImageHeight = 0;
  std::int32_t FileSize = 0;
  std::int16_t ThumbWidth = 0, ThumbHeight = 0;
  std::uint8_t Kind = 1;  // 1 file, 2 folder; tests check the bit of value 2
  bool Selected = false;
  bool Checked = false;
  bool ThumbDone = false;
  bool HasThumb = false;
  std::vector<std::uint8_t> Thumb;  // a JPEG file

  bool IsFolder() const { return (Kind & 2) != 0; }
};

// The last write time of a file or folder as a TDateTime in local time; 0
// when it can't be read.
TDateTime FileDateTime(const std::string& path);

// Names compare ignoring the case of A to Z only, as the sort wants.
int CompareNames(const std::string& a, const std::string& b);

class TThumbList {
 public:
  std::vector<std::unique_ptr<TFileEntry>> Entries;
  std::vector<std::string> Folders;   // each ends in "/"
  std::vector<std::string> Comments;
  std::vector<std::string> FolderPictures;
  std::vector<std::string> FilterExtensions;
  std::string Directory;  // ends in "/" once a folder is shown

  TThumbViewOptions Options{toCanFocused, toDoSharpen, toViewButtons};
  TSortType SortBy = stFileName;
  TSortDir SortDir = sdAscending;

  int ThumbIndex = -1;
  std::string SelectedFile;
  int SelectedCount = 0;
  std::int64_t SelectedSize = 0;
  int CheckedCount = 0;

  // Written by the painting, read by the builder.
  std::atomic<int> FirstVisibleIndex{0};
  // Written by the view, read by the builder before each entry.
  std::atomic<bool> StopRequested{false};
  // Held by the builder while it fetches an entry or stores a thumbnail,
  // and by the view while it changes the list, the comments or paints.
  mutable std::mutex Lock;

  TThumbList();

  // ";"-separated extensions without dots; "bmp;jpg" gives ".BMP", ".JPG".
  void SetFilter(const std::string& filter);
  const std::string& Filter() const { return filter_; }
  bool Matches(const std::string& fileName) const;

  // Find-or-add; the index.
  int AddComment(const std::string& text);
  int AddFolder(const std::string& folder);
  std::string Comment(int index) const;

  // Folders[FolderIndex] + Name, or Name alone for FolderIndex -1.
  std::string EntryPath(const TFileEntry& e) const;
  int Count() const { return int(Entries.size()); }

  // Empties the four lists and the entries and resets the counters.
  void ClearAll();
  // Lists Directory (which ends in "/") into fresh entries: matching files,
  // and sub-folders with toFolders. Directory is added to Folders first.
  void ScanFolder();
  // Brings the entries up to date with the disk; true when something was
  // removed, added or changed, and added says whether entries were added or
  // changed (their thumbnails need building).
  bool RefreshEntries(bool& addedOrChanged);
  // A file of any folder; false when its extension does not match or it is missing.
  bool AddFile(const std::string& fullName);

  void SortEntries();
  void RenumberEntries();
  // 0 all, 1 files, 2 folders, 3 selected, 4 checked: full paths.
  std::vector<std::string> GetFileList(int kind) const;
  int CountCheckedItems();
  // First entry whose name equals name, ignoring case; -1 when none.
  int IndexOfFile(const std::string& name) const;

  // Selection (all of them recount SelectedCount and SelectedSize).
  void RecountSelection();
  // 0 select all, 1 clear, 2 invert, 3 check selected, 4 uncheck selected,
  // 5 uncheck all, 6 nothing, 7 check all.
  void ChangeSelection(int kind);
  // Clears the selection and anchors it on index alone.
  void SelectOnly(int index);
  // A click on an entry's frame with the modifiers held.
  void ClickSelect(int index, bool shift, bool ctrl);
  // Anchors nothing and selects nothing.
  void ClearSelection();
  // Toggles index's check box; a selected entry carries the selection with it.
  bool ToggleCheck(int index);
  // Puts the selected entries just before target in the custom order.
  void ArrangeDrop(int target);

 private:
  void AddFolderEntry(const std::string& name, bool withCounts);
  std::unique_ptr<TFileEntry> FileEntry(const std::string& name, const std::string& path, int listIndex) const;

  std::string filter_;
};

// What the layout of a view is computed from.
struct TThumbGridInput {
  int ClientWidth = 0, ClientHeight = 0;
  int ScrollBarSize = 16;   // width of the vertical bar, height of the horizontal one
  int ButtonPanel = 0;      // height of the view-button panel when shown (32)
  TThumbLayout Layout = tlVertical;
  TThumbsStyle Style = vsThumbs;
  int ThumbSizeW = 112, ThumbSizeH = 84;
  int ThbFrameOffset = 0, ThbBorderOffset = 15, ThbOffset = 30;
  int TextH = 0;
  int Count = 0;
};

struct TThumbGrid {
  int CellW = 0, CellH = 0, RowH = 0;
  int Columns = 1, Rows = 1;
  int Extent = 0;      // scroll extent in pixels
  int BarLength = 0;   // length of the scroll bar
  int Maximum = 0;     // scroll bar maximum
  int Highest = 0;     // highest scroll position
  int Page = 0;
  int SmallChange = 1;
  bool Horizontal = false;
  bool Detail = false;
  int Border = 15, Gap = 30;
  int Count = 0;
};

// LineH = |font height| + 2; Lines counts the enabled lines of ViewNormal.
int ThumbTextHeight(int fontHeight, TViewNormalOpt view, bool fontAssigned = false);
TThumbGrid ComputeThumbGrid(const TThumbGridInput& in);
// Entry under (x, y) of the client area at scroll position pos, -1 for none;
// cellX, cellY get the point relative to the entry's cell.
int ThumbItemAtPos(const TThumbGrid& g, int x, int y, int pos, int* cellX = nullptr, int* cellY = nullptr);
// Scroll position that shows entry index at the top (clamped).
int ThumbScrollPosFor(const TThumbGrid& g, int index);
// The position after scrolling index into view from pos.
int ThumbScrollIntoView(const TThumbGrid& g, int index, int pos, int clientLength);
// Which entries a rubber band (content coordinates) reaches.
std::vector<bool> ThumbBandSelection(const TThumbGrid& g, int x0, int y0, int x1, int y1);
// The entry a key moves to (Left 0, Right 1, Up 2, Down 3); -1 when none.
int ThumbKeyTarget(const TThumbGrid& g, int direction, int index);
