#include "forms/awardsheetprint.h"

#include "app/awardfiles.h"
#include "app/awardlistactions.h"
#include "app/awardsheet.h"
#include "app/textfiles.h"
#include "ui/controls.h"

QString PrintAwardSheet(AwardListPanel& list) {
  if (!list.ReadCurrentRecord()) return {};
  const DiplomRec r = DiplomRecord();
  std::string text;
  std::string note;
  ReadText(r.Get(diplom::DText), text);
  ReadText(r.Get(diplom::EText), note);
  const std::string html = AwardSheetHtml(r, text, note);
  TRichEdit page(nullptr, QStringLiteral("AntragText"));
  page.setHtml(QString::fromUtf8(html.data(), qsizetype(html.size())));
  return page.Print(QStringLiteral("Diplomantrag-%1").arg(r.GetInt(diplom::DipNr)));
}
