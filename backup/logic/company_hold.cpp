// Holding a company still for a backup.
#include "backup/logic/company_hold.h"

#include <chrono>
#include <filesystem>
#include <thread>

#include "datastore/logic/journal_file.h"
#include "datastore/logic/journal_recovery.h"
#include "datastore/logic/open_table.h"
#include "datastore/logic/paths.h"
#include "datastore/logic/semaphore.h"
#include "datastore/logic/session.h"
#include "datastore/logic/text_util.h"
#include "tables/work_area.h"

namespace orv::backup {

namespace fs = std::filesystem;
using datastore::Session;

namespace {

constexpr auto kAskAfter = std::chrono::seconds(15);
constexpr auto kPause = std::chrono::milliseconds(20);

// G_CAMINO names the company for the semaphore, and is put back.
class FolderScope {
 public:
  FolderScope(Session& s, const std::string& camino) : s_(s), saved_(s.companyFolder()) {
    s_.rt.vars().declarePublic("G_CAMINO", expr::Value(camino));
  }
  ~FolderScope() { s_.rt.vars().set("G_CAMINO", expr::Value(saved_)); }
  FolderScope(const FolderScope&) = delete;
  FolderScope& operator=(const FolderScope&) = delete;

 private:
  Session& s_;
  std::string saved_;
};

}  // namespace

CompanyHold::CompanyHold(Session& s, std::string camino) : s_(s), camino_(std::move(camino)) {}

CompanyHold::~CompanyHold() { release(); }

void CompanyHold::release() {
  unlockAll();
  for (int n : areas_) s_.ws.close(n);
  areas_.clear();
  gate_ = 0;
  if (semaphore_ != datastore::kNoSemaphore) datastore::SEMUNLOCK(s_, semaphore_);
  semaphore_ = datastore::kNoSemaphore;
}

bool CompanyHold::take() {
  {
    FolderScope scope(s_, camino_ + "\\");
    semaphore_ = datastore::SEMLOCK(s_, 5);
  }
  if (semaphore_ == datastore::kNoSemaphore) return false;
  datastore::recoverCompanyPostings(s_, camino_ + "\\");
  if (!openTables() || !lockAll()) {
    release();
    return false;
  }
  return true;
}

bool CompanyHold::openTables() {
  auto dir = datastore::resolvePath(s_, camino_);
  if (!dir) return false;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(*dir, ec)) {
    const std::string name = e.path().filename().string();
    if (e.is_symlink(ec) || !e.is_regular_file(ec) || name.size() < 5 ||
        !datastore::equalsIgnoreCase(name.substr(name.size() - 4), ".dbf") ||
        datastore::equalsIgnoreCase(name, "kbUsers.dbf"))
      continue;
    auto area = datastore::openTable(
        s_, {datastore::GETNEWALIAS(s_, "Resp"), camino_ + "\\" + name, false, {}, /*askOnBusy=*/false});
    if (!area) {
      s_.ui.message(area.status().isBusy()
                        ? "La tabla " + name + " está en uso exclusivo por otra terminal.;Por favor reintente más tarde."
                        : "No se pudo abrir la tabla " + name + ".;" + area.status().toString(),
                    "Atención.....", ui::Icon::Stop);
      return false;
    }
    areas_.push_back((*area)->number());
    if (datastore::equalsIgnoreCase(name, "OrvNuDoc.dbf")) gate_ = (*area)->number();
  }
  return true;
}

void CompanyHold::unlockAll() {
  for (int n : areas_)
    if (tables::WorkArea* a = s_.ws.area(n)) a->unlockAll();
}

bool CompanyHold::postingsOpen(bool& dead) {
  auto dir = datastore::resolvePath(s_, camino_);
  if (!dir) return false;
  bool open = false;
  for (const fs::path& j : datastore::journalFiles(*dir)) {
    if (datastore::JournalFile::isHeld(j)) {
      open = true;
    } else if (fs::exists(j)) {
      open = dead = true;
    }
  }
  return open;
}

bool CompanyHold::lockAll() {
  auto deadline = std::chrono::steady_clock::now() + kAskAfter;
  tables::WorkArea* gate = gate_ > 0 ? s_.ws.area(gate_) : nullptr;
  bool gateHeld = false;
  for (;;) {
    // The sequences first: once they are held no numbered posting starts,
    // and the postings under way (already past their numbers) can finish.
    if (!gateHeld) gateHeld = !gate || gate->lockTable().isOk();
    bool all = gateHeld;
    for (int n : areas_) {
      if (!all) break;
      tables::WorkArea* a = s_.ws.area(n);
      if (n != gate_ && (!a || !a->lockTable())) all = false;
    }
    bool dead = false;
    if (all && !postingsOpen(dead)) return true;
    for (int n : areas_)
      if (tables::WorkArea* a = s_.ws.area(n); a && n != gate_) a->unlockAll();
    const bool ask = std::chrono::steady_clock::now() >= deadline;
    if (dead || ask) {
      unlockAll();
      gateHeld = false;
    }
    if (dead) datastore::recoverCompanyPostings(s_, camino_ + "\\");
    if (ask) {
      if (ui::DECIS(s_.ui, "Hay terminales grabando datos en la empresa. ¿ Desea seguir esperando ?") != "S")
        return false;
      deadline = std::chrono::steady_clock::now() + kAskAfter;
    }
    std::this_thread::sleep_for(kPause);
  }
}

}  // namespace orv::backup
