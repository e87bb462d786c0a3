#include "userlog/qsofile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <tuple>

#include "engine/dateconv.h"
#include "userlog/oldlog.h"
#include "userlog/prefault.h"
#include "userlog/wholefile.h"

namespace {

constexpr std::string_view kFirstLine = "Diplome log\r\n";
constexpr std::string_view kForm = "2";
// The fewest bytes a contact takes: its eleven fields, empty but the date, and <EOR>.
constexpr size_t kLeastContactBytes = 100;

// Fields 2 to 11 of a contact: the named members in the file's order (QSO_DATE is first).
constexpr std::pair<std::string_view, std::string Qso::*> kMembers[] = {
    {"CALL", &Qso::Call},        {"TIME_ON", &Qso::Time},     {"BAND", &Qso::Band},
    {"MODE", &Qso::Mode},        {"SUBMODE", &Qso::Submode},  {"FREQ", &Qso::Freq},
    {"RST_SENT", &Qso::RstSent}, {"RST_RCVD", &Qso::RstRcvd}, {"DXCC", &Qso::Dxcc},
    {"COUNTRY", &Qso::Country}};

void PutField(std::string& out, std::string_view name, std::string_view value) {
  char len[24];
  const auto end = std::to_chars(len, len + sizeof len, value.size()).ptr;
  out += '<';
  out += name;
  out += ':';
  out.append(len, end);
  out += '>';
  out += value;
  out += ' ';
}

void PutContact(std::string& out, const Qso& q) {
  PutField(out, "QSO_DATE", AdifDateText(q.Date));
  for (const auto& [name, member] : kMembers) PutField(out, name, q.*member);
  for (const FieldView& f : q.Fields) PutField(out, f.Name, f.Value);
  out += "<EOR>\r\n";
}

std::string Header(size_t count) {
  std::string out(kFirstLine);
  PutField(out, "ADIF_VER", "3.1.4");
  PutField(out, "PROGRAMID", "Diplome");
  PutField(out, "APP_DIPLOME_LOGFORM", kForm);
  PutField(out, "APP_DIPLOME_QSOS", std::to_string(count));
  out += "<EOH>\r\n";
  return out;
}

// ---- Reading: the file exactly as written above ------------------------------------------------

class LogParser {
 public:
  explicit LogParser(std::string_view bytes) : s_(bytes) {}

  LogResult Parse(std::vector<Qso>& qsos) {
    if (s_.substr(0, kFirstLine.size()) != kFirstLine) return Damaged();
    pos_ = kFirstLine.size();
    std::string_view name, value, form, count;
    while (NextField(name, value)) {
      if (name == "APP_DIPLOME_LOGFORM") form = value;
      if (name == "APP_DIPLOME_QSOS") count = value;
    }
    if (name != "EOH" || form != kForm) return Damaged();
    size_t n = 0;
    if (std::from_chars(count.data(), count.data() + count.size(), n).ptr !=
            count.data() + count.size() ||
        count.empty()) {
      return Damaged();
    }
    // The header's count is taken for room only as far as the file can hold that many contacts:
    // a damaged count is refused below like any other fault, never asked for as memory.
    if (n > (s_.size() - pos_) / kLeastContactBytes) return Damaged();
    qsos.clear();
    qsos.reserve(n);
    PrefaultForWriting(qsos.data(), n * sizeof(Qso));
    for (size_t i = 0; i < n; ++i) {
      qsos.emplace_back();
      if (!Contact(qsos.back())) return Damaged();
    }
    SkipSpace();
    return pos_ == s_.size() ? LogResult{} : Damaged();
  }

 private:
  LogResult Damaged() const {
    const size_t at = std::min(pos_, s_.size());
    const int line = 1 + static_cast<int>(std::count(s_.begin(), s_.begin() + at, '\n'));
    return LogResult::Fail(LogError::kLogDamaged).At(kLogFileName, line);
  }

  void SkipSpace() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\r' || s_[pos_] == '\n')) ++pos_;
  }

  // The next field; false at a tag without a length (EOH, EOR: `name`) or where there is none
  // (`name` empty).
  bool NextField(std::string_view& name, std::string_view& value) {
    SkipSpace();
    name = {};
    if (pos_ >= s_.size() || s_[pos_] != '<') return false;
    const size_t close = s_.find('>', pos_);
    if (close == std::string_view::npos) return false;
    const std::string_view tag = s_.substr(pos_ + 1, close - pos_ - 1);
    const size_t colon = tag.find(':');
    name = tag.substr(0, colon);
    if (colon == std::string_view::npos) {
      pos_ = close + 1;
      return false;
    }
    size_t len = 0;
    const char* end = tag.data() + tag.size();
    if (std::from_chars(tag.data() + colon + 1, end, len).ptr != end || colon + 1 == tag.size() ||
        len > s_.size() - close - 1) {
      name = {};
      return false;
    }
    value = s_.substr(close + 1, len);
    pos_ = close + 1 + len;
    return true;
  }

  bool Contact(Qso& q) {
    std::string_view name, value;
    if (!NextField(name, value) || name != "QSO_DATE" || !Date(value, q.Date)) return false;
    for (const auto& [member, field] : kMembers) {
      if (!NextField(name, value) || name != member) return false;
      q.*field = value;
    }
    // The further fields are found first, so that the contact gets room for exactly them.
    further_.clear();
    size_t bytes = 0;
    while (NextField(name, value)) {
      further_.push_back({name, value});
      bytes += name.size() + value.size();
    }
    q.Fields.Reserve(bytes, further_.size());
    for (const FieldView& f : further_) q.Fields.Add(f.Name, f.Value);
    return name == "EOR";
  }

  static bool Date(std::string_view s, int32_t& date) {
    int y = 0, m = 0, d = 0;
    const auto num = [&](size_t at, size_t n, int& v) {
      return std::from_chars(s.data() + at, s.data() + at + n, v).ptr == s.data() + at + n;
    };
    if (s.size() != 8 || !num(0, 4, y) || !num(4, 2, m) || !num(6, 2, d)) return false;
    date = DayNumberOf(d, m, y);
    return date != NoDate;
  }

  std::string_view s_;
  size_t pos_ = 0;
  std::vector<FieldView> further_;  // of the contact being read
};

// The bytes of the log file: 1 read, 0 there is none, -1 it cannot be read.
int ReadLogFile(std::string& bytes) {
  if (ReadWholeFile(kLogFileName, bytes)) return 1;
  return errno == ENOENT ? 0 : -1;
}

}  // namespace

bool LogOrderLess(const Qso& a, const Qso& b) {
  if (a.Date != b.Date) return a.Date < b.Date;
  const int t = a.Time.compare(b.Time);
  if (t != 0) return t < 0;
  return std::tie(a.Call, a.Band, a.Mode) < std::tie(b.Call, b.Band, b.Mode);
}

std::string LogFileBytes(const std::vector<Qso>& qsos) {
  std::string out = Header(qsos.size());
  for (const Qso& q : qsos) PutContact(out, q);
  return out;
}

LogResult ParseLogFile(std::string_view bytes, std::vector<Qso>& qsos) {
  const LogResult r = LogParser(bytes).Parse(qsos);
  if (!r.Ok()) qsos.clear();
  return r;
}

LogResult LoadLog(std::vector<Qso>& qsos) {
  qsos.clear();
  std::string bytes;
  const int read = ReadLogFile(bytes);
  if (read < 0) return LogResult::Fail(LogError::kFileUnreadable).At(kLogFileName);
  if (read > 0) {
    const LogResult parsed = ParseLogFile(bytes, qsos);
    // Written in log order; a file put in another order by hand is put back in it.
    if (!std::is_sorted(qsos.begin(), qsos.end(), LogOrderLess)) {
      std::stable_sort(qsos.begin(), qsos.end(), LogOrderLess);
    }
    return parsed;
  }
  LogResult old = ReadOldLog(qsos);
  if (old.Ok()) std::stable_sort(qsos.begin(), qsos.end(), LogOrderLess);
  return old;
}

LogResult SaveLog(const std::vector<Qso>& qsos) {
  WholeFileWriter file(kLogFileName);
  file.Append(Header(qsos.size()));
  std::string line;
  for (const Qso& q : qsos) {
    line.clear();
    PutContact(line, q);
    file.Append(line);
  }
  if (file.Commit()) return {};
  return LogResult::Fail(LogError::kFileNotWritten).At(kLogFileName);
}

LogResult ForEachQso(const std::function<void(const Qso&)>& visit) {
  std::vector<Qso> qsos;
  const LogResult r = LoadLog(qsos);
  if (r.Ok()) {
    for (const Qso& q : qsos) visit(q);
  }
  return r;
}

int32_t LogQsoCount() {
  std::vector<Qso> qsos;
  return LoadLog(qsos).Ok() ? static_cast<int32_t>(qsos.size()) : -1;
}
