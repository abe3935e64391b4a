// Drafting text capture, total and application, and the sequence text files.
#include "assistants/RentrageClavier.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "assistants/SequenceParsers.h"
#include "document/DM.h"
#include "document/SequenceText.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/TextCodec.h"

namespace {

// A typed sequence is a few lines; anything this long is not one.
constexpr std::uint64_t MaxSequenceFileBytes = 4u << 20;

}  // namespace

std::optional<std::string> CaptureDraftingText(const TDM& dm) {
  if (dm.Doc().ShaftCount > MaxKeyboardShafts) return std::nullopt;
  return dm.BuildDraftingText();
}

// Doubling stops at MaxSequenceCount. The text goes through the same letter conversion as in
// ApplyDraftingText, so number lists are counted in the form in which they are applied.
std::int64_t DraftingTextTotal(const TFabricDocument& doc, std::string_view text, bool symmetry) {
  const std::string letters = NumberListToLetterText(std::string(text), doc.ColourLetters);
  const std::int64_t total = SequenceTextTotal(letters);
  return symmetry ? std::min(2 * total, MaxSequenceCount) : total;
}

// With symmetry the last end is doubled: "ABC" becomes A B C C B A, six ends.
TDraftingApplication ApplyDraftingText(TDM& dm, std::string_view text, bool symmetry) {
  auto& d = dm.Doc();
  TDraftingApplication result;
  result.Text = NumberListToLetterText(std::string(text), d.ColourLetters);
  const TSequenceRuns runs = ReadSequenceVariant(result.Text, SequenceVariants::DraftingApplied);
  const std::size_t n = runs.Values.size();
  // The size test uses the mirrored length, which keeps the index n + i below inside the drafting.
  const std::size_t ends = symmetry ? 2 * n : n;
  result.TooLong = runs.Cut() || ends > std::size_t(MaxSequenceEntries);
  // A repeat of no end, or one cut at the drafting's size, would not be the
  // drafting the user typed: the old one stays.
  if (n == 0 || result.TooLong) return result;
  // Taken after the last refusal and before the first write, so undo returns to the old drafting.
  dm.TakeUndoSnapshot();
  for (std::size_t i = 0; i < n; ++i) d.Drafting[i] = runs.Values[i];
  if (symmetry)
    for (std::size_t i = 0; i < n; ++i) d.Drafting[n + i] = d.Drafting[n - 1 - i];
  // The repeat must be set before RepeatDrafting, which works from it.
  d.DraftingRepeat = std::int32_t(ends);
  dm.RepeatDrafting();
  result.Applied = true;
  return result;
}

// Line breaks come back as single "\n", whether the file had "\r\n", a lone "\r" or "\n".
std::string LoadSequenceFile(const std::string& path) {
  auto bytes = ReadFileBytes(path, MaxSequenceFileBytes);
  if (!bytes) {
    // Saved at once, because building the message could change errno.
    const int err = errno;
    if (err == EFBIG) throw EFileError("\"" + path + "\" is not a text file.");
    throw EFileError("Cannot open file \"" + path + "\". " + std::strerror(err));
  }
  // Tested on the raw bytes, before the code page conversion.
  if (std::find(bytes->begin(), bytes->end(), std::uint8_t(0)) != bytes->end())
    throw EFileError("\"" + path + "\" is not a text file.");
  std::string text = AnsiToUtf8(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i] == '\r' ? '\n' : text[i];
  }
  // The break after the last line ends that line; it starts none.
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// Each line gets its own break, so "A\nB" is stored as "A\r\nB\r\n" and an empty text as one
// "\r\n". LoadSequenceFile drops one final break, which gives the same lines back.
void SaveSequenceFile(const std::string& path, std::string_view text) {
  std::string lines;
  std::size_t start = 0;
  // The start may equal the size, so the empty line after a final "\n" is written too.
  while (start <= text.size()) {
    std::size_t nl = text.find('\n', start);
    std::string_view line = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    // A line that already ended in "\r\n" would otherwise get a second "\r".
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.append(line);
    lines += "\r\n";
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  if (!WriteFileAtomic(path, Utf8ToAnsi(lines)))
    throw EFileError("Cannot create file \"" + path + "\". " + LastWriteError());
}
