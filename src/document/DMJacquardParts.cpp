// The point-paper and lisage parts and files of the data module, and the
// card part: parts are read aside and taken into the document whole.
#include "document/DM.h"
#include "document/formats/CardPart.h"
#include "document/formats/FileTexts.h"
#include "document/formats/LisagePart.h"
#include "document/formats/MecPart.h"
#include "document/formats/RasterParts.h"
#include "imaging/ZDataBitMap.h"
#include "platform/BinaryStream.h"
#include "platform/Files.h"
#include "platform/UserInterface.h"

namespace {

constexpr std::uint64_t MaxPartFileBytes = std::uint64_t(1) << 31;

// The part is composed in memory first, so an exception from writePart leaves an existing file as
// it was.
template <class W>
bool SavePartFile(const std::string& fileName, W writePart) {
  TBinaryWriter w;
  writePart(w);
  if (!WriteFileAtomic(fileName, w.Bytes())) {
    ShowFileMessage({"IDS_1125", fileName, "IDS_1126"});
    return false;
  }
  return true;
}

// Returns what readPart returns. A reader that has already shown its own message gives back false,
// and no second one appears here.
template <class R>
bool OpenPartFile(const std::string& fileName, R readPart) {
  auto bytes = ReadFileBytes(fileName, MaxPartFileBytes);
  if (!bytes) {
    ShowFileMessage(UnreadableFileParts(fileName, MaxPartFileBytes));
    return false;
  }
  try {
    TBinaryReader r(*bytes);
    return readPart(r);
  } catch (const EWeaveError&) {
    ShowFileMessage({"IDS_1137"});
    return false;
  }
}

}  // namespace

// The leading :: picks the free function; without it the name would find this member itself.
void TDM::WriteMecPart(TBinaryWriter& w) const { ::WriteMecPart(w, Doc()); }

// Reads into a part aside and applies it only when complete, so a refused part leaves the document
// unchanged. False without a message means that the free function found nothing to take.
bool TDM::ReadMecPart(TBinaryReader& r) {
  auto part = std::make_unique<TPointPaperPart>();
  try {
    if (!::ReadMecPart(r, *part, Doc())) return false;
  } catch (const ERefusedValue& e) {
    ShowFileMessage({e.Key});
    return false;
  }
  ApplyPointPaper(Doc(), std::move(*part));
  Notify([](IFabricObserver& o) {
    o.DrawWarpPatternView();
    o.DrawWeftPatternView();
    o.DrawDesignView();
  });
  return true;
}

bool TDM::SaveMecFile(const std::string& fileName) {
  // Without design data no file is written and no message shown; the caller learns it only from
  // the result.
  if (!RasterHoldsData(Doc().DesignImage.get())) return false;
  return SavePartFile(fileName, [this](TBinaryWriter& w) { WriteMecPart(w); });
}

bool TDM::OpenMecFile(const std::string& fileName) {
  return OpenPartFile(fileName, [this](TBinaryReader& r) {
    // Inside a fabric file a missing head only means no design; a file
    // chosen to be opened must be one.
    TBinaryReader probe(r.Data());
    // The probe is a second reader over the same bytes, so r still stands at the start and
    // ReadMecPart can read the head itself.
    if (!probe.ReadSignatureHead("MECFILEFORMAT")) {
      ShowFileMessage({"IDS_1137"});
      return false;
    }
    return ReadMecPart(r);
  });
}

void TDM::WriteLisagePart(TBinaryWriter& w) const { ::WriteLisagePart(w, Doc()); }

// Like the point paper, the part is taken over only after it was read whole, and the views are
// told after that.
bool TDM::ReadLisagePart(TBinaryReader& r) {
  auto part = std::make_unique<TLisagePart>();
  try {
    ::ReadLisagePart(r, *part);
  } catch (const ERefusedValue& e) {
    ShowFileMessage({e.Key});
    return false;
  }
  ApplyLisage(Doc(), std::move(*part));
  const auto& d = Doc();
  Notify([&](IFabricObserver& o) {
    o.ShowJacquardKind(d.JacquardFabricKind, d.JacquardWarpLayers, d.JacquardWeftLayers);
    o.BuildLisageGrid();
  });
  return true;
}

bool TDM::SaveLisageFile(const std::string& fileName) {
  return SavePartFile(fileName, [this](TBinaryWriter& w) { WriteLisagePart(w); });
}

bool TDM::OpenLisageFile(const std::string& fileName) {
  return OpenPartFile(fileName, [this](TBinaryReader& r) { return ReadLisagePart(r); });
}

namespace {

// The callback keeps the last percentage and reports only changes: pick 250 of 1000 gives 25, and
// picks 251 to 259 stay silent. The product is formed in 64 bits so that large pick numbers cannot
// overflow. It holds dm by reference and must not outlive it.
TRowProgress CardProgress(TDM& dm) {
  return [&dm, last = -1](std::int32_t pick, std::int32_t picks) mutable {
    int percent = picks > 0 ? int(std::int64_t(pick) * 100 / picks) : 0;
    if (percent != last) dm.SetProgress(last = percent);
  };
}

}  // namespace

// The const is cast away only to report progress; the document is just read.
void TDM::WriteCompressedWeaveMatrix(TBinaryWriter& w) const {
  const auto& d = Doc();
  ::WriteCompressedWeaveMatrix(w, d.WeaveMatrix, d.PegPlanPicks, d.DraftingRepeat,
                               CardProgress(const_cast<TDM&>(*this)));
}

// PegPlanPicks and DraftingRepeat must be set beforehand, as they give the size of the card. The
// matrix is assigned after the read returns, so an exception keeps the old one.
void TDM::ReadCompressedWeaveMatrix(TBinaryReader& r) {
  auto& d = Doc();
  d.WeaveMatrix = ::ReadCompressedWeaveMatrix(r, d.PegPlanPicks, d.DraftingRepeat, CardProgress(*this));
}

void TDM::WriteWeaveMatrixBytes(TBinaryWriter& w) const {
  const auto& d = Doc();
  ::WriteWeaveMatrixBytes(w, d.WeaveMatrix, d.PegPlanPicks, d.DraftingRepeat, CardProgress(const_cast<TDM&>(*this)));
}

// Needs the same two repeats set first as the compressed form.
void TDM::ReadWeaveMatrixBytes(TBinaryReader& r) {
  auto& d = Doc();
  d.WeaveMatrix = ::ReadWeaveMatrixBytes(r, d.PegPlanPicks, d.DraftingRepeat, CardProgress(*this));
}
