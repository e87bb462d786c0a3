// Fixture of the list panel tests: the award file in a fresh program folder (the sample list
// imported through the application, or a generated list of 100,000 awards made once per run), a
// window holding a list panel bound to it as the main window binds it, and a user channel that
// records what the panel asks and tells.
#pragma once

#include <QWidget>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "base/userio.h"
#include "forms/awardlistbinding.h"
#include "tests/app/appfixture.h"

class RecordingUser : public UserIO {
 public:
  bool AskYesNo(const std::string& text) override;
  void ShowInfo(const std::string& text) override { infos.push_back(text); }
  void ProgressShow(const std::string&, int, int) override {}
  void ProgressPosition(int) override {}
  void ProgressHide() override {}
  void ProcessMessages() override {}
  std::vector<std::string> questions;
  std::vector<std::string> infos;
  std::deque<bool> answers;  // answers to the next questions; No when empty
};

// One entry of an order: its reference and the award's name.
struct OrderEntry {
  int32_t Ref = 0;
  std::string Name;
};

class ListPanelTest : public AppTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The sample list imported and the award file rebuilt, as after the first import.
  void ImportSamples();
  // A window of the given client size holding the bound panel, shown, active, the grid focused.
  // `before` runs between creating the panel and binding it (to assign further events).
  void MakePanel(int width, int height, const std::function<void(TqvBrow&)>& before = {});
  // The awards in the order of key `keyNr`, walked through the award file.
  static std::vector<OrderEntry> Order(uint16_t keyNr);
  // Text of a grid cell of the cursor row (column 2 is the name).
  std::string CursorCell(int col = 2);
  void Key(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier);
  void Type(const QString& text);  // into the search field, key by key

  RecordingUser user_;
  std::unique_ptr<QWidget> window_;
  TqvBrow* panel_ = nullptr;
  std::unique_ptr<AwardListBinding> binding_;
};

// The same over a generated list of 100,000 awards, made and imported once for the whole run.
class BigListTest : public ListPanelTest {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  static std::string* folder_;
};
