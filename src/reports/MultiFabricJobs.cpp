/*
 * Keeps the print jobs of one layout in order, at most Capacity of them, and moves them to and
 * from a versioned binary list. Save writes what Serialize builds; Load reads a file and hands its
 * bytes to Parse. Serialize and Parse have to go through the same fields in the same order, so a
 * change to one needs the same change in the other.
 */
#include "reports/MultiFabricJobs.h"

#include <algorithm>

#include "platform/BinaryStream.h"
#include "platform/Errors.h"
#include "platform/Files.h"

bool TMultiFabricJobList::Add(const std::string& fabricFile, std::int32_t colourway) {
  if (Count() >= Capacity) return false;
  jobs_.push_back({fabricFile, colourway});
  return true;
}

int TMultiFabricJobList::AddTicked(const std::string& fabricFile, const std::vector<bool>& ticked) {
  int added = 0;
  for (std::size_t i = 0; i < ticked.size(); ++i)
    if (ticked[i]) {
      // The position in ticked is the 0-based colourway. Add fails on a full list only, so the
      // later ones need no try.
      if (!Add(fabricFile, std::int32_t(i))) break;
      ++added;
    }
  return added;
}

void TMultiFabricJobList::Remove(std::vector<int> indexes) {
  std::sort(indexes.begin(), indexes.end());
  // A repeated index would erase the job that has moved into the place: 1, 3, 3 must drop two
  // jobs, not three.
  indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
  // From the back, so that the indexes still to go keep their meaning.
  for (auto it = indexes.rbegin(); it != indexes.rend(); ++it)
    if (*it >= 0 && *it < Count()) jobs_.erase(jobs_.begin() + *it);
}

std::vector<std::uint8_t> TMultiFabricJobList::Serialize() const {
  TBinaryWriter w;
  w.WriteI32(FileVersion);
  w.WriteAnsiString(LayoutFile);
  w.WriteI32(std::int32_t(jobs_.size()));
  for (const auto& job : jobs_) {
    w.WriteAnsiString(job.FabricFile);
    w.WriteI32(job.Colourway);
  }
  return w.Take();
}

void TMultiFabricJobList::Parse(std::span<const std::uint8_t> bytes) {
  const auto damaged = [] { return ERefusedValue("Fichier multi-tissus endommagé ou incomplet"); };
  TBinaryReader r(bytes);
  TMultiFabricJobList read;
  try {
    const std::int32_t version = r.ReadI32();
    if (version > FileVersion)
      throw ERefusedValue("Ce fichier multi-tissus vient d'une version plus récente du logiciel, il ne peut pas être lu");
    if (version < 1) throw damaged();
    read.LayoutFile = r.ReadAnsiString();
    const std::int32_t n = r.ReadI32();
    // Both bounds are tested before the resize, so a damaged count cannot ask for a huge
    // allocation.
    if (n < 0) throw damaged();
    if (n > Capacity) throw ERefusedValue("Une liste multi-tissus contient au plus 300 impressions");
    read.jobs_.resize(std::size_t(n));
    for (auto& job : read.jobs_) {
      job.FabricFile = r.ReadAnsiString();
      job.Colourway = r.ReadI32();
      if (job.Colourway < 0) throw damaged();
    }
  } catch (const EStreamError&) {
    throw damaged();
  }
  *this = std::move(read);
}

bool TMultiFabricJobList::Save(const std::string& path) const {
  const auto bytes = Serialize();
  return WriteFileAtomic(path, std::span<const std::uint8_t>(bytes));
}

void TMultiFabricJobList::Load(const std::string& path) {
  const auto bytes = ReadFileBytes(path, std::uint64_t(64) << 20);
  if (!bytes) throw EFileError("Impossible de lire " + path);
  Parse(*bytes);
}
