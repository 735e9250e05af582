// Registration of the company routines.
#include "companies/logic/companies_functions.h"

#include <iterator>

#include "companies/logic/company_copy.h"
#include "companies/logic/company_creation.h"
#include "companies/logic/company_deletion.h"
#include "companies/logic/company_screens.h"
#include "companies/logic/company_selection.h"
#include "datastore/logic/paths.h"
#include "datastore/logic/session.h"
#include "datastore/logic/text_util.h"
#include "expr/args.h"
#include "shell/logic/rights.h"
#include "shell/logic/user_editor.h"
#include "tables/work_area.h"

namespace orv::companies {

namespace fs = std::filesystem;
using expr::Value;

namespace {

std::string textArg(std::vector<Value>& a, std::size_t i) {
  return i < a.size() && a[i].isText() ? a[i].text() : std::string();
}

// {products, lines, counterparties, plan}; missing flags are on.
DuplicationOptions optionsArg(std::vector<Value>& a, std::size_t i) {
  DuplicationOptions o;
  if (i >= a.size() || !a[i].isArray()) return o;
  const expr::Array& f = *a[i].array();
  auto flag = [&f](std::size_t k) { return k >= f.size() || !f[k].isLogical() || f[k].logical(); };
  o.products = flag(0);
  o.counterparties = flag(2);
  o.plan = flag(3);
  return o;
}

std::vector<fs::path> pathsArg(datastore::Session& s, std::vector<Value>& a, std::size_t i, const char* fn) {
  std::vector<fs::path> out;
  if (i >= a.size() || !a[i].isArray()) throw expr::Error(std::string(fn) + ": se esperaba una lista de archivos");
  for (const Value& v : *a[i].array()) {
    if (!v.isText()) throw expr::Error(std::string(fn) + ": se esperaba una lista de archivos");
    auto p = datastore::resolvePath(s, v.text());
    if (!p) throw expr::Error(std::string(fn) + ": " + p.status().message());
    out.push_back(*p);
  }
  return out;
}

// The register's current row, for PUTDATEMPR called from a script.
std::optional<CompanyRow> currentRegisterRow(datastore::Session& s) {
  tables::WorkArea* control = s.ws.find(kRegisterAlias);
  if (!control || control->eof()) return std::nullopt;
  return readCompanyRow(*control);
}

}  // namespace

void registerCompanyFunctions(datastore::Session& s) {
  registerCompanyFunctions(s, std::make_shared<HeadlessCompanyScreens>(s.ui));
}

void registerCompanyFunctions(datastore::Session& s, std::shared_ptr<CompanyScreens> screens) {
  auto& f = s.rt.functions();
  datastore::Session* ss = &s;
  CompanyScreens* sc = screens.get();
  auto keep = [screens](expr::Function fn) {
    return [screens, fn = std::move(fn)](expr::Runtime& rt, std::vector<Value>& a) { return fn(rt, a); };
  };
  f.add("SELEEMPR0", keep([ss, sc](expr::Runtime&, std::vector<Value>&) { return Value(SELEEMPR0(*ss, *sc)); }));
  f.add("SELEEMPR", keep([ss, sc](expr::Runtime&, std::vector<Value>&) { return Value(SELEEMPR(*ss, *sc)); }));
  f.add("EMPTY_EMPR", [ss](expr::Runtime&, std::vector<Value>& a) { return Value(EMPTY_EMPR(*ss, textArg(a, 0))); });
  f.add("PUTDATEMPR", keep([ss, sc](expr::Runtime&, std::vector<Value>&) {
          auto row = currentRegisterRow(*ss);
          return Value(row && PUTDATEMPR(*ss, *sc, *row));
        }));
  // DATOSEMPR(mode): true when the form saved the company.
  f.add("DATOSEMPR", keep([ss, sc](expr::Runtime&, std::vector<Value>& a) {
          const std::string mode = textArg(a, 0);
          return Value(DATOSEMPR(*ss, *sc, !mode.empty() && (mode[0] == 'M' || mode[0] == 'm') ? 'M' : 'I'));
        }));
  // CREAEMPRESA(name, nit [, represent, address, phones, fax, city, email,
  // start, notes]): the new company's folder ("EMP00001"), "" when none was made.
  f.add("CREAEMPRESA", keep([ss, sc](expr::Runtime&, std::vector<Value>& a) {
          CompanyForm values;
          std::string CompanyForm::*const texts[] = {&CompanyForm::name,    &CompanyForm::nit,   &CompanyForm::represent,
                                                     &CompanyForm::address, &CompanyForm::phones, &CompanyForm::fax,
                                                     &CompanyForm::city,    &CompanyForm::email};
          for (std::size_t i = 0; i < std::size(texts); ++i) values.*texts[i] = textArg(a, i);
          if (a.size() > 8 && a[8].isDate()) values.start = a[8].date();
          values.notes = textArg(a, 9);
          auto folder = CREAEMPRESA(*ss, *sc, values);
          return Value(folder ? *folder : std::string());
        }));
  // SELEEMPRESA(folder): .T. when the company of that folder was selected.
  f.add("SELEEMPRESA", keep([ss, sc](expr::Runtime&, std::vector<Value>& a) {
          return Value(SELEEMPRESA(*ss, *sc, textArg(a, 0)));
        }));
  // CREAUSUARIO(code, name, folder): .T. when the user was added with every
  // right for the company of that folder (one of the register).
  f.add("CREAUSUARIO", [ss](expr::Runtime&, std::vector<Value>& a) {
    std::string code = textArg(a, 0);
    std::string message;
    if (!shell::currentRights(ss->rt).allows("V16", 1)) {
      message = "Usuario no autorizado para este proceso";
    } else if (auto row = findRegisteredCompany(*ss, textArg(a, 2))) {
      message = shell::addUserAndSave(*ss, code, textArg(a, 1), row->folderText());
    } else {
      message = "No existe la empresa " + datastore::trimBoth(textArg(a, 2)) + " en el registro de empresas.";
    }
    shell::wipe(code);
    if (!message.empty()) ss->ui.message(message, "Atención.....", ui::Icon::Stop);
    return Value(message.empty());
  });
  f.add("INIARC", [ss](expr::Runtime&, std::vector<Value>&) { return Value(INIARC(*ss)); });
  f.add("HACEPRUEBA", [ss](expr::Runtime&, std::vector<Value>&) {
    HACEPRUEBA(*ss);
    return Value();
  });
  f.add("DUPLIEMPR", keep([ss, sc](expr::Runtime&, std::vector<Value>&) {
          DUPLIEMPR(*ss, *sc);
          return Value();
        }));
  f.add("ELIMEMPR", keep([ss, sc](expr::Runtime&, std::vector<Value>&) {
          ELIMEMPR(*ss, *sc);
          return Value();
        }));
  // COPYFILES(sources, targets [, blockSize]): lists of path texts of the installation.
  f.add("COPYFILES", keep([ss, sc](expr::Runtime&, std::vector<Value>& a) {
          expr::Args args("COPYFILES", a);
          auto from = pathsArg(*ss, a, 0, "COPYFILES");
          auto to = pathsArg(*ss, a, 1, "COPYFILES");
          if (from.size() != to.size()) throw expr::Error("COPYFILES: las listas de archivos no tienen el mismo largo");
          const auto block = static_cast<std::size_t>(args.integer(2, static_cast<std::int64_t>(kCopyBlock)));
          return Value(COPYFILES(*ss, *sc, from, to, block));
        }));
  f.add("DUPLIFILES", keep([ss, sc](expr::Runtime&, std::vector<Value>& a) {
          std::string folder = textArg(a, 0);
          while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/' || folder.back() == ' '))
            folder.pop_back();
          if (!isCompanyFolderName(folder)) throw expr::Error("DUPLIFILES: carpeta de empresa no válida");
          return Value(DUPLIFILES(*ss, *sc, folder, optionsArg(a, 1)));
        }));
  f.add("LLENAACUMUL",
        [ss](expr::Runtime&, std::vector<Value>& a) { return Value(LLENAACUMUL(*ss, optionsArg(a, 1))); });
  // ELISUBDIR(folder, name): only inside a company folder.
  f.add("ELISUBDIR", [ss](expr::Runtime&, std::vector<Value>& a) {
    std::string folder = textArg(a, 0);
    while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
    auto path = companyFolderPath(*ss, folder);
    if (!path) throw expr::Error("ELISUBDIR: sólo se borran subcarpetas de una carpeta de empresa");
    return Value(ELISUBDIR(*path, textArg(a, 1)));
  });
}

}  // namespace orv::companies
