// SQLite in the durability class closest to ours: no journal, no sync, exclusive locking, every
// operation its own statement (autocommit). The award is a blob; its seven keys, built by the
// award file's own key routine, are columns with one index each.
#include <sqlite3.h>

#include <cstring>

#include "app/awardfiles.h"
#include "bench/stores.h"
#include "engine/dbobject.h"

namespace {

// Runs once per Open through sqlite3_exec, which executes every statement of the string in turn.
// The unique index on k1 makes a second insert with the same first key fail at its step, while k2
// to k7 may repeat.
constexpr const char* kSchema =
    "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA locking_mode=EXCLUSIVE;"
    "CREATE TABLE award(rec BLOB, k1 BLOB, k2 BLOB, k3 BLOB, k4 BLOB, k5 BLOB, k6 BLOB, k7 BLOB);"
    "CREATE UNIQUE INDEX award1 ON award(k1); CREATE INDEX award2 ON award(k2);"
    "CREATE INDEX award3 ON award(k3); CREATE INDEX award4 ON award(k4);"
    "CREATE INDEX award5 ON award(k5); CREATE INDEX award6 ON award(k6);"
    "CREATE INDEX award7 ON award(k7);";

// Indexes into kSql and stmt_, and kStmtCount sizes both arrays, so a new statement needs its enum
// entry and its SQL text at the same position.
enum Stmt { kInsert, kByDipNr, kWalk, kWindow, kByRunNr, kUpdate, kDelete, kCount, kStmtCount };

// The insert takes the record as ?1 and keys 1 to 7 as ?2 to ?8, which is what BindKey(s, k + 1,
// ...) in Insert relies on. The update rewrites only rec and k6, so the other key columns keep the
// values written at insert.
constexpr const char* kSql[kStmtCount] = {
    "INSERT INTO award VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
    "SELECT rec FROM award WHERE k5 = ?1",
    "SELECT rec FROM award ORDER BY k6",
    "SELECT rec FROM award WHERE k6 >= ?1 ORDER BY k6 LIMIT 30",
    "SELECT rowid, rec FROM award WHERE k1 = ?1",
    "UPDATE award SET rec = ?1, k6 = ?2 WHERE rowid = ?3",
    "DELETE FROM award WHERE rowid = ?1",
    "SELECT count(*) FROM award",
};

class SqliteStore : public Store {
 public:
  // Only the pointer is kept, so the caller's name string must outlive the store.
  SqliteStore(const char* name, bool batch) : name_(name), batch_(batch) {}
  const char* Name() const override { return name_; }
  // The batched variant takes part only in the insert phase; its other phases would be the same as
  // the plain variant's.
  bool Runs(Phase p) const override { return !batch_ || p == Phase::Insert; }

  void Open(const std::string& dir) override {
    if (sqlite3_open((dir + "/award.db").c_str(), &db_) != SQLITE_OK) Fail(name_, "open failed");
    Exec(kSchema);
    for (int i = 0; i < kStmtCount; ++i) {
      // Each statement is prepared once here and reused by every phase, which binds, steps and
      // resets it each time.
      if (sqlite3_prepare_v2(db_, kSql[i], -1, &stmt_[i], nullptr) != SQLITE_OK) Die(kSql[i]);
    }
  }

  void Close() override {
    // Statements are finalized before the close, since sqlite3_close returns SQLITE_BUSY while any
    // prepared statement is still open.
    for (sqlite3_stmt*& s : stmt_) sqlite3_finalize(s), s = nullptr;
    if (sqlite3_close(db_) != SQLITE_OK) Die("close");
    db_ = nullptr;
  }

 private:
  [[noreturn]] void Die(const char* what) const {
    Fail(name_, std::string(what) + ": " + sqlite3_errmsg(db_));
  }
  void Exec(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Die(sql);
  }
  void BindKey(sqlite3_stmt* s, int col, const IFDKeyStr& key) {
    // SQLITE_TRANSIENT makes SQLite copy the key, which matters because the keys passed in are
    // temporaries that end before the step.
    sqlite3_bind_blob(s, col, key.Chars, key.Len, SQLITE_TRANSIENT);
  }
  void BindRecord(sqlite3_stmt* s, int col, const uint8_t* rec) {
    // SQLITE_STATIC makes no copy, so the record bytes must stay unchanged until the step that
    // uses them; in Change, `rec` is not touched again before Done.
    sqlite3_bind_blob(s, col, rec, kDiplomRecLen, SQLITE_STATIC);
  }
  // Steps a statement that must end without rows, then readies it for the next use.
  void Done(sqlite3_stmt* s) {
    // An insert that breaks the unique index on k1 returns a constraint error here and ends the
    // benchmark.
    if (sqlite3_step(s) != SQLITE_DONE) Die("step");
    sqlite3_reset(s);
  }
  const uint8_t* RowRecord(sqlite3_stmt* s, int col) {
    // The length is read before the blob pointer; any other length means the row does not hold a
    // whole award.
    if (sqlite3_column_bytes(s, col) != kDiplomRecLen) Die("record of wrong length");
    return static_cast<const uint8_t*>(sqlite3_column_blob(s, col));
  }

  void Insert(const Workload& w, Checksum& ck) override {
    // Without a batch, each statement commits on its own.
    if (batch_) Exec("BEGIN");
    sqlite3_stmt* s = stmt_[kInsert];
    for (const RecordBytes& r : w.Records) {
      BindRecord(s, 1, r.data());
      // Key k goes to parameter k + 1, so key 1 lands in column k1.
      for (uint16_t k = 1; k <= 7; ++k) BindKey(s, k + 1, DiplomKeys(r.data(), k));
      Done(s);
      ck.AddRecord(r.data());
    }
    if (batch_) Exec("COMMIT");
  }

  void Lookup(const Workload& w, Checksum& ck) override {
    sqlite3_stmt* s = stmt_[kByDipNr];
    for (int32_t dipNr : w.LookupDipNrs) {
      BindKey(s, 1, LongToKey(dipNr));
      // Every number looked up must exist, or the run ends. Only the first row is read, because k5
      // has no unique index.
      if (sqlite3_step(s) != SQLITE_ROW) Die("lookup by award number");
      ck.AddRecord(RowRecord(s, 0));
      sqlite3_reset(s);
    }
  }

  // Reads every row of a started statement in order.
  void ReadRows(sqlite3_stmt* s, Checksum& ck) {
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) ck.AddInOrder(RowRecord(s, 0));
    if (rc != SQLITE_DONE) Die("ordered read");
    // The reset lets Windows rebind the same statement for its next start.
    sqlite3_reset(s);
  }

  // The k6 order is a single defined order because the workload checks that names are unique in
  // key 6.
  void Walk(Checksum& ck) override { ReadRows(stmt_[kWalk], ck); }

  void Windows(const Workload& w, Checksum& ck) override {
    for (const IFDKeyStr& start : w.WindowStarts) {
      BindKey(stmt_[kWindow], 1, start);
      ReadRows(stmt_[kWindow], ck);
    }
  }

  // The award of a running number into `rec`; answers its rowid.
  sqlite3_int64 ReadByRunNr(int32_t runNr, RecordBytes& rec) {
    sqlite3_stmt* s = stmt_[kByRunNr];
    BindKey(s, 1, LongToKey(runNr));
    if (sqlite3_step(s) != SQLITE_ROW) Die("lookup by running number");
    const sqlite3_int64 rowid = sqlite3_column_int64(s, 0);
    // The record is copied out because the column pointer is no longer valid after sqlite3_reset.
    std::memcpy(rec.data(), RowRecord(s, 1), kDiplomRecLen);
    sqlite3_reset(s);
    return rowid;
  }

  void Change(const Workload& w, Checksum& ck) override {
    sqlite3_stmt* s = stmt_[kUpdate];
    RecordBytes rec;
    for (const NameChange& c : w.Changes) {
      const sqlite3_int64 rowid = ReadByRunNr(c.RunNr, rec);
      // Only the name changes, so only k6, the name key, is derived again from the changed record.
      DiplomRec(rec.data()).Set(diplom::DName, c.NewName);
      BindRecord(s, 1, rec.data());
      BindKey(s, 2, DiplomKeys(rec.data(), kKeyName));
      sqlite3_bind_int64(s, 3, rowid);
      Done(s);
      ck.AddRecord(rec.data());
    }
  }

  void Delete(const Workload& w, Checksum& ck) override {
    sqlite3_stmt* s = stmt_[kDelete];
    RecordBytes rec;
    for (int32_t runNr : w.Deletions) {
      // ReadByRunNr uses its own statement and finishes before the delete is bound. The record
      // read before deleting goes into the checksum, so deletions are compared by their content.
      sqlite3_bind_int64(s, 1, ReadByRunNr(runNr, rec));
      Done(s);
      ck.AddRecord(rec.data());
    }
    // Live is the row count left after all deletions.
    if (sqlite3_step(stmt_[kCount]) != SQLITE_ROW) Die("count");
    ck.Live = static_cast<uint64_t>(sqlite3_column_int64(stmt_[kCount], 0));
    sqlite3_reset(stmt_[kCount]);
  }

  const char* name_;
  bool batch_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_[kStmtCount] = {};
};

}  // namespace

std::unique_ptr<Store> MakeSqliteStore(const char* name, bool batchInserts) {
  return std::make_unique<SqliteStore>(name, batchInserts);
}
