/*
 * Sets up the list panel tests on an award file in the fixture's folder. SetUp makes a
 * RecordingUser the user channel, and TearDown clears it again. ImportSamples copies the sample
 * tables in, rebuilds the award file and imports the list. MakePanel shows the window with the
 * bound panel; Order, CursorCell, Key and Type then read or drive it. BigListTest builds and
 * imports 100,000 generated awards once per suite, and each test reopens that award file.
 */
#include "tests/forms/listpanelfixture.h"

#include <unistd.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <filesystem>

#include "app/awardfiles.h"
#include "app/awardimport.h"
#include "app/errorreport.h"
#include "bench/award_sample.h"
#include "engine/dbobject.h"
#include "engine/enginebase.h"
#include "engine/opframe.h"
#include "ui/qtbridge.h"

// Every question is recorded, whether or not an answer is queued; answers are used from the front.
bool RecordingUser::AskYesNo(const std::string& text) {
  questions.push_back(text);
  if (answers.empty()) return false;
  const bool a = answers.front();
  answers.pop_front();
  return a;
}

void ListPanelTest::SetUp() {
  AppTest::SetUp();
  SetUser(&user_);
}

void ListPanelTest::TearDown() {
  // The binding was built over the panel, which the window owns as a child, so the binding is
  // released before the window.
  binding_.reset();
  window_.reset();
  SetUser(nullptr);
  AppTest::TearDown();
}

void ListPanelTest::ImportSamples() {
  for (const char* f : {"DIPLOME.DBF", "DIPLOME.DBT"}) {
    std::filesystem::copy_file(std::string(SAMPLES_DIR) + "/" + f, dir_.File(f));
  }
  ASSERT_TRUE(Awards().OpenDiplomFile());
  Awards().RebuildDiplomFile();  // as the start does: the import first saves the own awards of it
  ImportSummary s;
  ASSERT_TRUE(ImportList(false, &s));
  ASSERT_GT(s.Added, 200);
}

void ListPanelTest::MakePanel(int width, int height, const std::function<void(TqvBrow&)>& before) {
  window_ = std::make_unique<QWidget>();
  window_->resize(width, height);
  panel_ = new TqvBrow(window_.get());
  panel_->setGeometry(0, 0, width, height);
  binding_ = std::make_unique<AwardListBinding>(*panel_);
  PrepareAwardListGrid(*panel_);
  // The hook runs before BindList, so any events it assigns are in place when the list is first
  // bound.
  if (before) before(*panel_);
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  window_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  binding_->BindList();
  panel_->Grid->setFocus();
  QApplication::processEvents();
}

std::vector<OrderEntry> ListPanelTest::Order(uint16_t keyNr) {
  std::vector<OrderEntry> out;
  IFDFile* f = Awards().DiplomFile();
  // The walk ends when the shared IFDResult turns nonzero, at the end of the key.
  for (f->FirstRec(keyNr); IFDResult == 0; f->NextRec(keyNr)) {
    out.push_back({f->GetCurrentRef(), Awards().DiplomCurrent().Get(diplom::DName)});
  }
  // Resetting IFDResult stops that end-of-walk result from reaching later file calls.
  IFDResult = 0;
  return out;
}

std::string ListPanelTest::CursorCell(int col) {
  return ToAnsi(panel_->Grid->Cells(col, panel_->Browser()->GetCurRow()));
}

void ListPanelTest::Key(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods) {
  QTest::keyClick(w, key, mods);
}

void ListPanelTest::Type(const QString& text) {
  panel_->SearchEdit->setFocus();
  for (QChar c : text) {
    // Latin-1 letters have the key code of their upper case; QTest's own typing knows ASCII only.
    const int key = c.isLetter() ? c.toUpper().unicode() : c.unicode();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
    QApplication::sendEvent(panel_->SearchEdit, &press);
    QApplication::sendEvent(panel_->SearchEdit, &release);
  }
}

std::string* BigListTest::folder_ = nullptr;

void BigListTest::SetUpTestSuite() {
  // The static TempDir lives for the whole run, so the generated files outlive this suite; folder_
  // keeps a copy of its path.
  static TempDir dir;
  folder_ = new std::string(dir.Path());
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir(dir.Path().c_str()), 0);
  SampleCounts c;
  std::string error;
  ASSERT_TRUE(WriteSampleFiles(dir.Path(), 100000, c, error)) << error;
  HaltOnSevere = false;
  ErrorManager->Init();
  SetDataDir(dir.Path() + "/");
  SetDefaultAskProc(AskRetry);
  // The engine runs here only to build and import the list, and it is shut down again below.
  InitEngine(0, 160, 32);
  ASSERT_TRUE(Awards().OpenDiplomFile());
  Awards().RebuildDiplomFile();  // as the start does: the import first saves the own awards of it
  ASSERT_TRUE(ImportList(false, nullptr));
  while (Awards().DiplomFile() != nullptr) Awards().CloseDiplomFile();
  while (Awards().ImportFile() != nullptr) Awards().CloseImportFile();
  // The award and import files were closed until none was open, so the engine exits holding no
  // file; the working folder then goes back to the previous one.
  ExitEngine();
  ASSERT_EQ(chdir(old), 0);
}

void BigListTest::TearDownTestSuite() {
  delete folder_;
  folder_ = nullptr;
}

void BigListTest::SetUp() {
  ListPanelTest::SetUp();
  // The fresh folder of the fixture is left for the one with the list.
  ASSERT_EQ(chdir(folder_->c_str()), 0);
  SetDataDir(*folder_ + "/");
  ASSERT_TRUE(Awards().OpenDiplomFile());
}
