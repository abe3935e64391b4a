// A weave library table of a few records for the data-aware controls' tests.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "document/DataSet.h"
#include "document/DatabaseTables.h"
#include "platform/Files.h"
#include "platform/UserInterface.h"

namespace {

// Makes a fresh folder under the test temp folder and returns its path with a trailing slash, or
// an empty string on failure. mkdtemp overwrites the six X in place, hence the writable,
// zero-ended copy.
inline std::string CatalogueTestFolder(const char* name) {
  std::string tmpl = ::testing::TempDir() + name + "-XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  return ::mkdtemp(buf.data()) ? IncludeTrailingSlash(buf.data()) : std::string();
}

// Members are destroyed in reverse order, so Table goes before the Db it was built on; keep that
// order when adding fields.
struct TWeaveRecords {
  TScopedScriptedUI Ui;
  std::string Dir;
  TDatabase Db;
  std::unique_ptr<TDataSet> Table;
  explicit TWeaveRecords(std::vector<std::string> names, const char* folder = "catalogue") {
    Dir = CatalogueTestFolder(folder);
    Db.Open(Dir + "w.db");
    Table = std::make_unique<TDataSet>(Db, "", WeaveTableDef());
    Table->CreateTable();
    Table->Open();
    int shafts = 2;
    for (const auto& n : names) {
      Table->Append();
      Table->SetValue("Name", n);
      // Parity is read before the increment in the next line: three names get 2 Toile, 3 Serge, 4
      // Toile.
      Table->SetValue("Category", std::string(shafts % 2 ? "Serge" : "Toile"));
      Table->SetValue("NBCADRES", std::int64_t(shafts++));
      EXPECT_TRUE(Table->Post());
    }
    Table->First();
  }
};

inline std::string ScreenshotPath(const std::string& name) {
  ForceDirectories(WEAVE_SCREENSHOT_DIR);
  return std::string(WEAVE_SCREENSHOT_DIR) + "/" + name;
}


// Key presses and releases sent straight to the control, as typing does.
inline void TypeKeys(QWidget* w, const QString& text) {
  for (QChar c : text) {
    // Letters of either case map to one key code, 's' and 'S' both to Key_S, while the event text
    // keeps the typed case. The sum holds for A to Z only; other characters pass their own code.
    const int key = c.isLetter() ? int(Qt::Key_A) + (c.toUpper().unicode() - 'A') : int(c.unicode());
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
  }
}
// Sends a press with no text, which suits keys such as Return.
inline void TypeKey(QWidget* w, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
}

}  // namespace
