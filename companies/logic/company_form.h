// The values of the company form "Iniciar Empresa" (PANTAEMPR): the
// company's own row among the counterparties (code "00000000") together
// with the register's data, and the widths the form allows.
#pragma once

#include <cstdint>
#include <string>

#include "expr/value.h"

namespace orv::companies {

inline constexpr const char* kOwnRowCode = "00000000";

struct CompanyForm {
  // Read-only on the form.
  std::string code = kOwnRowCode;  // CODIGO of the own row
  std::string folder;              // Carpeta: "EMP00001"
  // Edited (upper case unless noted), each at most its width.
  std::string name;       // Nombre/Razón Social, 40
  std::string nit;        // CC/Nit, 15
  std::string represent;  // Representante, 30
  std::string address;    // Dirección, 30
  std::string phones;     // Teléfonos, 17
  std::string fax;        // Fax, 15
  std::string city;       // Ciudad, 20
  std::string email;      // E-mail, 40 (as typed)
  expr::Date start;       // Fecha inicial, "99-99-9999"
  std::string notes;      // Observaciones (memo)

  // Kept for the save.
  std::string companyCode;          // CodEmpr
  std::uint32_t registerRecno = 0;  // the register row under modification
};

struct FormField {
  const char* label;
  std::string CompanyForm::*member;
  int width;
  bool upper;
};

// The character fields in tab order, with their labels and widths.
const FormField* companyFormFields(int& count);

// Upper-cases the upper-case fields and cuts every field to its width.
void normalizeCompanyForm(CompanyForm& form);

}  // namespace orv::companies
