// The compressed file is written beside the print file and renamed over it,
// so a failed compression leaves the print whole, and the spooler never sees
// half a file under the name the table gives.
#include "reports/PrintSpool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <vector>

#include "platform/DelphiMath.h"
#include "platform/Files.h"
#include "platform/Translation.h"
#include "platform/UserInterface.h"
#include "reports/PrintService.h"

namespace {

// Closes the descriptor it holds unless released.
struct TSpoolFd {
  // Negative means nothing is held, so a failed open needs no cleanup.
  int Fd = -1;
  ~TSpoolFd() {
    if (Fd >= 0) ::close(Fd);
  }
};

// Writes the whole block, since write may take only part of it: each pass moves on by what was
// taken. A signal's interruption is retried; a result of 0 counts as failure, or the loop might
// never end.
bool SpoolWriteAll(int fd, const unsigned char* data, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, data, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    data += w;
    n -= std::size_t(w);
  }
  return true;
}

}  // namespace

std::string MakeSpoolFileName(const std::string& spoolFolder) {
  static std::mt19937 random{std::random_device{}()};
  std::uniform_int_distribution<int> number(0, 9999), letter(0, 14);
  if (spoolFolder.empty()) return {};
  const std::string folder = IncludeTrailingSlash(spoolFolder);
  return CreateExclusiveSpoolFile([&] {
    return folder + "Spool_" + std::to_string(number(random)) + char('A' + letter(random)) +
           std::to_string(number(random)) + ".prn";
  });
}

// Streams the file through deflate in blocks of 64 KB, so its size doesn't matter to memory. The
// temporary file lies in the same folder because rename can't cross file systems. An empty print
// still gives a valid zlib stream, as the first read of 0 bytes asks for Z_FINISH.
bool CompressFileInPlace(const std::string& file) {
  TSpoolFd in;
  in.Fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (in.Fd < 0) return false;
  std::string temp = file + ".XXXXXX";
  TSpoolFd out;
  out.Fd = ::mkstemp(temp.data());
  if (out.Fd < 0) return false;
  z_stream z{};
  if (deflateInit(&z, Z_BEST_SPEED) != Z_OK) {
    ::unlink(temp.c_str());
    return false;
  }
  std::vector<unsigned char> src(1 << 16), dst(1 << 16);
  bool ok = true;
  int flush = Z_NO_FLUSH;
  while (ok && flush != Z_FINISH) {
    const ssize_t n = ::read(in.Fd, src.data(), src.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ok = false;
      break;
    }
    flush = n == 0 ? Z_FINISH : Z_NO_FLUSH;
    z.next_in = src.data();
    z.avail_in = uInt(n);
    // A full output buffer may mean that deflate holds more, so it is called again until it leaves
    // room. If nothing was left after an exact fill, it returns Z_BUF_ERROR with the buffer
    // unused, which is harmless: only Z_STREAM_ERROR ends the work.
    do {
      z.next_out = dst.data();
      z.avail_out = uInt(dst.size());
      if (deflate(&z, flush) == Z_STREAM_ERROR) {
        ok = false;
        break;
      }
      ok = SpoolWriteAll(out.Fd, dst.data(), dst.size() - z.avail_out);
    } while (ok && z.avail_out == 0);
  }
  deflateEnd(&z);
  // The data must be on disk before the rename, or a crash could leave the final name on an
  // incomplete file.
  ok = ok && ::fsync(out.Fd) == 0;
  struct stat st {};
  // mkstemp creates the file as 0600; the print's own permission bits are carried over so that
  // whoever could read it still can.
  if (ok && ::fstat(in.Fd, &st) == 0) ::fchmod(out.Fd, st.st_mode & 0777);
  // Closed here rather than by the destructor because close can report a late write error. The -1
  // that follows keeps the destructor from closing the number again.
  ok = ::close(out.Fd) == 0 && ok;
  out.Fd = -1;
  if (ok && ::rename(temp.c_str(), file.c_str()) == 0) return true;
  ::unlink(temp.c_str());
  return false;
}

bool IsValidSpoolFileName(std::string_view name) {
  const auto blank = [](char c) { return c == ' '; };
  // The trimmed range serves only to find names that are all blanks or empty; front and back below
  // need at least one character.
  std::size_t first = 0, last = name.size();
  while (first < last && blank(name[first])) ++first;
  while (last > first && blank(name[last - 1])) --last;
  if (first == last) return false;
  if (blank(name.front()) || blank(name.back()) || name.front() == '.' || name.back() == '.') return false;
  for (char c : name) {
    // As unsigned, the bytes of UTF-8 letters are 128 or more and pass; as signed chars they would
    // be negative and fall under 32.
    const auto u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127) return false;
    for (char bad : std::string_view("\"*/:<>?\\|"))
      if (c == bad) return false;
  }
  return true;
}

std::int64_t GetSpoolFileSize(const std::string& file) {
  if (!FileExists(file) || !IsValidSpoolFileName(ExtractFileName(file))) return 0;
  TSpoolFd fd;
  fd.Fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd.Fd < 0 || ::fstat(fd.Fd, &st) != 0) {
    UI().ShowMessage(TTranslationStore::Instance().Text("MultiImpForm", "IDS_12") + file + " !", TMsgKind::Error);
    return 0;
  }
  return std::int64_t(st.st_size);
}

// With halves to even, 1500 bytes give 2 and 2500 bytes give 2 as well. The cap is applied while
// the value is still a double, so a huge size can't overflow the int.
int SpoolSizeKilobytes(std::int64_t bytes) {
  if (bytes <= 0) return 0;
  const double kb = delphi::Round(double(bytes) / 1000.0);
  return kb > 65535 ? 65535 : int(kb);
}

TTableDef SpoolListTableDef() {
  TTableDef t;
  t.Name = "SpoolList";
  auto field = [&](const char* name, TFieldType type, int size = 0) {
    TFieldDef f;
    f.Name = name;
    f.Type = type;
    f.Size = size;
    t.Fields.push_back(f);
  };
  field("Title", TFieldType::String, 255);
  field("Printer", TFieldType::String, 255);
  field("Date", TFieldType::Date);
  field("Size", TFieldType::Integer);
  field("SpoolName", TFieldType::String, 255);
  field("KeepInTask", TFieldType::SmallInt);
  field("Suspend", TFieldType::SmallInt);
  return t;
}

TPrintSpoolTable::TPrintSpoolTable() = default;

TPrintSpoolTable::~TPrintSpoolTable() { Close(); }

// Any table already open is closed first, so the object can move to another folder. The error
// handlers are set before the table opens; each shows its message and cancels the pending change.
// An exception closes whatever had been opened by then.
bool TPrintSpoolTable::Open(const std::string& spoolFolder) {
  Close();
  const std::string file = IncludeTrailingSlash(spoolFolder) + FileName;
  // The spooler program makes the table; without it nothing is spooled.
  if (spoolFolder.empty() || !FileExists(file)) return false;
  try {
    db_.Open(file, "SpoolMemory");
    table_ = std::make_unique<TDataSet>(db_, "", SpoolListTableDef());
    table_->OnDeleteError = [](TDataSet& t, const std::string&) {
      UI().ShowMessage("Supression impossible", TMsgKind::Error);
      t.Cancel();
    };
    table_->OnEditError = [](TDataSet& t, const std::string&) {
      UI().ShowMessage("Edition impossible", TMsgKind::Error);
      t.Cancel();
    };
    table_->OnPostError = [](TDataSet& t, const std::string&) {
      UI().ShowMessage("Enregistrement des données impossible, vous avez peut-être rentré une référence déja existante!",
                       TMsgKind::Error);
      t.Cancel();
    };
    table_->Open();
  } catch (const EWeaveError& e) {
    UI().ShowMessage(e.what(), TMsgKind::Error);
    Close();
    return false;
  }
  return true;
}

// The table goes before the database it was built on. Each step checks its own state, so this also
// serves a half-finished Open, a second call and the destructor.
void TPrintSpoolTable::Close() {
  if (table_) table_->Close();
  table_.reset();
  if (db_.IsOpen()) db_.Close();
}

void TPrintSpoolTable::Refresh() {
  if (IsOpen()) table_->Refresh();
}

bool TPrintSpoolTable::Append(const TSpoolRecord& r) {
  if (!IsOpen()) return false;
  try {
    table_->Append();
    table_->SetValue("Title", r.Title);
    table_->SetValue("Printer", r.Printer);
    table_->SetValue("Date", r.Date);
    table_->SetValue("Size", std::int64_t(r.Size));
    table_->SetValue("SpoolName", r.SpoolName);
    // Each post is its own transaction: on disk when it returns.
    return table_->Post();
  } catch (const EWeaveError& e) {
    // Drops the half-filled record, so that the table isn't left in the middle of an insertion.
    table_->Cancel();
    UI().ShowMessage(e.what(), TMsgKind::Error);
    return false;
  }
}
