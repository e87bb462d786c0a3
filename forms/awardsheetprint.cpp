#include "forms/awardsheetprint.h"

#include "app/awardfiles.h"
#include "app/awardlistactions.h"
#include "base/userio.h"
#include "forms/logimportdialog.h"
#include "ui/controls.h"
#include "ui/uiroutines.h"
#include "userlog/sheetrows.h"

QString PrintAwardSheet(AwardListPanel& list) {
  AwardRecord r;
  const int32_t ref = list.CurrentAwardRef();
  if (ref <= 0 || !Awards().ReadAward(ref, r)) {
    User().ShowInfo(kMsgRecordNotRead);
    return {};
  }
  std::string html;
  if (const LogResult made = AwardSheetWithLog(r, html); !made.Ok()) {
    ShowInfo(LogMessageText(made));
    return {};
  }
  TRichEdit page(nullptr, QStringLiteral("AntragText"));
  page.setHtml(QString::fromUtf8(html.data(), qsizetype(html.size())));
  return page.Print(QStringLiteral("Diplomantrag-%1").arg(r.GetInt(diplom::DipNr)));
}
