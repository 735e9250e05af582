// The reports tests' company: a copy of a prepared installation with
// EMP00001 (made once per run), a session selecting it with every routine
// the layouts call, and a handful of clients, suppliers, movements,
// products, stock and transactions written straight into the tables.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "datastore/logic/session.h"
#include "expr/runtime.h"
#include "reports/logic/report_screens.h"
#include "reports/logic/reports_context.h"
#include "tables/workspace.h"
#include "ui/scripted_ui.h"

namespace orv::reports::testing {

expr::Date D(int year, int month, int day);
expr::Number N(const char* text);

using Row = std::vector<std::pair<std::string, expr::Value>>;

class ReportsTest : public ::testing::Test {
 protected:
  ReportsTest();
  ~ReportsTest() override;

  // Appends rows to a company table named by its path variable ("ORVCLNT").
  void append(const char* tableVar, const std::vector<Row>& rows);
  // The small company: three clients and a supplier with their accounts,
  // two lines, two products with stock and the transactions behind it.
  void fillCompany();

  // A script file in the test folder ("Prueba").
  void writeScript(const std::string& name, const std::string& text);
  // The texts of every page of the last previewed document.
  std::vector<std::vector<std::string>> previewPages() const;
  // All texts of the last previewed document joined by "\n".
  std::string previewText() const;

  std::filesystem::path dir_;
  std::filesystem::path out_;
  expr::Runtime rt;
  tables::Workspace ws{rt};
  ui::ScriptedUi ui;
  std::unique_ptr<datastore::Session> s;
  std::shared_ptr<HeadlessReportScreens> screens;
  std::shared_ptr<ReportsContext> cx;
};

// The number of pages of a PDF file (its page objects).
int pdfPageCount(const std::filesystem::path& pdf);

}  // namespace orv::reports::testing
