// Our engine, driven through the award file exactly as the program opens and uses it.
#include <cstring>

#include "app/awardfiles.h"
#include "bench/stores.h"
#include "engine/dbobject.h"
#include "engine/engineerrors.h"
#include "engine/opframe.h"

namespace {

// Returns true for every name and situation. Open installs it as the engine's default ask
// procedure, and Close removes it again.
bool CreateWithoutAsking(std::string_view /*name*/, uint8_t /*situation*/) {
  return true;
}

class EngineStore : public Store {
 public:
  EngineStore(const char* name, uint16_t pageBuffers) : name_(name), pageBuffers_(pageBuffers) {}
  const char* Name() const override { return name_; }

  // The order matters: the data directory and ask procedure are set before InitEngine, and the
  // engine is running before the award file is opened. Check runs after OpenDiplomFile as well, so
  // a nonzero IFDResult fails even when the open returned true. buffer_ is the file's record
  // buffer, and every later operation reads from it and writes to it.
  void Open(const std::string& dir) override {
    SetDataDir(dir + "/");
    SetDefaultAskProc(CreateWithoutAsking);
    InitEngine(0, pageBuffers_, 32);
    Check("InitEngine");
    if (!Awards().OpenDiplomFile()) Fail(name_, "the award file cannot be opened");
    Check("OpenDiplomFile");
    file_ = Awards().DiplomFile();
    buffer_ = static_cast<uint8_t*>(file_->RecordBuffer());  // the engine's own interface
  }

  // Undoes Open in reverse order. The file is closed before ExitEngine, and only after that are
  // the ask procedure and data directory cleared.
  void Close() override {
    Awards().CloseDiplomFile();
    ExitEngine();
    Check("ExitEngine");
    SetDefaultAskProc(nullptr);
    SetDataDir("");
  }

 private:
  // IFDResult holds the result class of the last engine call. Any nonzero class ends the run with
  // a message such as "Add failed, class 2".
  void Check(const char* what) const {
    if (IFDResult != 0)
      Fail(name_, std::string(what) + " failed, class " + std::to_string(IFDResult));
  }

  // True at the normal end of an index walk; any other failure ends the benchmark.
  bool AtEnd(const char* what) const {
    if (IFDResult == 0) return false;
    IFDErrorEntry entry;
    GetEntry(WorstEntry(), entry);
    // Only class 1 whose worst error entry is kErrEndOfIndex counts as the end. Every other
    // nonzero result goes on to Check, which reports it.
    if (IFDResult == 1 && entry.Code == kErrEndOfIndex) return true;
    Check(what);
    return false;
  }

  // ClearRecord empties the buffer before exactly kDiplomRecLen bytes are copied in. Add stores
  // whatever the buffer holds, and the checksum is taken from the same buffer afterwards.
  void Insert(const Workload& w, Checksum& ck) override {
    for (const RecordBytes& r : w.Records) {
      file_->ClearRecord();
      std::memcpy(buffer_, r.data(), kDiplomRecLen);
      file_->Add();
      Check("Add");
      ck.AddRecord(buffer_);
    }
  }

  void Lookup(const Workload& w, Checksum& ck) override {
    for (int32_t dipNr : w.LookupDipNrs) {
      // The checksum is read from buffer_, where FindRec is expected to leave the award it found.
      file_->FindRec(kKeyDipNr, LongToKey(dipNr));
      Check("FindRec by award number");
      ck.AddRecord(buffer_);
    }
  }

  void Walk(Checksum& ck) override {
    // AtEnd judges the result of the previous FirstRec or NextRec before each record is counted,
    // so the record at the end of the index is never added.
    for (file_->FirstRec(kKeyName); !AtEnd("NextRec"); file_->NextRec(kKeyName)) {
      ck.AddInOrder(buffer_);
    }
  }

  void Windows(const Workload& w, Checksum& ck) override {
    for (const IFDKeyStr& start : w.WindowStarts) {
      file_->SearchRec(kKeyName, start);
      // AtEnd first tests the SearchRec, then each NextRec. NextRec is skipped after the last row,
      // so a window of 3 rows makes one SearchRec and two NextRec calls.
      for (int row = 0; row < kWindowRows && !AtEnd("SearchRec/NextRec"); ++row) {
        ck.AddInOrder(buffer_);
        if (row + 1 < kWindowRows) file_->NextRec(kKeyName);
      }
    }
  }

  // Positions the record buffer on the award with this running number. Change and Delete both rely
  // on it.
  void FindByRunNr(int32_t runNr) {
    file_->FindRec(kKeyRunNr, LongToKey(runNr));
    Check("FindRec by running number");
  }

  void Change(const Workload& w, Checksum& ck) override {
    for (const NameChange& c : w.Changes) {
      FindByRunNr(c.RunNr);
      // The name is edited in place in the found record, and Change writes that buffer back.
      DiplomRec(buffer_).Set(diplom::DName, c.NewName);
      file_->Change();
      Check("Change");
      ck.AddRecord(buffer_);
    }
  }

  void Delete(const Workload& w, Checksum& ck) override {
    for (int32_t runNr : w.Deletions) {
      FindByRunNr(runNr);
      // The record is added before Delete so that the checksum sees it as it was found.
      ck.AddRecord(buffer_);
      file_->Delete(DeleteThen::kStay);
      Check("Delete");
    }
    // The live count is read once, after all deletions.
    ck.Live = static_cast<uint64_t>(file_->LiveRecordCount());
    Check("LiveRecordCount");
  }

  // The pointer is stored, not the text, so the caller's string must outlive the store.
  const char* name_;
  uint16_t pageBuffers_;
  // Both stay null until Open and are only valid between Open and Close.
  IFDFile* file_ = nullptr;
  uint8_t* buffer_ = nullptr;
};

}  // namespace

std::unique_ptr<Store> MakeEngineStore(const char* name, uint16_t pageBuffers) {
  return std::make_unique<EngineStore>(name, pageBuffers);
}
