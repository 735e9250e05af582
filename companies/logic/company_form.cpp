// The company form's fields.
#include "companies/logic/company_form.h"

#include "expr/utf8.h"

namespace orv::companies {

// The static table lives for the whole program, and `count` is set on every call.
const FormField* companyFormFields(int& count) {
  static const FormField fields[] = {
      {"Nombre/Razón Social", &CompanyForm::name, 40, true},
      {"CC/Nit", &CompanyForm::nit, 15, true},
      {"Representante", &CompanyForm::represent, 30, true},
      {"Dirección", &CompanyForm::address, 30, true},
      {"Teléfonos", &CompanyForm::phones, 17, true},
      {"Fax", &CompanyForm::fax, 15, true},
      {"Ciudad", &CompanyForm::city, 20, true},
      {"E-mail", &CompanyForm::email, 40, false},
  };
  count = static_cast<int>(std::size(fields));
  return fields;
}

void normalizeCompanyForm(CompanyForm& form) {
  int n = 0;
  const FormField* fields = companyFormFields(n);
  for (int i = 0; i < n; ++i) {
    // The pointer-to-member picks which string of the form this entry edits.
    std::string& v = form.*(fields[i].member);
    if (fields[i].upper) v = expr::utf8::toUpper(v);
    // Case first, then the cut; width counts UTF-8 characters, so a 41-character name keeps its
    // first 40 characters, cut at that character's byte offset.
    if (expr::utf8::length(v) > static_cast<std::size_t>(fields[i].width))
      v.resize(expr::utf8::offset(v, static_cast<std::size_t>(fields[i].width)));
  }
}

}  // namespace orv::companies
