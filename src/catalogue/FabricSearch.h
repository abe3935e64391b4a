// The file walk of the fabric search: masks, folders, content phrase,
// attributes, sizes and file times, on the caller's thread or on a worker
// thread of its own; and the preview and one-line description of a found
// fabric file.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/ThumbPicture.h"
#include "platform/BinaryStream.h"

enum TFileAttr : std::uint8_t { faReadOnly = 1, faHidden = 2, faSysFile = 4, faDirectory = 16, faArchive = 32 };

struct TFindFileCriteria {
  // Files: masks and folders, each list separated by ";".
  std::string FileName = "*";
  std::string Location;
  bool Subfolders = true;
  // Content.
  std::string Phrase;
  bool IgnoreCase = true;
  bool WholeWord = false;
  // Attribute: the set of TFileAttr values a file may carry.
  std::uint8_t Attributes = faReadOnly | faHidden | faSysFile | faArchive;
  bool ExactMatch = false;
  // Size in bytes, inclusive; 0 = no bound.
  std::uint64_t Min = 0, Max = 0;
  // TimeStamp: day counts with the time of day as the fraction; 0 = no bound.
  TDateTime CreatedBefore = 0, CreatedAfter = 0, ModifiedBefore = 0, ModifiedAfter = 0, AccessedBefore = 0,
            AccessedAfter = 0;
};

// True when a file time passes the bounds: a whole day count is compared
// with the file's date alone, a time of day on day 0 with its time of day
// alone, anything else with the full moment; both ends inclusive.
bool TimeWithinBounds(TDateTime fileTime, TDateTime after, TDateTime before);
// Windows-style name masks ("*" and "?", case ignored).
bool MaskMatches(const std::string& mask, const std::string& name);

class TFindFile {
 public:
  TFindFileCriteria Criteria;
  bool Threaded = false;
  // With Threaded the folder and match events come on the worker thread.
  std::function<void()> OnSearchBegin;
  std::function<void(const std::string& folder)> OnFolderChange;
  std::function<void(const std::string& folder, const std::string& name)> OnFileMatch;
  // Threaded: called on the worker thread when it has ended.
  std::function<void()> OnSearchFinish;

  ~TFindFile();
  // Threaded: returns at once; else walks to the end (or the abort).
  void Execute();
  // Asks the walk to stop and, threaded, waits until the worker has ended.
  void Abort();
  bool Busy() const { return busy_; }
  bool Aborted() const { return aborted_; }
  // Joins an ended worker (after OnSearchFinish came).
  void Join();

 private:
  void Walk();
  void WalkFolder(const std::string& folder, int depth);
  bool FilePasses(const std::string& path, const std::string& name, bool isFolder);

  std::atomic<bool> busy_{false}, aborted_{false}, abort_{false};
  std::set<std::string> walked_;  // the folders searched so far, by their real path
  std::thread worker_;
};

// The fabric files (".zqf" in any case, hidden and read-only ones too, no
// folders) directly in folder, as full paths in name order. A list, not
// names joined by "|": on this system a name may hold that character.
std::vector<std::string> ListFabricFiles(const std::string& folder);

// The search's reading of one fabric file for its thumbnail: the second
// (simulation) preview into picture and "Jacquard - Version 32 | Non
// Exported" or the like into comment; date gets the file's modification
// time. A file whose head is not a fabric head leaves picture and comment;
// a file that can't be read throws EFileError.
void ReadFabricSearchPreview(const std::string& fileName, TThumbPicture& picture, std::string& comment,
                             TDateTime& date);
// The description alone, from the bytes after the two previews.
std::string FabricDescription(int version, int exported, int kind);
