// The report engine's own files: prepared reports and report templates.
#include "../FuzzTarget.h"
#include "platform/Errors.h"
#include "reports/ReportDisplayList.h"
#include "reports/ReportTemplate.h"

WEAVE_FUZZ_TARGET(prepared) {
  try {
    const auto report = TPreparedReport::FromBytes(std::vector<std::uint8_t>(data, data + size));
    // What was read whole writes back to the same bytes.
    if (TPreparedReport::FromBytes(report.Bytes()).Pages != report.Pages) FuzzFind("prepared report round trip");
  } catch (const EWeaveError&) {
  }
  return 0;
}

WEAVE_FUZZ_TARGET(template) {
  try {
    TReportTemplate::Parse(std::string(FuzzText(data, size)));
  } catch (const EWeaveError&) {
  }
  return 0;
}
