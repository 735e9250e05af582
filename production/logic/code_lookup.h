// The code lookups of the production screens and scripts:
//
//   PESQUISA2(alias, value, field, descriptionField, filter, extraField,
//             targetVariable [, title])
//       looks the code `value` up in the table open under `alias` (by its
//       controlling order when that order's key is the field, else row by
//       row); a row that has it and passes `filter` (an expression over the
//       table's fields, "" none) answers at once. Otherwise a pick list of
//       the rows that pass the filter ("Seleccione un dato" unless a title
//       is given; columns: the field, the description, the extra field)
//       lets the user choose one. The chosen or found code goes into the
//       named value `targetVariable`, which the entry field bound to it
//       shows. A target that is empty or not declared shows "El 7o.
//       parámentro de la función Pesquisa, la Variable que" / "recibirá la
//       respuesta, no está definido" (title "Atención") and answers false.
//   EDITPESQUI(...)
//       the same arguments; always offers the pick list, on the row of the
//       code when there is one (the key of the entry field).
//
// Both answer true when a code was found or chosen. The table's position
// and the selected work area are left as they were.
#pragma once

#include <string>

namespace orv::datastore {
struct Session;
}

namespace orv::production {

inline constexpr const char* kLookupTitle = "Seleccione un dato";

struct LookupRequest {
  std::string alias;
  std::string value;
  std::string field;
  std::string descriptionField;
  std::string filter;
  std::string extraField;
  std::string target;
  std::string title;
};

bool PESQUISA2(datastore::Session& s, const LookupRequest& request);
bool EDITPESQUI(datastore::Session& s, const LookupRequest& request);

}  // namespace orv::production
