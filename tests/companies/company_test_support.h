// An installation for the company tests and the process state of one
// terminal working in it: the runtime with the process-wide values, the
// work areas, a scripted Ui and the headless company screens answering
// through it, plus small readers and writers of the tables the tests look at.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "companies/logic/company_screens.h"
#include "datastore/logic/program_setup.h"
#include "datastore/logic/session.h"
#include "expr/runtime.h"
#include "shell/logic/process_state.h"
#include "shell/logic/program_directory.h"
#include "tables/work_area.h"
#include "tables/workspace.h"
#include "ui/scripted_ui.h"

namespace orv::companies::testing {

namespace fs = std::filesystem;
using expr::Value;

// One terminal's process.
struct Station {
  Station(const fs::path& dir, const std::string& terminal) : s(rt, ws, ui, dir), screens(ui) {
    s.lockRetryWait = std::chrono::milliseconds(1);
    s.openRetryWait = std::chrono::milliseconds(5);
    shell::PUBLICAR(rt);
    rt.vars().set("USERTERMIN", Value(terminal + "\\"));
  }
  std::string var(const char* name) {
    const Value* v = rt.vars().find(name);
    return v && v->isText() ? v->text() : std::string();
  }
  expr::Runtime rt;
  tables::Workspace ws{rt};
  ui::ScriptedUi ui;
  datastore::Session s;
  HeadlessCompanyScreens screens;
};

// A fresh installation (catalogue, templates, empty users table, no company).
inline fs::path freshInstallation(const std::string& name) {
  const fs::path dir = fs::temp_directory_path() / (name + "_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  Station st(dir, "SETUP");
  if (!datastore::initializeProgramDirectory(st.s) || !shell::prepareShellFiles(dir)) return {};
  return dir;
}

// The answers of the headless company form: name, tax id, then the other
// fields as they are, the date of today, no notes.
inline void answerForm(ui::ScriptedUi& ui, const std::string& name, const std::string& nit,
                       const std::string& represent = "") {
  ui.pushText(name);
  ui.pushText(nit);
  ui.pushText(represent);
  for (int i = 0; i < 5; ++i) ui.pushText("");
  ui.pushText(expr::Date::today().dtoc());
  ui.pushText("Notas de " + name);
}

// Every visible row of a table as field -> trimmed text (numbers and dates as text).
inline std::vector<std::map<std::string, std::string>> rowsOf(const fs::path& table) {
  expr::Runtime rt;
  tables::Workspace ws(rt);
  std::vector<std::map<std::string, std::string>> rows;
  auto area = ws.open(table.string(), "Look");
  if (!area) return rows;
  tables::WorkArea& a = **area;
  for (a.goTop(); !a.eof(); a.skip(1)) {
    std::map<std::string, std::string> row;
    for (int i = 0; i < a.fieldCount(); ++i) {
      auto v = a.get(i);
      std::string text;
      if (v && v->isText())
        text = v->text();
      else if (v && v->isNumber())
        text = v->number().toString();
      else if (v && v->isDate())
        text = v->date().dtos();
      else if (v && v->isLogical())
        text = v->logical() ? "T" : "F";
      text.erase(text.find_last_not_of(' ') + 1);
      row[a.header().fields[static_cast<std::size_t>(i)].desc.name] = text;
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// Appends rows (field -> value) to a table, keeping its index file; false when it could not.
[[nodiscard]] inline bool addRows(const fs::path& table, const fs::path& index,
                                  const std::vector<std::vector<std::pair<std::string, Value>>>& rows) {
  expr::Runtime rt;
  tables::Workspace ws(rt);
  tables::OpenOptions opt;
  if (!index.empty()) opt.indexes = {index.string()};
  auto area = ws.open(table.string(), "Add", opt);
  if (!area) return false;
  for (const auto& row : rows) {
    if (!(*area)->appendBlank()) return false;
    for (const auto& [field, value] : row)
      if (!(*area)->put(field, value)) return false;
  }
  return (*area)->commit().isOk();
}

// The ACTIVO of a terminal in a company's kbUsers ("" when it has no row).
inline std::string activity(const fs::path& company, const std::string& terminal) {
  for (const auto& row : rowsOf(company / "kbUsers.dbf"))
    if (row.at("TERMINAL") == terminal) return row.at("ACTIVO");
  return "";
}

}  // namespace orv::companies::testing
