/*
 * Keeps a settings file in memory as a list of sections, each a list of lines, and edits it
 * without disturbing what was not changed. Parsing stores the raw text of every line beside its
 * key and value; a changed key loses its raw text, and saving builds only such lines anew. The
 * first section is a nameless one for lines before any header, and lookups skip it. Edits stay in
 * memory until UpdateFile writes them. The object has no lock of its own, so threads that share
 * one must take turns.
 */
#include "platform/IniFile.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <charconv>
#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "platform/Files.h"
#include "platform/UserInterface.h"

namespace {

// Line feeds are not stripped, as the parser has already split the text at them.
std::string Trim(std::string_view s) {
  std::size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
  return std::string(s.substr(a, b - a));
}

// A changed key as written: a value that would not read back as it stands
// (blanks around it, or quotes of its own around it) is put in quotes.
std::string IniKeyLine(const std::string& key, const std::string& value) {
  // Reading trims the value, so blanks at its ends survive only inside quotes.
  const bool blanks = !value.empty() && (value.front() == ' ' || value.front() == '\t' || value.back() == ' ' ||
                                         value.back() == '\t' || value.back() == '\r');
  // Reading strips one pair of quotes, so a value that has its own gets a second pair: "a" is
  // written as ""a"" and comes back as "a".
  const bool quoted = value.size() >= 2 && ((value.front() == '"' && value.back() == '"') ||
                                            (value.front() == '\'' && value.back() == '\''));
  return key + "=" + (blanks || quoted ? "\"" + value + "\"" : value);
}

}  // namespace

// Compares byte by byte. The casts matter because tolower is undefined for negative char values,
// which UTF-8 bytes can be.
bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

std::string FormatFloatC(double value) {
  char buf[64];
  // Gives the shortest text that reads back as the same double (0.1 stays "0.1"), with a point in
  // any locale. 64 bytes hold every double in this form, so the result needs no check.
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

TIniFile::TIniFile(std::string fileName) : fileName_(std::move(fileName)) { Reload(); }

bool TIniFile::Reload() {
  sections_.clear();
  unreadable_ = false;
  auto text = ReadFileText(fileName_);
  if (!text) {
    // Taken at once, before another call can change errno.
    const int err = errno;
    // A missing file or folder is a normal first start and may be written later; any other error
    // blocks UpdateFile.
    unreadable_ = !fileName_.empty() && err != ENOENT && err != ENOTDIR;
    readError_ = err;
    return false;
  }
  LoadFromString(*text);
  return true;
}

void TIniFile::LoadFromString(std::string_view text) {
  sections_.clear();
  sections_.push_back(TSection{});
  std::size_t pos = 0;
  // A UTF-8 byte-order mark is not part of the first line, nor is a second
  // one that an editor put in front of it (a write would drop it anyway).
  while (text.substr(pos, 3) == "\xEF\xBB\xBF") pos += 3;
  // The test is <= so that the empty piece after a final newline is visited too; it is dropped at
  // the end.
  while (pos <= text.size()) {
    std::size_t nl = text.find('\n', pos);
    std::string_view raw = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    std::string line = Trim(raw);
    // The name ends at the first "]", but the whole line is kept as the header: "[Main] x" is
    // section Main and is saved as it was read. A "[" line without "]" is treated as an ordinary
    // line.
    if (!line.empty() && line.front() == '[' && line.find(']') != std::string::npos) {
      TSection s;
      s.name = Trim(std::string_view(line).substr(1, line.find(']') - 1));
      s.header = std::string(raw);
      sections_.push_back(std::move(s));
    } else {
      TLine l;
      l.text = std::string(raw);
      std::size_t eq = line.find('=');
      // Splits at the first "=", so "a=b=c" is key a with value "b=c". A line starting with "="
      // has no key and stays raw text.
      if (!line.empty() && line[0] != ';' && line[0] != '#' && eq != std::string::npos && eq > 0) {
        l.isKey = true;
        l.key = Trim(std::string_view(line).substr(0, eq));
        l.value = Trim(std::string_view(line).substr(eq + 1));
        // Windows strips one pair of surrounding quotes from a value.
        if (l.value.size() >= 2 && ((l.value.front() == '"' && l.value.back() == '"') || (l.value.front() == '\'' && l.value.back() == '\'')))
          l.value = l.value.substr(1, l.value.size() - 2);
      }
      sections_.back().lines.push_back(std::move(l));
    }
    if (nl == std::string_view::npos) break;
    pos = nl + 1;
  }
  // Drop the trailing empty line that a final newline leaves.
  auto& last = sections_.back().lines;
  // Only one goes: "a=1\n\n" yields the key and two empty lines, and one of them stays as a real
  // blank line.
  if (!last.empty() && !last.back().isKey && last.back().text.empty()) last.pop_back();
}

std::string TIniFile::SaveToString() const {
  std::string out;
  for (const auto& s : sections_) {
    // The leading section has neither name nor header and prints only its lines. Sections made by
    // WriteString have a name alone.
    if (!s.name.empty() || !s.header.empty()) out += (s.header.empty() ? "[" + s.name + "]" : s.header) + "\r\n";
    // A key line with empty text is one that was added or changed. Every line ends in CR LF,
    // whatever ending the file had.
    for (const auto& l : s.lines) out += (l.isKey && l.text.empty() ? IniKeyLine(l.key, l.value) : l.text) + "\r\n";
  }
  return out;
}

bool TIniFile::UpdateFile() const {
  if (fileName_.empty()) return false;
  if (unreadable_) {
    static std::mutex mutex;
    // Static, so several objects for the same file give one message between them.
    static std::set<std::string> told;
    bool first;
    {
      // The lock ends with this block, before the message is shown, so an open dialog does not
      // hold up other threads.
      std::lock_guard lock(mutex);
      first = told.insert(fileName_).second;
    }
    if (first)
      UI().ShowMessage("The settings file " + fileName_ + " could not be read (" + std::strerror(readError_) +
                           "). It is kept as it is: changes of this session are not saved to it.",
                       TMsgKind::Warning);
    return false;
  }
  std::string dir = ExtractFileDir(fileName_);
  if (!dir.empty() && !DirectoryExists(dir)) ForceDirectories(dir);
  return WriteFileAtomic(fileName_, SaveToString());
}

TIniFile::TSection* TIniFile::FindSection(std::string_view name) {
  // Starts at 1 to pass over the nameless section, and the first of several equal names wins. The
  // pointer is good only until sections are added or erased.
  for (std::size_t i = 1; i < sections_.size(); ++i)
    if (SameText(sections_[i].name, name)) return &sections_[i];
  return nullptr;
}

const TIniFile::TSection* TIniFile::FindSection(std::string_view name) const {
  // The cast does no harm, because the other overload changes nothing.
  return const_cast<TIniFile*>(this)->FindSection(name);
}

bool TIniFile::SectionExists(std::string_view section) const { return FindSection(section) != nullptr; }

// With duplicate keys the first one counts. Keys above the first header are never found, since
// FindSection skips their section.
std::optional<std::string> TIniFile::Find(std::string_view section, std::string_view key) const {
  const TSection* s = FindSection(section);
  if (!s) return std::nullopt;
  for (const auto& l : s->lines)
    if (l.isKey && SameText(l.key, key)) return l.value;
  return std::nullopt;
}

bool TIniFile::ValueExists(std::string_view section, std::string_view key) const { return Find(section, key).has_value(); }

// A key that is present but empty gives "", not the default; the numeric readers give the default
// there.
std::string TIniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
  auto v = Find(section, key);
  return v ? *v : std::string(def);
}

// The sign is taken off first, so it may stand before a hex prefix: "-0x10" and "-$10" are both
// -16.
long long TIniFile::ReadInteger(std::string_view section, std::string_view key, long long def) const {
  auto v = Find(section, key);
  if (!v || v->empty()) return def;
  std::string s = *v;
  int base = 10;
  std::size_t start = 0;
  bool neg = false;
  if (s[0] == '-' || s[0] == '+') {
    neg = s[0] == '-';
    start = 1;
  }
  // Needs at least one character after the prefix. A bare "0x" is read as decimal, stops at the x
  // and gives the default.
  if (s.size() > start + 2 && s[start] == '0' && (s[start + 1] == 'x' || s[start + 1] == 'X')) {
    base = 16;
    start += 2;
  } else if (s.size() > start + 1 && s[start] == '$') {
    base = 16;
    start += 1;
  }
  long long out = 0;
  auto r = std::from_chars(s.data() + start, s.data() + s.size(), out, base);
  // The whole value must be used up, so "12px" gives the default, as does a number too large for
  // long long.
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return def;
  return neg ? -out : out;
}

double TIniFile::ReadFloat(std::string_view section, std::string_view key, double def) const {
  auto v = Find(section, key);
  if (!v || v->empty()) return def;
  double out = 0;
  const char* b = v->data();
  // from_chars does not accept a leading plus sign.
  if (*b == '+') ++b;
  auto r = std::from_chars(b, v->data() + v->size(), out);
  if (r.ec != std::errc() || r.ptr != v->data() + v->size()) return def;
  return out;
}

// A value of "True" is not a number here and gives the default; ReadTrueFalse is the reader for
// that form.
bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

// The default serves only for a missing key; an empty value, "true" or "1" is false even when the
// default is true.
bool TIniFile::ReadTrueFalse(std::string_view section, std::string_view key, bool def) const {
  auto v = Find(section, key);
  if (!v) return def;
  return *v == "True";
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  // An object that never loaded anything has no sections. Index 0 must be the nameless one, or the
  // section added below would be skipped by lookups.
  if (sections_.empty()) sections_.push_back(TSection{});
  TSection* s = FindSection(section);
  if (!s) {
    // A blank line before a new section, as the Windows writer leaves it.
    auto& prev = sections_.back().lines;
    // No blank line is added before the first named section, nor where the previous one already
    // ends in one. The reference prev must not be used after the push_back below, which may move
    // the sections.
    if (sections_.size() > 1 && (prev.empty() || prev.back().isKey || !prev.back().text.empty())) prev.push_back(TLine{});
    TSection ns;
    ns.name = std::string(section);
    sections_.push_back(std::move(ns));
    s = &sections_.back();
  }
  for (auto& l : s->lines)
    if (l.isKey && SameText(l.key, key)) {
      // Writing the same value again keeps the line's own spacing and quotes.
      if (l.value != value) {
        l.value = std::string(value);
        l.text.clear();  // written anew; an unchanged line keeps its text as read
      }
      return;
    }
  TLine l;
  l.isKey = true;
  l.key = std::string(key);
  l.value = std::string(value);
  // New keys go after the last key, before trailing comments and blanks.
  auto it = s->lines.end();
  while (it != s->lines.begin() && !(it - 1)->isKey) --it;
  // Without any key the search runs to the start, and the new key then goes to the end, below the
  // comments. With "a=1", "; note" and a blank line, it goes right after "a=1".
  if (it == s->lines.begin()) it = s->lines.end();
  s->lines.insert(it, std::move(l));
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, long long value) {
  WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteFloat(std::string_view section, std::string_view key, double value) {
  WriteString(section, key, FormatFloatC(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

void TIniFile::WriteTrueFalse(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "True" : "False");
}

// Removes every duplicate, as one left behind would become the value that Find returns.
void TIniFile::DeleteKey(std::string_view section, std::string_view key) {
  TSection* s = FindSection(section);
  if (!s) return;
  std::erase_if(s->lines, [&](const TLine& l) { return l.isKey && SameText(l.key, key); });
}

// Removes the first match only, with its comments. The nameless section cannot be erased.
void TIniFile::EraseSection(std::string_view section) {
  for (std::size_t i = 1; i < sections_.size(); ++i)
    if (SameText(sections_[i].name, section)) {
      sections_.erase(sections_.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
}

std::vector<std::string> TIniFile::ReadSections() const {
  std::vector<std::string> out;
  for (std::size_t i = 1; i < sections_.size(); ++i) out.push_back(sections_[i].name);
  return out;
}

std::vector<std::string> TIniFile::ReadSection(std::string_view section) const {
  std::vector<std::string> out;
  if (const TSection* s = FindSection(section))
    for (const auto& l : s->lines)
      if (l.isKey) out.push_back(l.key);
  return out;
}

std::vector<std::pair<std::string, std::string>> TIniFile::ReadSectionValues(std::string_view section) const {
  std::vector<std::pair<std::string, std::string>> out;
  if (const TSection* s = FindSection(section))
    for (const auto& l : s->lines)
      if (l.isKey) out.emplace_back(l.key, l.value);
  return out;
}
