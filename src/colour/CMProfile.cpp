// Loading of the program's colour profiles and the conversions of single
// colours through them. Files are mapped read-only and parsed in place. The
// body of a full table (48 MB) is read from the file on its first use, not
// at load: the start-up window converts no colour through it.
#include "colour/CMProfile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <mutex>

#include "colour/ColourDifference.h"
#include "colour/Colorimetry.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/MappedMemory.h"
#include "platform/TextCodec.h"
#include "platform/UserInterface.h"

std::shared_ptr<TCMProfile> DisplayProfile;
std::shared_ptr<TCMProfile> PrinterProfile;

// --- Byte-encoded Lab -------------------------------------------------------

std::uint8_t EncodeLabL(float L) { return ClampToByte(L * 2.55f); }
// Shifts a and b by 128, so the neutral 0 becomes byte 128 and -128 becomes 0. L is scaled
// instead, 100 giving 255. Values beyond the byte range are clamped, so decoding does not bring
// them back.
std::uint8_t EncodeLabAB(float ab) { return ClampToByte(ab + 128.0f); }
float DecodeLabL(std::uint8_t L) { return static_cast<float>(L / 2.55); }
float DecodeLabAB(std::uint8_t ab) { return static_cast<float>(ab) - 128.0f; }

namespace {

// A read-only view of a whole file, unmapped when it goes out of scope.
class TFileView {
public:
  explicit TFileView(const std::string& fileName) : name_(fileName) {
    fd_ = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) throw EFileError("Cannot open the colour profile " + fileName);
    struct stat st {};
    // Only regular files are taken, as the size of a pipe or device would not describe its
    // content. An exception from a constructor runs no destructor, so the failure paths close the
    // descriptor themselves.
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd_);
      throw EFileError("Cannot read the colour profile " + fileName);
    }
    modified_ = st.st_mtime;
    stat_ = st;
    size_ = static_cast<std::size_t>(st.st_size);
    // Mapping zero bytes is an error in mmap; an empty file stays unmapped and Bytes() gives an
    // empty span.
    if (size_ > 0) {
      void* p = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd_, 0);
      if (p == MAP_FAILED) {
        ::close(fd_);
        throw EFileError("Cannot read the colour profile " + fileName);
      }
      data_ = static_cast<const std::uint8_t*>(p);
    }
  }
  ~TFileView() {
    if (data_) ::munmap(const_cast<std::uint8_t*>(data_), size_);
    if (fd_ >= 0) ::close(fd_);
  }
  TFileView(const TFileView&) = delete;
  TFileView& operator=(const TFileView&) = delete;

  std::span<const std::uint8_t> Bytes() const { return {data_, size_}; }
  std::time_t Modified() const { return modified_; }
  int Fd() const { return fd_; }
  const std::string& FileName() const { return name_; }
  const struct stat& Stat() const { return stat_; }
  // Valid only for a part that Holds accepts; the difference of pointers into other memory would
  // mean nothing.
  std::uint64_t OffsetOf(std::span<const std::uint8_t> part) const {
    return static_cast<std::uint64_t>(part.data() - data_);
  }
  bool Holds(std::span<const std::uint8_t> part) const {
    return data_ && part.data() >= data_ && part.data() + part.size() <= data_ + size_;
  }

private:
  std::string name_;
  int fd_ = -1;
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::time_t modified_ = 0;
  struct stat stat_ {};
};

// count bytes of the file from offset, with reads, not through a mapping:
// faulting in 48 MB of mapped pages one by one costs several times the read.
bool ReadAt(int fd, std::uint64_t offset, std::size_t count, std::uint8_t* out) {
  while (count > 0) {
    // pread leaves the file position alone, which matters because a duplicated descriptor shares
    // its position with the original. It may return fewer bytes than asked, hence the loop; 0
    // means the file ended too soon and counts as a failure.
    const ssize_t n = ::pread(fd, out, count, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    out += n;
    offset += static_cast<std::uint64_t>(n);
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// The file a profile is being read from, for its tables.
thread_local const TFileView* fileBeingRead = nullptr;

// Local date and time as days since 30 December 1899.
TDateTime ToDateTime(std::time_t t) {
  std::tm local{};
  localtime_r(&t, &local);
  // 25569 is the number of days from 30 December 1899 to 1 January 1970. Time 0 gives 25569.0 in a
  // zone at UTC and about 25569.04 in one an hour ahead.
  return (static_cast<double>(t) + static_cast<double>(local.tm_gmtoff)) / 86400.0 + 25569.0;
}

// Lines of a text as a string list takes them: CR, LF or CR LF end a line,
// and a final line end adds no empty line.
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    // CR LF is stepped over as one line end: "A", CR LF, CR LF, "B" gives three lines, the middle
    // one empty. Counting CR and LF apart would double the empty lines.
    start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
  return lines;
}

// int32 byte count, then that many bytes of text lines (ANSI, kept raw here).
std::vector<std::string> ReadSizedText(TBinaryReader& stream) {
  const std::int32_t n = stream.ReadI32();
  // A negative count is taken as no text, like zero; this also keeps the unsigned comparison below
  // meaningful.
  if (n <= 0) return {};
  if (static_cast<std::uint64_t>(n) > stream.Remaining()) stream.Fail("profile text longer than the file");
  const auto bytes = stream.ReadSpan(static_cast<std::size_t>(n));
  return SplitLines(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::vector<std::string> ToUtf8(const std::vector<std::string>& ansiLines) {
  std::vector<std::string> out;
  out.reserve(ansiLines.size());
  for (const auto& l : ansiLines) out.push_back(AnsiToUtf8(l));
  return out;
}

// The n-th character (1-based) of a line, 0 past its end.
char CharAt(const std::vector<std::string>& lines, std::size_t line, std::size_t n) {
  if (line >= lines.size() || n == 0 || n > lines[line].size()) return 0;
  return lines[line][n - 1];
}

// Fixes the three weights at 1, so that the formula has the six-float form the constructor stores
// in DeltaEFunc.
float DeltaE2000Singles(float L1, float a1, float b1, float L2, float a2, float b2) {
  return DeltaE2000(L1, a1, b1, L2, a2, b2, 1, 1, 1);
}

constexpr double MeasureGenerationDay = 38487.0;  // 15 May 2005

}  // namespace

// --- Tables still in the file ----------------------------------------------------

struct TCMProfile::TPendingTable {
  // Set by ReadTable once the table's place is known. From then on the profile counts as having
  // the table, though none of it may be in memory.
  bool InFile = false;
  std::uint64_t Offset = 0;
  std::once_flag Once;
  // Lets later calls skip call_once. It is set after the table pointer, so a thread that sees true
  // also sees the pointer.
  std::atomic<bool> Read{false};
};

// The file stays open, so a profile replaced by renaming another file over
// it still gives the bytes that were checked; one rewritten in place (size,
// modification time or the bytes before the tables changed) is refused
// instead of read half new.
struct TCMProfile::TPendingTables {
  int Fd = -1;
  std::string FileName;
  struct stat Checked {};
  std::vector<std::uint8_t> Head;  // the file's first bytes, up to the first table
  TPendingTable Lab, Rgb;

  // Duplicates the descriptor because the view closes its own when loading ends, while the tables
  // may be wanted much later. Head keeps at most 65536 bytes, fewer when the first table starts
  // earlier.
  TPendingTables(const TFileView& file, std::uint64_t firstTable)
      : Fd(::fcntl(file.Fd(), F_DUPFD_CLOEXEC, 0)), FileName(file.FileName()), Checked(file.Stat()) {
    if (Fd < 0) throw EFileError("Cannot read the colour profile " + FileName);
    const auto head = file.Bytes().first(std::min<std::uint64_t>(firstTable, 65536));
    Head.assign(head.begin(), head.end());
  }
  ~TPendingTables() { ::close(Fd); }
  TPendingTables(const TPendingTables&) = delete;
  TPendingTables& operator=(const TPendingTables&) = delete;

  // Checks before and after the read: size and time first, then the kept head, then the body, then
  // size and time again. The table is handed over only if all of them pass; a failure throws and
  // frees the buffer.
  std::unique_ptr<std::uint8_t[]> ReadBody(std::uint64_t offset) const {
    const std::string refused = "Cannot read the colour profile " + FileName;
    struct stat now {};
    if (::fstat(Fd, &now) != 0 || !SameFile(now, Checked)) throw EFileError(refused);
    std::vector<std::uint8_t> head(Head.size());
    if (!ReadAt(Fd, 0, head.size(), head.data()) || head != Head) throw EFileError(refused);
    // The overwrite form leaves the memory unset. Zeroing it would touch the pages before huge
    // pages are asked for, and the read fills it all anyway.
    auto table = std::make_unique_for_overwrite<std::uint8_t[]>(TableBytes);
    // Pictures read it at random: huge pages, asked for before the first touch.
    PreferHugePages(table.get(), TableBytes);
    if (!ReadAt(Fd, offset, TableBytes, table.get())) throw EFileError(refused);
    // A rewrite while it was being read.
    if (::fstat(Fd, &now) != 0 || !SameFile(now, Checked)) throw EFileError(refused);
    return table;
  }
};

// Asks InFile first, since the pointer stays null until the first use. For a table in the file
// this also avoids looking at a pointer another thread may just be setting.
bool TCMProfile::HasLabToRGBTable() const { return (pending_ && pending_->Lab.InFile) || LabToRGBTable; }
bool TCMProfile::HasRGBToLabTable() const { return (pending_ && pending_->Rgb.InFile) || RGBToLabTable; }
const std::uint8_t* TCMProfile::LabToRGBTableData() const { return TableData(LabToRGBTable, true); }
const std::uint8_t* TCMProfile::RGBToLabTableData() const { return TableData(RGBToLabTable, false); }

// Gives the table's bytes, reading them from the file on the first call. Several threads may
// arrive together: call_once lets one read while the others wait. The result is null when the
// profile has no such table, and a failed read comes out as an exception.
const std::uint8_t* TCMProfile::TableData(std::unique_ptr<std::uint8_t[]>& table, bool labToRGB) const {
  if (pending_) {
    TPendingTable& t = labToRGB ? pending_->Lab : pending_->Rgb;
    if (t.InFile && !t.Read.load(std::memory_order_acquire)) {
      // A failed read leaves the flag unset: the next use tries again.
      std::call_once(t.Once, [&] {
        table = pending_->ReadBody(t.Offset);
        t.Read.store(true, std::memory_order_release);
      });
    }
  }
  return table.get();
}

// --- Object -------------------------------------------------------------------

TCMProfile::TCMProfile()
    : LabToRGBConverter(&TCMProfile::NoConverter),
      RGBToLabConverter(&TCMProfile::NoConverter),
      DeltaEFunc(&DeltaE2000Singles) {
  // The header is a length byte, 19, followed by the signature; Parse looks for the same twenty
  // bytes.
  Header[0] = 19;
  std::memcpy(Header.data() + 1, Signature, 19);
  Date = ToDateTime(std::time(nullptr));
}

// Defaulted here because TPendingTables is defined in this file: destroying what pending_ owns
// needs the full type.
TCMProfile::~TCMProfile() = default;
TCMProfile::TCMProfile(TCMProfile&&) noexcept = default;
TCMProfile& TCMProfile::operator=(TCMProfile&&) noexcept = default;

std::shared_ptr<TCMProfile> TCMProfile::CreateFromFile(const std::string& fileName, TProgressEvent onProgress,
                                                       bool makeViewingConditionCurrent) {
  // A missing file gives a null pointer, which callers must expect; a file that exists but cannot
  // be read or is no regular file throws instead.
  if (!FileExists(fileName)) return nullptr;
  auto profile = std::make_shared<TCMProfile>();
  profile->OnProgress = std::move(onProgress);
  profile->LoadFromFile(fileName, makeViewingConditionCurrent);
  return profile;
}

std::shared_ptr<TCMProfile> OpenCMProfile(const std::string& fileName) {
  return TCMProfile::CreateFromFile(fileName);
}

void TCMProfile::Progress(std::int32_t percent) {
  if (OnProgress) OnProgress(*this, percent);
}

void TCMProfile::LoadFromFile(const std::string& fileName, bool makeViewingConditionCurrent) {
  TBusyCursor busy;
  const TFileView file(fileName);
  // Tells ReadTable that the bytes come from a mapped file. The earlier value is restored on every
  // way out, so loads may nest, and since this object is destroyed before the view, the pointer
  // does not outlive it.
  struct TReading {
    const TFileView* previous = fileBeingRead;
    explicit TReading(const TFileView& f) { fileBeingRead = &f; }
    ~TReading() { fileBeingRead = previous; }
  } reading(file);
  LoadFromBytes(file.Bytes(), fileName, ToDateTime(file.Modified()), makeViewingConditionCurrent);
}

void TCMProfile::LoadFromBytes(std::span<const std::uint8_t> bytes, const std::string& fileName, TDateTime modified,
                               bool makeViewingConditionCurrent) {
  // Everything is read into a fresh profile and moved in only when the whole
  // file was accepted; progress ends at 0 on every way out.
  struct TEndProgress {
    TCMProfile& p;
    ~TEndProgress() { p.Progress(0); }
  } endProgress{*this};
  TCMProfile read;
  // A copy, not a move: if Parse throws, this profile still has its handler, and endProgress can
  // report 0 through it.
  read.OnProgress = OnProgress;
  TBinaryReader stream(bytes);
  read.Parse(stream, fileName, modified);
  read.OnProgress = std::move(OnProgress);
  *this = std::move(read);
  // Comes after the move, so a refused file does not change the current illuminant and observer.
  if (Mode == 0 && makeViewingConditionCurrent) SelectIlluminantObserver(Illuminant, Observer);
}

void TCMProfile::ReadTable(TBinaryReader& stream, std::unique_ptr<std::uint8_t[]>& table, bool labToRGB) {
  if (stream.Remaining() < TableBytes) stream.Fail("profile table longer than the file");
  // The span points into the source and copies nothing, so with a mapped file the body's pages are
  // not touched here.
  const auto src = stream.ReadSpan(TableBytes);
  if (fileBeingRead && fileBeingRead->Holds(src)) {
    // Its size was checked with the rest of the file; the body waits for its first use.
    if (!pending_) pending_ = std::make_unique<TPendingTables>(*fileBeingRead, fileBeingRead->OffsetOf(src));
    TPendingTable& t = labToRGB ? pending_->Lab : pending_->Rgb;
    t.InFile = true;
    t.Offset = fileBeingRead->OffsetOf(src);
    // No bytes are held yet; TableData fills the pointer from the offset noted above.
    table.reset();
    return;
  }
  table = std::make_unique_for_overwrite<std::uint8_t[]>(TableBytes);
  // Pictures read it at random: huge pages, asked for before the first touch.
  PreferHugePages(table.get(), TableBytes);
  constexpr std::size_t chunk = 1000000;
  // Reached for bytes that are not in a mapped file, which may not outlive the call, so the table
  // is copied now. Going by chunks gives progress between copies; the last one takes what is left.
  for (std::size_t entry = 0; entry < TableEntries; entry += chunk) {
    Progress(static_cast<std::int32_t>(static_cast<std::uint64_t>(entry) * 100 / TableEntries));
    const std::size_t n = std::min(chunk, TableEntries - entry);
    std::memcpy(table.get() + 3 * entry, src.data() + 3 * entry, 3 * n);
  }
}

void TCMProfile::Parse(TBinaryReader& stream, const std::string& fileName, TDateTime modified) {
  // Header: length byte 19, the signature, int32 version, double date.
  bool hasHeader = stream.Size() >= 32 && stream.Data()[0] == 19 &&
                   std::memcmp(stream.Data().data() + 1, Signature, 19) == 0;
  // The test asks for 32 bytes, which are the 20 of the header, 4 of version and 8 of date, so
  // these reads cannot run short. Without a header nothing has been consumed: the file is version
  // 0 and its content starts at the first byte.
  if (hasHeader) {
    stream.ReadBytes(Header.data(), Header.size());
    Version = stream.ReadI32();
    Date = stream.ReadDouble();
  } else {
    Version = 0;
    Date = modified;
  }

  if (Version < 2) {
    // The name is the file name without folder and its last four characters.
    const std::string base = ExtractFileName(fileName);
    // "paper.cmp" gives "paper"; a name of four characters or fewer gives an empty one.
    Name = base.size() > 4 ? base.substr(0, base.size() - 4) : std::string();
    MeasurementText.clear();
    ParameterText.clear();
  } else {
    if (Version >= 3) {
      // The creator text is enciphered and read by nothing: its bytes are skipped.
      const std::int32_t n = stream.ReadI32();
      if (n < 0 || static_cast<std::uint64_t>(n) > stream.Remaining()) stream.Fail("profile creator text past the end");
      stream.Skip(static_cast<std::uint64_t>(n));
    }
    const auto name = stream.ReadSpan(256);
    // The field is always 256 bytes: a length byte, then room for 255 characters. A length byte
    // cannot exceed 255, so the text stays inside the field whatever it says.
    Name = AnsiToUtf8(std::string_view(reinterpret_cast<const char*>(name.data()) + 1, name[0]));
    // Kept as ANSI until the rules below have counted characters: in UTF-8 an accented letter
    // takes more than one byte and would move the later positions.
    const std::vector<std::string> measurement = ReadSizedText(stream);
    MeasurementText = ToUtf8(measurement);
    if (Version >= 4) {
      const std::int32_t mode = stream.ReadI32();
      Mode = mode >= 0 && mode <= 2 ? static_cast<std::uint8_t>(mode) : 0;
      MeasureFlag = stream.ReadU8() != 0;
      MeasureNumber = stream.ReadI32();
      MeasureGeneration = stream.ReadU8();
    } else if (!measurement.empty()) {
      // Old profiles keep these in the measurement text; lines too short for
      // the rule give the defaults instead of refusing the profile.
      Mode = CharAt(measurement, 0, 24) == 'I' ? 0 : 1;
      MeasureFlag = CharAt(measurement, 1, 51) == 'A';
      MeasureNumber = 0;
      // The number is the last two characters of the third line, if both are digits: a line ending
      // in "07" gives 7, one ending in "x7" leaves 0.
      if (measurement.size() >= 3 && measurement[2].size() >= 2) {
        const std::string& l3 = measurement[2];
        const char d1 = l3[l3.size() - 2], d2 = l3[l3.size() - 1];
        if (d1 >= '0' && d1 <= '9' && d2 >= '0' && d2 <= '9') MeasureNumber = (d1 - '0') * 10 + (d2 - '0');
      }
      // The limit is midnight at the start of that day, so a profile dated at noon on 15 May 2005
      // is already of generation 2.
      MeasureGeneration = Date > MeasureGenerationDay ? 2 : 1;
    }
    ParameterText = ToUtf8(ReadSizedText(stream));
  }

  for (auto& c : RefColours) c.reset();
  if (Version < 7) {
    Illuminant = IlluminantD65;
    Observer = 2;
  } else {
    Illuminant = stream.ReadU8();
    Observer = stream.ReadI32();
    // One version number is read for all the reference colours. A byte then precedes each slot,
    // and zero leaves that slot empty without further data.
    const std::int32_t entryVersion = stream.ReadI32();
    for (auto& c : RefColours) {
      if (stream.ReadU8() != 0) {
        c = std::make_unique<TColorLib>();
        c->ReadFromStream(stream, entryVersion);
      }
    }
  }
  CtrlPoints1.reset();
  CtrlPoints2.reset();
  if (Version < 5) {
    RGBToLabIsTable = false;
  } else {
    // The flag is read well before the table or grid it describes, which comes last in the file,
    // after the whole Lab to RGB part. Before version 5 there is no flag and a grid follows.
    RGBToLabIsTable = stream.ReadU8() != 0;
    for (auto* set : {&CtrlPoints1, &CtrlPoints2}) {
      if (stream.ReadU8() != 0) {
        *set = std::make_unique<TInterpTriplNonLinearCtrlPts>();
        (*set)->LoadFromStream(stream);
      }
    }
  }

  LabToRGBIsTable = stream.ReadU8() != 0;
  if (LabToRGBIsTable) {
    ReadTable(stream, LabToRGBTable, true);
    // Choosing the table converter does not load the table; that happens at its first conversion.
    LabToRGBConverter = &TCMProfile::LabToRGBTableConverter;
  } else {
    LabToRGBGrid = std::make_unique<TInterpLinearTriplet>();
    LabToRGBGrid->LoadFromStream(stream, Version);
    LabToRGBConverter = &TCMProfile::LabToRGBGridConverter;
  }
  if (RGBToLabIsTable) {
    ReadTable(stream, RGBToLabTable, false);
    RGBToLabConverter = &TCMProfile::RGBToLabTableConverter;
  } else {
    RGBToLabGrid = std::make_unique<TInterpLinearTriplet>();
    RGBToLabGrid->LoadFromStream(stream, Version);
    RGBToLabConverter = &TCMProfile::RGBToLabGridConverter;
  }
}

void TCMProfile::SelectConverters() {
  // Mode 2 prefers the grid from Lab to RGB and the table from RGB to Lab; the other modes prefer
  // the reverse. With both forms present, mode 0 thus uses the Lab to RGB table and the RGB to Lab
  // grid. If one form is missing the other is used, and NoConverter if both are. The tests do not
  // read a table from the file.
  const bool labGrid = Mode == 2 ? LabToRGBGrid != nullptr : !HasLabToRGBTable() && LabToRGBGrid;
  if (labGrid)
    LabToRGBConverter = &TCMProfile::LabToRGBGridConverter;
  else if (HasLabToRGBTable())
    LabToRGBConverter = &TCMProfile::LabToRGBTableConverter;
  else
    LabToRGBConverter = &TCMProfile::NoConverter;

  const bool rgbTable = Mode == 2 ? HasRGBToLabTable() : !RGBToLabGrid && HasRGBToLabTable();
  if (rgbTable)
    RGBToLabConverter = &TCMProfile::RGBToLabTableConverter;
  else if (RGBToLabGrid)
    RGBToLabConverter = &TCMProfile::RGBToLabGridConverter;
  else
    RGBToLabConverter = &TCMProfile::NoConverter;
}

// --- Converters -----------------------------------------------------------------

void TCMProfile::LabToRGBTableConverter(std::uint8_t L, std::uint8_t a, std::uint8_t b, std::uint8_t& R,
                                        std::uint8_t& G, std::uint8_t& B) const {
  // An entry is three bytes, in the order R, G, B. The first call may read the whole table from
  // the file and can therefore throw. The table must exist, or the offset would be added to a null
  // pointer.
  const std::uint8_t* e = LabToRGBTableData() + 3 * static_cast<std::size_t>(LabIndex(L, a, b));
  R = e[0];
  G = e[1];
  B = e[2];
}

void TCMProfile::LabToRGBGridConverter(std::uint8_t L, std::uint8_t a, std::uint8_t b, std::uint8_t& R,
                                       std::uint8_t& G, std::uint8_t& B) const {
  // Without a grid the outputs keep what the caller put in them, which is why the conversions
  // below start their own bytes at 0.
  if (!LabToRGBGrid) return;
  TSingleTriplet o;
  LabToRGBGrid->Interpolate(L, a, b, o);
  R = ClampToByte(o.X);
  G = ClampToByte(o.Y);
  B = ClampToByte(o.Z);
}

void TCMProfile::RGBToLabTableConverter(std::uint8_t R, std::uint8_t G, std::uint8_t B, std::uint8_t& L,
                                        std::uint8_t& a, std::uint8_t& b) const {
  const std::uint8_t* e = RGBToLabTableData() + 3 * static_cast<std::size_t>(LabIndex(R, G, B));
  L = e[0];
  a = e[1];
  b = e[2];
}

void TCMProfile::RGBToLabGridConverter(std::uint8_t R, std::uint8_t G, std::uint8_t B, std::uint8_t& L,
                                       std::uint8_t& a, std::uint8_t& b) const {
  if (!RGBToLabGrid) return;
  TSingleTriplet o;
  RGBToLabGrid->Interpolate(R, G, B, o);
  L = ClampToByte(o.X);
  a = ClampToByte(o.Y);
  b = ClampToByte(o.Z);
}

// --- Conversions ------------------------------------------------------------------

void TCMProfile::LabFloatToRGB(float L, float a, float b, std::uint8_t& R, std::uint8_t& G, std::uint8_t& B) const {
  // Going through bytes limits the precision: one step is about 0.39 in L and 1 in a and b, so
  // close colours can give the same RGB.
  LabToRGB(EncodeLabL(L), EncodeLabAB(a), EncodeLabAB(b), R, G, B);
}

void TCMProfile::RGBToLabFloat(std::uint8_t R, std::uint8_t G, std::uint8_t B, float& L, float& a, float& b) const {
  std::uint8_t l = 0, aa = 0, bb = 0;
  RGBToLab(R, G, B, l, aa, bb);
  L = DecodeLabL(l);
  a = DecodeLabAB(aa);
  b = DecodeLabAB(bb);
}

std::uint32_t TCMProfile::LabToRGBPixel(std::uint32_t pixel) const {
  std::uint8_t r = 0, g = 0, b = 0;
  LabToRGB(static_cast<std::uint8_t>(pixel), static_cast<std::uint8_t>(pixel >> 8), static_cast<std::uint8_t>(pixel >> 16),
           r, g, b);
  // The two pixel layouts run in opposite directions: L lies in the lowest byte of a Lab pixel,
  // but R in the third byte of an RGB one. r 0x12, g 0x34 and b 0x56 under a top byte of 0xFF give
  // 0xFF123456. The top byte passes through unchanged.
  return (pixel & 0xFF000000u) | (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b;
}

std::uint32_t TCMProfile::RGBToLabPixel(std::uint32_t pixel) const {
  std::uint8_t l = 0, a = 0, b = 0;
  RGBToLab(static_cast<std::uint8_t>(pixel >> 16), static_cast<std::uint8_t>(pixel >> 8), static_cast<std::uint8_t>(pixel),
           l, a, b);
  return (pixel & 0xFF000000u) | (std::uint32_t{b} << 16) | (std::uint32_t{a} << 8) | l;
}

void TCMProfile::RoundTripLab(float L, float a, float b, float& L2, float& a2, float& b2) const {
  std::uint8_t r = 0, g = 0, bl = 0;
  LabFloatToRGB(L, a, b, r, g, bl);
  RGBToLabFloat(r, g, bl, L2, a2, b2);
}

bool TCMProfile::IsLabBytesInGamut(std::uint8_t L, std::uint8_t a, std::uint8_t b) const {
  std::uint8_t r = 0, g = 0, bl = 0;
  LabToRGB(L, a, b, r, g, bl);
  // Channels of 1 to 254 show that nothing was clamped. 0 and 255 may be exact or cut off, so they
  // need the round trip below.
  auto inside = [](std::uint8_t v) { return v >= 1 && v <= 254; };
  if (inside(r) && inside(g) && inside(bl)) return true;
  std::uint8_t L2 = 0, a2 = 0, b2 = 0;
  RGBToLab(r, g, bl, L2, a2, b2);
  // A byte may differ by 1 for rounding: an L of 200 that comes back as 199 still counts as
  // inside, one that comes back as 198 does not.
  return std::abs(L - L2) <= 1 && std::abs(a - a2) <= 1 && std::abs(b - b2) <= 1;
}

bool TCMProfile::IsLabInGamut(float L, float a, float b) const {
  return IsLabBytesInGamut(EncodeLabL(L), EncodeLabAB(a), EncodeLabAB(b));
}

// Measures how far the colour moves when taken to RGB and back. The original is not rounded to
// bytes first, so even a reproducible colour can give a small distance above 0.
float TCMProfile::GamutDeltaE2000(float L, float a, float b) const {
  float L2, a2, b2;
  RoundTripLab(L, a, b, L2, a2, b2);
  return DeltaE2000(L, a, b, L2, a2, b2, 1, 1, 1);
}

float TCMProfile::GamutDeltaE94(float L, float a, float b) const {
  float L2, a2, b2;
  RoundTripLab(L, a, b, L2, a2, b2);
  return DeltaE94(L, a, b, L2, a2, b2);
}

float TCMProfile::DeltaE2000(double L1, double a1, double b1, double L2, double a2, double b2, double Kl, double Kc,
                             double Kh) {
  // The leading :: picks the free function; without it the method would call itself without end.
  return ::DeltaE2000(L1, a1, b1, L2, a2, b2, Kl, Kc, Kh);
}

float TCMProfile::DeltaE94(float L1, float a1, float b1, float L2, float a2, float b2) {
  return ::DeltaE94(L1, a1, b1, L2, a2, b2);
}

void TCMProfile::FindNearestColors(const TColorLibList& colors, bool useThreshold, float L, float a, float b,
                                   float threshold, std::int32_t& count, TTabInteger& indices, bool inGamutOnly) const {
  std::vector<TItemTriDeltaE> items;
  items.reserve(colors.size());
  for (std::size_t i = 0; i < colors.size(); ++i) {
    const TColorLib& c = *colors[i];
    items.push_back({DeltaE2000(L, a, b, static_cast<double>(c.L), static_cast<double>(c.A), static_cast<double>(c.B), 1,
                                1, 1),
                     static_cast<std::int32_t>(i)});
  }
  // Stable, so colours at equal distance keep their order in the list and the result is
  // repeatable.
  std::stable_sort(items.begin(), items.end(),
                   [](const TItemTriDeltaE& x, const TItemTriDeltaE& y) { return x.DeltaE < y.DeltaE; });
  // count goes in as the most indices wanted and comes out as the number found; zero or less gives
  // an empty result.
  const std::size_t wanted = count > 0 ? static_cast<std::size_t>(count) : 0;
  indices.clear();
  for (const TItemTriDeltaE& item : items) {
    if (indices.size() >= wanted) break;
    if (useThreshold) {
      // The limit itself is excluded. With distances 0.5, 1.2 and 3.0, a threshold of 2 and a
      // count of 5, the first two indices are returned and count becomes 2.
      if (!(item.DeltaE < threshold)) continue;
      if (inGamutOnly) {
        const TColorLib& c = *colors[static_cast<std::size_t>(item.Index)];
        if (!IsLabInGamut(static_cast<float>(c.L), static_cast<float>(c.A), static_cast<float>(c.B))) continue;
      }
    }
    indices.push_back(item.Index);
  }
  count = static_cast<std::int32_t>(indices.size());
}

void TCMProfile::LabCorrection(TSingleTriplet& offset, float Lorig, float aorig, float borig, float Lfound,
                               float afound, float bfound, float CoefL, float Coefa, float Coefb) {
  // The offset points from the wanted colour to the found one, and ApplyLabCorrection subtracts
  // it. Wanting L 50, finding 52 and using a coefficient of 1 gives 2; a coefficient of 0 leaves
  // that channel uncorrected.
  offset.X = (Lfound - Lorig) * CoefL;
  offset.Y = (afound - aorig) * Coefa;
  offset.Z = (bfound - borig) * Coefb;
}

std::uint32_t TCMProfile::ApplyLabCorrection(std::uint32_t pixel, const TSingleTriplet& offset) {
  auto shift = [](std::uint32_t byte, float delta) -> std::uint32_t {
    // An infinite or NaN offset leaves the byte as it was, since it could not be turned into a
    // meaningful one.
    if (!std::isfinite(delta)) return byte;
    return ClampToByte(static_cast<float>(byte) - std::nearbyint(delta));
  };
  // L is scaled to its byte range, while a and b already move one byte per unit. An L offset of 2
  // becomes 5.1, is rounded to 5 and takes byte 128 to 123.
  const std::uint32_t L = shift(pixel & 0xFF, offset.X * 2.55f);
  const std::uint32_t a = shift((pixel >> 8) & 0xFF, offset.Y);
  const std::uint32_t b = shift((pixel >> 16) & 0xFF, offset.Z);
  return (pixel & 0xFF000000u) | (b << 16) | (a << 8) | L;
}
