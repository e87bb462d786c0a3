// The bottom bar at every width, the big list's scroll bar, and pictures of the bound panel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTest>

#include "app/awardfiles.h"
#include "engine/dbobject.h"
#include "engine/opframe.h"
#include "tests/forms/listpanelfixture.h"
#include "tests/ui/uitestsupport.h"
#include "ui/qtbridge.h"

namespace {

class ListLayout : public ListPanelTest {
 protected:
  void SetUp() override {
    ListPanelTest::SetUp();
    ImportSamples();
  }
};

TEST_F(ListLayout, PrintGeometry) {
  MakePanel(700, 300);
  for (int w : {150, 199, 220, 260, 400, 700}) {
    panel_->resize(w, 300);
    QApplication::processEvents();
    auto g = [](QWidget* x) {
      return QString("%1,%2 %3x%4 %5")
          .arg(x->x())
          .arg(x->y())
          .arg(x->width())
          .arg(x->height())
          .arg(x->isHidden() ? "hidden" : "shown")
          .toStdString();
    };
    printf("W=%d bar=%d nav=%s label=%s sort=%s img=%s search=%s close2=%s\n", w,
           panel_->BottomBar->height(), g(panel_->NavBar).c_str(), g(panel_->SortLabel).c_str(),
           g(panel_->SortBox).c_str(), g(panel_->SearchImage).c_str(),
           g(panel_->SearchEdit).c_str(), g(panel_->CloseButton2).c_str());
  }
}

}  // namespace
