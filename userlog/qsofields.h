// The further fields of a contact (every field but its named members), packed: a log holds
// hundreds of thousands of contacts, and a list of name and value strings cost several times what
// the fields themselves hold.
//
// All the fields are in one buffer, one after the other in their order:
//
//   Bytes   Content
//   1…5     the name's length in bytes (7 bits a byte, least significant first; the high bit
//           tells that another byte follows)
//   n       the name (upper case as read)
//   1…5     the value's length in bytes, as the name's
//   n       the value (UTF-8)
//
// Invariants:
//   1. The buffer is exactly a sequence of such entries: nothing before, between or after them.
//   2. Two lists of the same fields in the same order have the same bytes, so equality is the
//      buffers' equality.
//   3. A name may occur more than once; Find and Set take the first of that name.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <iosfwd>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "userlog/adif.h"

// One field of a QsoFields, as views into its buffer (valid until the list is changed).
struct FieldView {
  std::string_view Name, Value;

  bool operator==(const FieldView&) const = default;
  explicit operator AdifField() const { return {std::string(Name), std::string(Value)}; }
};
std::ostream& operator<<(std::ostream& out, const FieldView& f);

class QsoFields {
 public:
  class const_iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = FieldView;
    using difference_type = std::ptrdiff_t;
    using pointer = const FieldView*;
    using reference = const FieldView&;

    const_iterator() = default;
    const_iterator(std::string_view buf, size_t at) : buf_(buf), at_(at) { Read(); }
    const FieldView& operator*() const { return field_; }
    const FieldView* operator->() const { return &field_; }
    const_iterator& operator++() {
      at_ = next_;
      Read();
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const const_iterator& o) const { return at_ == o.at_; }

   private:
    void Read();

    std::string_view buf_;
    size_t at_ = 0, next_ = 0;
    FieldView field_;
  };
  using iterator = const_iterator;
  using value_type = FieldView;

  QsoFields() = default;
  QsoFields(std::initializer_list<AdifField> fields);
  QsoFields(const std::vector<AdifField>& fields);  // NOLINT: a list of fields is one

  const_iterator begin() const { return {buf_, 0}; }
  const_iterator end() const { return {buf_, buf_.size()}; }
  bool empty() const { return buf_.empty(); }
  size_t size() const;

  // Adds a field at the end.
  void Add(std::string_view name, std::string_view value);
  void push_back(const AdifField& field) { Add(field.Name, field.Value); }
  // Room for fields of that many bytes of names and values in all, `count` of them.
  void Reserve(size_t nameAndValueBytes, size_t count);
  // The value of the first field of that name; false when there is none.
  bool Find(std::string_view name, std::string_view& value) const;
  // The first field of that name gets the value; without one, the field is added at the end.
  void Set(std::string_view name, std::string_view value);
  // The place of a field of that name: the field at `hint` when it has that name, else the first
  // (npos when there is none). A file imported again has its fields in the order of the log's.
  size_t IndexOf(std::string_view name, size_t hint) const;
  std::string_view ValueAt(size_t index) const;
  void SetAt(size_t index, std::string_view value);
  // Removes every field of that name.
  void Remove(std::string_view name);

  bool operator==(const QsoFields& o) const { return buf_ == o.buf_; }
  friend bool operator==(const QsoFields& a, const std::vector<AdifField>& b);

 private:
  std::string buf_;
};
