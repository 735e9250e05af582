// The company screens through the Ui adapter.
#include "companies/logic/company_screens.h"
#include "ui/ui.h"

namespace orv::companies {

namespace {

// The typed date without blanks around it; "" for a blank date ("  -  -    ").
std::string trimmedDate(const std::string& text) {
  // Text with no digit at all counts as a blank date. Otherwise b and e are sure to exist, so "
  // 12-03-2024 " becomes "12-03-2024".
  if (text.find_first_of("0123456789") == std::string::npos) return {};
  const std::size_t b = text.find_first_not_of(' ');
  const std::size_t e = text.find_last_not_of(' ');
  return text.substr(b, e - b + 1);
}

// Maps CopyMeter onto one progress bar. The source line becomes its text and the overall bytes
// drive the bar; target and per-file updates are dropped.
class ProgressCopyMeter final : public CopyMeter {
 public:
  explicit ProgressCopyMeter(ui::Progress& p) : p_(p) {}
  void setSource(const std::string& line) override { p_.setText(line); }
  void setTarget(const std::string&) override {}
  void setFile(long long, long long) override {}
  void setTotal(long long done, long long total, const std::string&) override {
    p_.setTotal(static_cast<long>(total));
    p_.setValue(static_cast<long>(done));
  }

 private:
  ui::Progress& p_;
};

// Any index outside `rows` becomes nullopt, negative ones included, for example a cancelled
// choice.
std::optional<int> chooseRow(ui::Ui& ui, const std::string& title, const std::vector<CompanyRow>& rows, int initial) {
  const int i = ui.choose(title, {"EMPRESA", "PATH"}, pickerRows(rows), initial);
  if (i < 0 || i >= static_cast<int>(rows.size())) return std::nullopt;
  return i;
}

}  // namespace

// Produces one name/camino pair per company in the same order, so the index that choose returns
// indexes `rows` directly.
std::vector<std::vector<std::string>> pickerRows(const std::vector<CompanyRow>& rows) {
  std::vector<std::vector<std::string>> out;
  out.reserve(rows.size());
  for (const CompanyRow& r : rows) out.push_back({r.name, r.camino});
  return out;
}

std::optional<int> HeadlessCompanyScreens::pickCompany(const std::vector<CompanyRow>& rows, int initial) {
  return chooseRow(ui_, "Seleccione una empresa", rows, initial);
}

// Prompts for each form field in table order. Any cancelled prompt returns false without calling
// `save`; the mode character is unused.
bool HeadlessCompanyScreens::editCompany(CompanyForm& form, char, const std::function<bool(CompanyForm&)>& save) {
  const std::string title = "Iniciar Empresa";
  int n = 0;
  const FormField* fields = companyFormFields(n);
  for (int i = 0; i < n; ++i) {
    // The pointer-to-member picks out the string member of `form` that this table entry describes,
    // and the prompt edits it in place.
    std::string& v = form.*(fields[i].member);
    auto typed = ui_.askText(fields[i].label, title, v, fields[i].upper ? "@!" : "");
    if (!typed) return false;
    v = *typed;
  }
  // Repeats until the typed date is valid or blank. A blank date leaves form.start as whatever
  // ctod makes of "".
  for (;;) {
    auto date = ui_.askText("Fecha inicial", title, form.start.dtoc(), "99-99-9999");
    if (!date) return false;
    const std::string typed = trimmedDate(*date);
    form.start = expr::Date::ctod(typed);
    // The loop goes on only when the text was not blank but ctod still produced an empty date,
    // that is, an impossible day such as 31-02-2024.
    if (!form.start.isEmpty() || typed.empty()) break;
    ui_.message("La fecha " + typed + " no existe.;Digite el día, el mes y el año de una fecha válida (DD-MM-AAAA).",
                "Atención.....", ui::Icon::Warning);
  }
  auto notes = ui_.askText("Observaciones", title, form.notes, "");
  if (!notes) return false;
  form.notes = *notes;
  return save(form);
}

void HeadlessCompanyScreens::duplicateDialog(
    const std::function<std::vector<CompanyRow>()>& rows,
    const std::function<void(const CompanyRow&, const DuplicationOptions&)>& duplicate) {
  std::vector<CompanyRow> list = rows();
  // Always passes default DuplicationOptions; this version offers no choice of data groups.
  auto i = chooseRow(ui_, "Seleecione Empresa a duplicar", list, 0);
  if (i) duplicate(list[static_cast<std::size_t>(*i)], DuplicationOptions{});
}

void HeadlessCompanyScreens::deleteDialog(const std::function<std::vector<CompanyRow>()>& rows,
                                          const std::function<bool(const CompanyRow&)>& erase) {
  std::vector<CompanyRow> list = rows();
  auto i = chooseRow(ui_, "Borrar una Empresa", list, 0);
  if (i) erase(list[static_cast<std::size_t>(*i)]);
}

// The meter exists only while runWithProgress runs the callback, so `work` must not keep a
// reference to it.
void HeadlessCompanyScreens::runCopy(const std::function<void(CopyMeter&)>& work) {
  ui_.runWithProgress("Copiando archivos...", "Por favor espere", [&](ui::Progress& p) {
    ProgressCopyMeter meter(p);
    work(meter);
  });
}

}  // namespace orv::companies
