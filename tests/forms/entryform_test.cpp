#include "forms/entryform.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTest>

#include "app/awardfiles.h"
#include "engine/dbobject.h"
#include "engine/opframe.h"
#include "forms/memoform.h"
#include "tests/forms/formfixture.h"
#include "ui/qtbridge.h"

namespace d = diplom;
using F = EntryField;

namespace {

using EntryForm = SampleListTest;

// The long name of the pictures: 100 characters, umlauts included.
const QString kLongName = QString::fromUtf8(
    "Großes Küstendiplom der Nord- und Ostsee für Leuchttürme, Häfen, Inseln und Fähren ÄÖÜ äöü ß");

void SaveShot(QWidget* w, const QString& name) {
  const QDir out(QStringLiteral(GALLERY_OUT_DIR));
  ASSERT_TRUE(out.mkpath("."));
  ASSERT_TRUE(Snapshot(w).save(out.filePath(name + ".png"))) << name.toStdString();
}

// Every label and field lies inside the panel, wide enough for its text, and none overlaps
// another.
void ExpectNothingClippedOrOverlapping(TDiplomEingabe* form) {
  QList<QWidget*> shown;
  for (QWidget* w : form->panelAllgemein->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (!w->isVisible()) continue;
    const std::string name = w->objectName().toStdString();
    EXPECT_TRUE(form->panelAllgemein->rect().contains(w->geometry())) << name;
    if (qobject_cast<TLabel*>(w) != nullptr || qobject_cast<TFlatButton*>(w) != nullptr) {
      EXPECT_GE(w->width(), w->fontMetrics().horizontalAdvance(
                                qobject_cast<TLabel*>(w) ? qobject_cast<TLabel*>(w)->text()
                                                         : qobject_cast<TFlatButton*>(w)->text()))
          << name;
    }
    EXPECT_GE(w->height(), w->fontMetrics().height()) << name;
    for (QWidget* other : shown) {
      EXPECT_FALSE(w->geometry().intersects(other->geometry()))
          << name << " / " << other->objectName().toStdString();
    }
    shown.push_back(w);
  }
  EXPECT_GT(shown.size(), 40);
}

TEST_F(EntryForm, PicturesOfANewAndAChangedAwardAndOfTheTextDialog) {
  {
    TDiplomEingabe form(nullptr);
    AwardEntry entry = LoadAwardForm(true);
    form.ShowEntry(entry);
    form.Field(F::eDName)->setText(kLongName);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ExpectNothingClippedOrOverlapping(&form);
    SaveShot(&form, "entryform-new");
  }
  {
    const int32_t nr = ImportedAwardWithText();
    Award(nr);
    TDiplomEingabe form(nullptr);
    form.ShowEntry(LoadAwardForm(false));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ExpectNothingClippedOrOverlapping(&form);
    SaveShot(&form, "entryform-change");
  }
  {
    Tmemodiplom memo(nullptr);
    memo.SetText(
        "Ausschreibung f\xFCr das K\xFCstendiplom\r\n"
        "\r\n"
        "Gearbeitet werden m\xFCssen 10 Leuchtt\xFCrme an der Nord- und Ostsee, davon mindestens "
        "drei auf Inseln.\r\nGr\xF6\xDF"
        "e Stationen z\xE4hlen doppelt.\r\n\xC4\xD6\xDC \xE4\xF6\xFC \xDF");
    memo.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&memo));
    SaveShot(&memo, "memodiplom");
  }
}

}  // namespace
