#include "forms/awardsheetprint.h"

#include "app/awardfiles.h"
#include "app/awardlistactions.h"
#include "app/awardsheet.h"
#include "app/textfiles.h"
#include "base/userio.h"
#include "ui/controls.h"

QString PrintAwardSheet(AwardListPanel& list) {
  AwardRecord r;
  const int32_t ref = list.CurrentAwardRef();
  if (ref <= 0 || !Awards().ReadAward(ref, r)) {
    User().ShowInfo(kMsgRecordNotRead);
    return {};
  }
  std::string html;
  const char* unreadable = nullptr;
  if (!AwardSheetHtmlWithTexts(r, html, unreadable)) {
    User().ShowInfo(TextFileUnreadableText(unreadable));
    return {};
  }
  TRichEdit page(nullptr, QStringLiteral("AntragText"));
  page.setHtml(QString::fromUtf8(html.data(), qsizetype(html.size())));
  return page.Print(QStringLiteral("Diplomantrag-%1").arg(r.GetInt(diplom::DipNr)));
}
