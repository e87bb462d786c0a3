/*
 * Builds the component gallery, shows its two windows and its popup menu, then saves a PNG of
 * every component, named after its object name, into GALLERY_OUT_DIR. The count of distinct kinds
 * and a few pixels in the program's colours check that the gallery is both broad and styled.
 */
#include "tools/gallery/gallery.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTest>
#include <set>

#include "app/colorscheme.h"
#include "tests/ui/uitestsupport.h"
#include "ui/qtbridge.h"

namespace {

TEST(Gallery, EveryComponentIsGrabbedToAPicture) {
  Gallery g = BuildGallery();
  // BuildGallery returns raw pointers; the unique_ptrs delete both windows when the test ends,
  // even after a failed ASSERT.
  std::unique_ptr<TMainForm> mainWindow(g.mainWindow);
  std::unique_ptr<TForm> dialog(g.dialog);
  mainWindow->show();
  dialog->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(mainWindow.get()));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
  g.menu->popup(QPoint(40, 40));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(g.menu));
  // Activating the second item makes the menu picture show the highlighted-item colours; qWait
  // gives the repaint time to happen.
  g.menu->setActiveAction(g.menu->actions().at(1));
  QTest::qWait(20);

  const QDir out(QStringLiteral(GALLERY_OUT_DIR));
  ASSERT_TRUE(out.mkpath("."));
  std::set<QString> kinds;
  for (QWidget* w : g.Components()) {
    const QImage img = Snapshot(w);
    ASSERT_FALSE(img.isNull()) << w->objectName().toStdString();
    ASSERT_TRUE(img.save(out.filePath(w->objectName() + ".png"))) << w->objectName().toStdString();
    // The key joins the Qt class name with the C++ dynamic type name, so subclasses without their
    // own meta object still count as separate kinds.
    kinds.insert(QString::fromLatin1(w->metaObject()->className()) + typeid(*w).name());
  }
  EXPECT_GE(kinds.size(), 20u);

  // Spot checks in the program's colours.
  const QImage window = Snapshot(mainWindow.get());
  EXPECT_EQ(ToQColor(MainColor).rgb(), window.pixel(5, 5));
  const QImage form = Snapshot(dialog.get());
  auto* caption1 = dialog->findChild<TPanel*>("panelCaption1");
  EXPECT_EQ(ToQColor(CaptionColor).rgb(),
            form.pixel(caption1->mapTo(dialog.get(), QPoint(caption1->width() - 3, 3))));
  auto* general = dialog->findChild<TPanel*>("panelAllgemein");
  EXPECT_EQ(qRgb(255, 255, 255),
            form.pixel(general->mapTo(dialog.get(), QPoint(general->width() - 3, 3))));
  auto* flat = dialog->findChild<TFlatButton*>("btnFilterausschreibung");
  EXPECT_EQ(qRgb(0xFF, 0xDF, 0xAA), Snapshot(flat).pixel(5, flat->height() / 2));
  g.menu->close();
}

}  // namespace
