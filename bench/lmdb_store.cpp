// LMDB: the award under key 1 in the main database, and for each of keys 2 to 7 a
// duplicate-sorted database from that key to key 1. No sync; one write transaction per operation.
#include <lmdb.h>

#include <cstring>

#include "app/awardfiles.h"
#include "bench/stores.h"
#include "engine/dbobject.h"

namespace {

// Sets the upper limit of the map, and so of the whole database: 4 << 30 = 4,294,967,296 bytes.
constexpr size_t kMapSize = size_t{4} << 30;

MDB_val Val(const IFDKeyStr& key) {
  // The MDB_val points into the key's own bytes without copying them, so the IFDKeyStr must
  // outlive every use of the value.
  return {key.Len, const_cast<uint8_t*>(key.Chars)};
}

class LmdbStore : public Store {
 public:
  const char* Name() const override { return "lmdb"; }

  // dbi_[1] is the "award" database and dbi_[2] to dbi_[7] are "key2" to "key7". dbi_[0] stays
  // unused, and the limit of 8 databases covers these seven. All are created in one write
  // transaction and committed together.
  void Open(const std::string& dir) override {
    Ok(mdb_env_create(&env_), "env_create");
    Ok(mdb_env_set_mapsize(env_, kMapSize), "set_mapsize");
    Ok(mdb_env_set_maxdbs(env_, 8), "set_maxdbs");
    Ok(mdb_env_open(env_, dir.c_str(), MDB_NOSYNC, 0644), "env_open");
    MDB_txn* txn = Begin(0);
    Ok(mdb_dbi_open(txn, "award", MDB_CREATE, &dbi_[1]), "dbi_open");
    for (int k = 2; k <= 7; ++k) {
      const std::string name = "key" + std::to_string(k);
      Ok(mdb_dbi_open(txn, name.c_str(), MDB_CREATE | MDB_DUPSORT, &dbi_[k]), "dbi_open");
    }
    Commit(txn);
  }

  void Close() override {
    // Closing the environment also releases every dbi handle.
    mdb_env_close(env_);
    env_ = nullptr;
  }

 private:
  void Ok(int rc, const char* what) const {
    if (rc != MDB_SUCCESS) Fail("lmdb", std::string(what) + ": " + mdb_strerror(rc));
  }
  // A null parent makes this a top-level transaction.
  MDB_txn* Begin(unsigned flags) {
    MDB_txn* txn = nullptr;
    Ok(mdb_txn_begin(env_, nullptr, flags, &txn), "txn_begin");
    return txn;
  }
  void Commit(MDB_txn* txn) { Ok(mdb_txn_commit(txn), "txn_commit"); }

  // The award stored under a key-1 value.
  const uint8_t* Get(MDB_txn* txn, MDB_val key1) {
    // The returned pointer points into the map and is valid only while the transaction lasts and
    // the data is not modified. Change and Delete therefore copy it before writing.
    MDB_val data;
    Ok(mdb_get(txn, dbi_[1], &key1, &data), "get");
    if (data.mv_size != kDiplomRecLen) Fail("lmdb", "record of wrong length");
    return static_cast<const uint8_t*>(data.mv_data);
  }

  // With MDB_DUPSORT, awards that share a secondary key are stored as separate sorted values under
  // that key.
  void PutKey(MDB_txn* txn, int k, const uint8_t* rec, MDB_val key1) {
    const IFDKeyStr key = DiplomKeys(rec, k);
    MDB_val kv = Val(key);
    Ok(mdb_put(txn, dbi_[k], &kv, &key1, 0), "put key");
  }

  // Deletes only the exact pair of this secondary key and this running-number key, so other awards
  // sharing the key are kept.
  void DelKey(MDB_txn* txn, int k, const uint8_t* rec, MDB_val key1) {
    const IFDKeyStr key = DiplomKeys(rec, k);
    MDB_val kv = Val(key);
    Ok(mdb_del(txn, dbi_[k], &kv, &key1), "del key");
  }

  void Insert(const Workload& w, Checksum& ck) override {
    for (const RecordBytes& r : w.Records) {
      MDB_txn* txn = Begin(0);
      const IFDKeyStr k1 = DiplomKeys(r.data(), kKeyRunNr);
      MDB_val key1 = Val(k1);
      MDB_val data{kDiplomRecLen, const_cast<uint8_t*>(r.data())};
      // MDB_NOOVERWRITE makes a repeated running-number key fail through Ok instead of replacing
      // the stored award.
      Ok(mdb_put(txn, dbi_[1], &key1, &data, MDB_NOOVERWRITE), "put");
      for (int k = 2; k <= 7; ++k) PutKey(txn, k, r.data(), key1);
      Commit(txn);
      ck.AddRecord(r.data());
    }
  }

  // One read transaction per lookup, renewed as an application that reads often would.
  void Lookup(const Workload& w, Checksum& ck) override {
    MDB_txn* txn = Begin(MDB_RDONLY);
    // The transaction is reset at once and renewed before each lookup. Each lookup then sees the
    // latest committed data while the same handle is reused.
    mdb_txn_reset(txn);
    for (int32_t dipNr : w.LookupDipNrs) {
      Ok(mdb_txn_renew(txn), "txn_renew");
      const IFDKeyStr k5 = LongToKey(dipNr);
      MDB_val key = Val(k5);
      MDB_val key1;
      // On a duplicate-sorted database, mdb_get returns the first running-number key stored under
      // the award number.
      Ok(mdb_get(txn, dbi_[kKeyDipNr], &key, &key1), "get by award number");
      ck.AddRecord(Get(txn, key1));
      mdb_txn_reset(txn);
    }
    mdb_txn_abort(txn);
  }

  // Reads up to `limit` awards in key-6 order from the cursor's position (op gives the first).
  void ReadInOrder(MDB_txn* txn, MDB_val key, MDB_cursor_op first, int limit, Checksum& ck) {
    MDB_cursor* cur = nullptr;
    Ok(mdb_cursor_open(txn, dbi_[kKeyName], &cur), "cursor_open");
    MDB_val key1;
    // MDB_FIRST ignores the key, while MDB_SET_RANGE starts at the first key greater than or equal
    // to it. MDB_NOTFOUND at any point ends the loop normally.
    int rc = mdb_cursor_get(cur, &key, &key1, first);
    for (int n = 0; rc == MDB_SUCCESS && n < limit; ++n) {
      ck.AddInOrder(Get(txn, key1));
      if (n + 1 < limit) rc = mdb_cursor_get(cur, &key, &key1, MDB_NEXT);
    }
    if (rc != MDB_SUCCESS && rc != MDB_NOTFOUND) Ok(rc, "cursor_get");
    mdb_cursor_close(cur);
  }

  void Walk(Checksum& ck) override {
    MDB_txn* txn = Begin(MDB_RDONLY);
    // A limit of 1 << 30 = 1,073,741,824 lets the walk reach the end of the database.
    ReadInOrder(txn, MDB_val{}, MDB_FIRST, 1 << 30, ck);
    mdb_txn_abort(txn);
  }

  void Windows(const Workload& w, Checksum& ck) override {
    for (const IFDKeyStr& start : w.WindowStarts) {
      MDB_txn* txn = Begin(MDB_RDONLY);
      ReadInOrder(txn, Val(start), MDB_SET_RANGE, kWindowRows, ck);
      mdb_txn_abort(txn);
    }
  }

  void Change(const Workload& w, Checksum& ck) override {
    RecordBytes rec;
    for (const NameChange& c : w.Changes) {
      MDB_txn* txn = Begin(0);
      const IFDKeyStr k1 = LongToKey(c.RunNr);
      MDB_val key1 = Val(k1);
      // The award is copied out first, because the name key must be deleted using the old name
      // before Set changes it. Only the name key is rewritten, since the other keys do not depend
      // on the name.
      std::memcpy(rec.data(), Get(txn, key1), kDiplomRecLen);
      DelKey(txn, kKeyName, rec.data(), key1);
      DiplomRec(rec.data()).Set(diplom::DName, c.NewName);
      PutKey(txn, kKeyName, rec.data(), key1);
      MDB_val data{kDiplomRecLen, rec.data()};
      // Flags 0 overwrite the stored award under the same running number.
      Ok(mdb_put(txn, dbi_[1], &key1, &data, 0), "put");
      Commit(txn);
      ck.AddRecord(rec.data());
    }
  }

  void Delete(const Workload& w, Checksum& ck) override {
    RecordBytes rec;
    for (int32_t runNr : w.Deletions) {
      MDB_txn* txn = Begin(0);
      const IFDKeyStr k1 = LongToKey(runNr);
      MDB_val key1 = Val(k1);
      // The copy supplies all six secondary keys. These are deleted before the award itself is
      // removed.
      std::memcpy(rec.data(), Get(txn, key1), kDiplomRecLen);
      for (int k = 2; k <= 7; ++k) DelKey(txn, k, rec.data(), key1);
      Ok(mdb_del(txn, dbi_[1], &key1, nullptr), "del");
      Commit(txn);
      ck.AddRecord(rec.data());
    }
    // The live count is taken from the main database's entry count, in a fresh read transaction
    // after every deletion has been committed.
    MDB_txn* txn = Begin(MDB_RDONLY);
    MDB_stat st;
    Ok(mdb_stat(txn, dbi_[1], &st), "stat");
    ck.Live = st.ms_entries;
    mdb_txn_abort(txn);
  }

  MDB_env* env_ = nullptr;
  MDB_dbi dbi_[8] = {};
};

}  // namespace

// Creates a store with no environment yet. Open must be called before any other operation.
std::unique_ptr<Store> MakeLmdbStore() {
  return std::make_unique<LmdbStore>();
}
