// The file form of a virtual yarn's record (version 23), inside fabric,
// colourway and virtual-yarn files. The record carries no length, so a
// record of a newer version cannot be skipped: the reader refuses it and the
// enclosing file with it.
#pragma once

#include "document/ParamYarnImage.h"
#include "platform/Errors.h"

class TBinaryReader;
class TBinaryWriter;

inline constexpr std::int32_t VirtualYarnVersion = 23;
// The message of a record too new to read.
inline constexpr const char* NewerVirtualYarnMessage =
    "Version trop recente des fils fantaisie, votre version de logiciel ne peux pas lire ce tissu";

// A virtual-yarn record of a newer version; the text is the message to show.
class ENewerVirtualYarn : public ERefusedValue {
public:
  ENewerVirtualYarn() : ERefusedValue(NewerVirtualYarnMessage) {}
};

void WriteVirtualYarn(const TParamYarnImage& record, TBinaryWriter& w);
// Throws ENewerVirtualYarn for version 24 and above (the record is then
// unchanged) and EStreamError for a record cut short.
void ReadVirtualYarn(TParamYarnImage& record, TBinaryReader& r);
