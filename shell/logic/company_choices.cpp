// Reading the company register for the user editor.
#include "shell/logic/company_choices.h"

#include <algorithm>

#include "datastore/logic/paths.h"
#include "datastore/logic/session.h"
#include "tables/work_area.h"

namespace orv::shell {
namespace {

std::string trimmed(const tables::Result<expr::Value>& v) {
  // A failed read or a non-text value gives an empty text. Only spaces are trimmed: "  EMP1 "
  // gives "EMP1", and all spaces give "".
  if (!v || !v.value().isText()) return {};
  const std::string& s = v.value().text();
  std::size_t b = s.find_first_not_of(' ');
  return b == std::string::npos ? std::string() : s.substr(b, s.find_last_not_of(' ') - b + 1);
}

}  // namespace

tables::Result<std::vector<CompanyChoice>> companyChoices(datastore::Session& s) {
  std::vector<CompanyChoice> out;
  auto path = datastore::resolvePath(s, "ContEmpr.Ini");
  std::error_code ec;
  // A missing path or register yields an empty list, not an error; a failing open returns its
  // status.
  if (!path || !std::filesystem::exists(*path, ec)) return out;
  auto opened = s.ws.open(path->string(), "Emp", {});
  if (!opened) return opened.status();
  tables::WorkArea& a = **opened;
  // Reading stops at end of file or at the first failing move; the area is closed afterwards in
  // both cases.
  for (auto st = a.goTop(); st.isOk() && !a.eof(); st = a.skip(1))
    out.push_back({trimmed(a.get("EMPRESA")), trimmed(a.get("CAMINO"))});
  s.ws.close(a.number());
  // A stable sort keeps register order among rows with the same folder.
  std::stable_sort(out.begin(), out.end(), [](const auto& x, const auto& y) { return x.camino < y.camino; });
  return out;
}

std::string userFolder(const CompanyChoice& c) {
  // An empty folder stays empty; "EMP00001" becomes "EMP00001\", and one already ending in a
  // backslash is kept.
  return c.camino.empty() || c.camino.back() == '\\' ? c.camino : c.camino + "\\";
}

}  // namespace orv::shell
