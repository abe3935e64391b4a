// Regulator flags of a weft colour from a literal sequence.
#include "assistants/RegSeq.h"

#include <algorithm>

#include "assistants/SequenceParsers.h"
#include "document/DM.h"

void ApplyRegulatorSequence(TDM& dm, int weftNumber, std::string_view text, bool connect) {
  auto& d = dm.Doc();
  const int colour = weftNumber - 1;
  const std::int32_t picks = std::clamp(d.WeftRepeat, 0, MaxSequenceEntries);
  if (!text.empty()) {
    const auto flags = ReadSequenceVariant(text, SequenceVariants::Regulator).Values;
    if (!flags.empty()) {
      std::size_t next = 0;
      for (std::int32_t p = 0; p < picks; ++p) {
        if (d.WeftSequence[std::size_t(p)] != colour) continue;
        d.RegulatorSequence[std::size_t(p)] = flags[next] == 0 ? 0 : 1;
        next = (next + 1) % flags.size();
      }
    }
  }
  if (d.RegulatorRepeat <= d.WeftRepeat || connect) d.RegulatorRepeat = d.WeftRepeat;
  // The flags past the repeat continue it, as the data module's repetition
  // leaves them; the other per-pick regulator values are not touched.
  const std::int32_t r = d.RegulatorRepeat;
  if (r >= 1 && r < MaxSequenceEntries)
    for (std::int32_t i = r; i < MaxSequenceEntries; ++i) d.RegulatorSequence[std::size_t(i)] = d.RegulatorSequence[std::size_t(i % r)];
  dm.SetModified(true);
}
