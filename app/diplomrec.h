// The award record DiplomRec: 796 bytes, shared by the award file QXDIPD and the import copy
// QXDIPDT. Strings are a length byte followed by the declared number of characters; dates are day
// numbers (-1 = no date; 0, a cleared record, shows as no date too).
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

constexpr int kDiplomRecLen = 796;

// A short-string field: offset of its length byte and its most characters.
struct StrField {
  int Offset;
  int Max;
};

namespace diplom {
inline constexpr StrField DName{8, 100};
inline constexpr StrField DAusgeber{109, 20};
inline constexpr StrField DAusschreibung{130, 50};
inline constexpr int Eindatum = 184;
inline constexpr int Editdatum = 188;
inline constexpr int AktDatum = 192;
inline constexpr StrField MVorname{196, 25};
inline constexpr StrField MNachname{222, 40};
inline constexpr StrField MLandKZ{263, 4};
inline constexpr StrField MPLZ{268, 8};
inline constexpr StrField MOrt{277, 30};
inline constexpr StrField MStrasse{308, 50};
inline constexpr StrField MHausnr{359, 8};
inline constexpr StrField MCall{368, 6};
inline constexpr StrField MAnrede{375, 5};
inline constexpr StrField Kurztext{381, 255};
inline constexpr StrField DPrefix{637, 4};
inline constexpr StrField DText{642, 10};
inline constexpr int RunNr = 4;
inline constexpr int DipNr = 656;
inline constexpr int Worked = 660;
inline constexpr StrField Punkte{661, 4};
inline constexpr StrField Punktziel{666, 4};
inline constexpr StrField EText{671, 10};
inline constexpr StrField QRT{682, 9};
inline constexpr int Eigen = 692;
}  // namespace diplom

// The day number a date field shows: 0 (a cleared record) is no date (-1), like -1 itself.
inline int32_t ShownDate(int32_t day) {
  return day == 0 ? -1 : day;
}

// A view on a 796-byte record buffer (owned elsewhere, for example registered with the database
// object).
class DiplomRec {
 public:
  explicit DiplomRec(uint8_t* bytes) : b_(bytes) {}

  uint8_t* Bytes() const { return b_; }
  void Clear() const { std::memset(b_, 0, kDiplomRecLen); }

  // Text longer than the field is cut.
  std::string Get(StrField f) const;
  // The same text without a copy, valid while the record's bytes are.
  std::string_view View(StrField f) const;
  void Set(StrField f, std::string_view text) const;

  int32_t GetInt(int offset) const;
  void SetInt(int offset, int32_t v) const;

  char GetChar(int offset) const { return static_cast<char>(b_[offset]); }
  void SetChar(int offset, char c) const { b_[offset] = static_cast<uint8_t>(c); }

 private:
  uint8_t* b_;
};

// An award record as a value: 796 bytes of its own. Records travel between the layers as values;
// only the owner of the award files (app/awardfiles.h) copies them in and out of the record
// files' buffers. Converts to a DiplomRec view for the routines that read one; the routines that
// write into a record take a WritableRec.
class AwardRecord {
 public:
  AwardRecord() { bytes_.fill(0); }
  explicit AwardRecord(const uint8_t* bytes) { std::memcpy(bytes_.data(), bytes, kDiplomRecLen); }

  DiplomRec View() const { return DiplomRec(const_cast<uint8_t*>(bytes_.data())); }
  operator DiplomRec() const { return View(); }  // NOLINT: a record is usable where a view is

  // Writing is for records that someone keeps: a write into a temporary (for example the copy
  // that AwardFiles::DiplomCurrent answers) would be lost, so it does not compile.
  uint8_t* Bytes() & { return bytes_.data(); }
  const uint8_t* Bytes() const& { return bytes_.data(); }
  void Clear() & { bytes_.fill(0); }

  std::string Get(StrField f) const { return View().Get(f); }
  void Set(StrField f, std::string_view text) & { View().Set(f, text); }
  int32_t GetInt(int offset) const { return View().GetInt(offset); }
  void SetInt(int offset, int32_t v) & { View().SetInt(offset, v); }
  char GetChar(int offset) const { return static_cast<char>(bytes_[offset]); }
  void SetChar(int offset, char c) & { bytes_[offset] = static_cast<uint8_t>(c); }

  bool operator==(const AwardRecord&) const = default;

 private:
  std::array<uint8_t, kDiplomRecLen> bytes_;
};

// The record a routine writes into: a view on a buffer (which someone keeps), or an award record
// that someone keeps. A const award record or a temporary does not convert, for the reason its own
// setters do not compile there: the write would be lost unnoticed. (A DiplomRec cannot tell: a
// const record converts to a view as any record does, for the routines that read.)
class WritableRec : public DiplomRec {
 public:
  WritableRec(const DiplomRec& view) : DiplomRec(view) {}   // NOLINT: a view is written into
  WritableRec(AwardRecord& rec) : DiplomRec(rec.View()) {}  // NOLINT: so is a kept record
  WritableRec(const AwardRecord&) = delete;
  WritableRec(AwardRecord&&) = delete;
};
