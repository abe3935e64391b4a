// The list files of the batch print (".tsk") and of the several-fabrics
// sheet (".mfc"), the web update's description and the sibling programs'
// window messages. What is read must write back and read the same.
#include "../FuzzTarget.h"
#include "platform/Errors.h"
#include "reports/BatchPrint.h"
#include "reports/MultiFabricJobs.h"
#include "shell/ModuleSwitcher.h"
#include "shell/WebUpdate.h"

// Hands the raw input to one parser per target and reports through FuzzFind when a rule of that
// parser does not hold. The two list targets parse, serialize and parse again, while the window
// message is encoded back and compared with the input. An accepted update description goes on to
// the version comparison and the installer naming. A refusal, by EWeaveError or an empty result,
// is a normal end of the run.
WEAVE_FUZZ_TARGET(tasklist) {
  TMultiPrintTaskList list;
  try {
    list.Parse(std::span<const std::uint8_t>(data, size));
  } catch (const EWeaveError&) {
    if (list.Count() != 0) FuzzFind("a refused task list left tasks behind");
    return 0;
  }
  if (list.Count() > TMultiPrintTaskList::Capacity) FuzzFind("a task list beyond its capacity was taken");
  TMultiPrintTaskList back;
  try {
    back.Parse(list.Serialize());
  } catch (const EWeaveError&) {
    FuzzFind("a written task list is refused");
  }
  // The two written forms are compared, not the input, so an input spelled otherwise than the
  // writer would spell it may still be taken.
  if (back.Serialize() != list.Serialize()) FuzzFind("a task list does not read back the same");
  return 0;
}

WEAVE_FUZZ_TARGET(fabriclist) {
  TMultiFabricJobList list;
  try {
    list.Parse(std::span<const std::uint8_t>(data, size));
  } catch (const EWeaveError&) {
    // The layout file is kept beside the jobs, so an empty job list alone would not show that a
    // refused parse left nothing.
    if (list.Count() != 0 || !list.LayoutFile.empty()) FuzzFind("a refused fabric list left jobs behind");
    return 0;
  }
  if (list.Count() > TMultiFabricJobList::Capacity) FuzzFind("a fabric list beyond its capacity was taken");
  TMultiFabricJobList back;
  try {
    back.Parse(list.Serialize());
  } catch (const EWeaveError&) {
    FuzzFind("a written fabric list is refused");
  }
  if (back.Jobs() != list.Jobs() || back.LayoutFile != list.LayoutFile) FuzzFind("a fabric list does not read back the same");
  return 0;
}

WEAVE_FUZZ_TARGET(update) {
  std::string error;
  const auto d = ParseUpdateDescription(FuzzText(data, size), &error);
  if (!d) {
    if (error.empty()) FuzzFind("an update description refused without a reason");
    return 0;
  }
  // The answer is dropped: the call is there to run the comparison on whatever version was read.
  IsNewerVersion(d->Version, TFileVersion{});
  const std::string address = InstallerAddress("https://example.invalid/update/update.ini", d->File);
  const std::string name = InstallerFileName(address);
  // "." and ".." hold no slash, yet joined to a folder they name that folder or its parent, so
  // they are tested apart.
  if (name.find('/') != std::string::npos || name == ".." || name == ".") FuzzFind("an installer name leaves its folder");
  return 0;
}

WEAVE_FUZZ_TARGET(sibling) {
  const auto m = SiblingWindows::DecodeWindowMessage(std::span<const std::uint8_t>(data, size));
  if (!m) return 0;
  // Here the input itself is the measure: a message that decodes must be exactly what the encoder
  // writes, so a trailing byte the decoder passed over would be a find.
  if (SiblingWindows::EncodeWindowMessage(*m) != std::vector<std::uint8_t>(data, data + size))
    FuzzFind("a window message does not encode back");
  return 0;
}
