// The "&Imprimir" of the generic table editor: every field of every record
// of a table under a title, with the header "Fichero:   " + table, "Fecha: " + date +
// ", Hora: " + time, the company's name and "Página: " + page; numeric
// columns with the picture "@ 999,999,999.99"; the job is named
// "Informes Orvanex 2000".
#pragma once

#include <string>

namespace orv::tables {
class WorkArea;
}

namespace orv::reports {

class ReportsContext;

// True when printed (the destination is asked as for any report).
bool printTableListing(ReportsContext& cx, tables::WorkArea& area, const std::string& title);

}  // namespace orv::reports
