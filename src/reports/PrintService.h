// The program's one print redirection: while PrintToFileName is set, the
// next print document goes into that file instead of to the printer, and
// the name is cleared as that document starts. The spool names are created
// exclusively, so that a name never points at a job already queued.
#pragma once

#include <functional>
#include <string>

class TPrintService {
public:
  static TPrintService& Instance();
  std::string PrintToFileName;
  // The file the document starting now goes to (empty: the printer).
  std::string TakeOutputFile();
};

// SpoolFolder + "/Print" + a random number 0..999999 + ".prn", created empty
// and exclusively (another name is drawn while one exists); empty when the
// folder cannot take a file.
std::string MakeSpoolPrintFileName(const std::string& spoolFolder);
// The first of up to 1000 names that nextName draws which can be created
// empty and exclusively; empty when the folder cannot take a file.
std::string CreateExclusiveSpoolFile(const std::function<std::string()>& nextName);
