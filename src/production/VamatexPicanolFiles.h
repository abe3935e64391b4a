// The Vamatex Leonardo Silver ".pid" and EditArt ".piw" pick records and
// the Picanol PCS Design ".ptn" tables.
#pragma once

#include <string>

#include "platform/BinaryStream.h"

struct TFabricDocument;

TBytes WriteVamatexPid(const TFabricDocument& d, bool weftRepeatFlag, int shaftCount, bool pegPlanFlag);
TBytes WriteVamatexPiw(const TFabricDocument& d, bool weftRepeatFlag, bool pegPlanFlag);
TBytes WritePicanolPcs(const TFabricDocument& d, const std::string& fileName);

// File forms; false after the message.
bool WriteVamatexPidFile(const std::string& fileName, const TFabricDocument& d, bool weftRepeatFlag, int shaftCount, bool pegPlanFlag);
bool WriteVamatexPiwFile(const std::string& fileName, const TFabricDocument& d, bool weftRepeatFlag, bool pegPlanFlag);
bool WritePicanolPcsFile(const std::string& fileName, const TFabricDocument& d);
