// Holding a company still while a backup reads it, so the archive shows the
// books at one instant: no posting half in it, no table half written.
//
// take():
//   1. the company's semaphore (SEMLOCK: no maintenance runs meanwhile and
//      no terminal enters the company);
//   2. postings left open by a terminal that died are completed;
//   3. every table of the company folder is opened shared (a table another
//      terminal holds exclusively stops the backup: it is being rebuilt);
//   4. the table lock of the document sequences (OrvNuDoc) first: from then
//      on no numbered posting starts (it waits for its sequence row), while
//      the postings already past their numbers go on; then the table lock
//      of every other table at once, taken only when no posting of the
//      company is running: while any journal is held, or a lock is refused,
//      the locks of the other tables are let go and the attempt starts
//      again a moment later, so a posting in progress always completes (it
//      needs those locks) and the backup waits for it; after a while every
//      lock is let go and the user is asked whether to go on waiting.
// While held, writers of other terminals wait for their record locks; a
// reader is never stopped. The activity table kbUsers is not locked (a
// terminal leaving the company must still be able to say so).
#pragma once

#include <string>
#include <vector>

namespace orv::datastore {
struct Session;
}

namespace orv::backup {

class CompanyHold {
 public:
  // `camino` is the company folder ("EMP00001").
  CompanyHold(datastore::Session& s, std::string camino);
  ~CompanyHold();
  CompanyHold(const CompanyHold&) = delete;
  CompanyHold& operator=(const CompanyHold&) = delete;

  // Takes everything; false (the user told why) when refused or given up.
  bool take();
  // Lets go of the table locks, the tables and the semaphore.
  void release();

 private:
  bool openTables();
  bool lockAll();
  void unlockAll();
  // Whether a posting runs in the company now (a held journal), or one was
  // left open since the last look (completed before the next attempt).
  bool postingsOpen(bool& dead);

  datastore::Session& s_;
  std::string camino_;
  int semaphore_ = -1;
  std::vector<int> areas_;
  int gate_ = 0;  // the work area of OrvNuDoc
};

}  // namespace orv::backup
