// The statement's graph on a printed page (IMPGRAFPYG), drawn through the
// print functions of scripts (ACTIVAFONT, ACTIVAPEN, CAJARECT, LINEA,
// IMPTEXTO, IMPFUENTE) into the job the layout has open: the same three
// series per month as on screen, "Ingresos" (blue), "Egresos" (red) and
// "Resultado" (green), the title, the months, the legend below, on the
// background RGB 220, 220, 255, with the value axis the screen's graph has
// (chart_scale.h): losses below zero included, round steps.
//
//   IMPGRAFPYG(option, top, left, bottom, right [, year])
//     option 1 the income statement, 2 the cash flow, read from the rows as
//     stored (LINEASPYG); positions in cm like every print function; year
//     NANOPYG (else today's) for the title. .T. when drawn.
#pragma once

#include <vector>

#include "statement/logic/annual_statement.h"
#include "tables/status.h"

namespace orv::datastore {
struct Session;
}

namespace orv::statement {

struct GraphBox {
  double top, left, bottom, right;
};

// Draws the graph of `lines` in `box` through the print functions; the font
// selected before is selected again afterwards and the pen is the default
// one. A print function missing or failing is returned.
tables::Status drawStatementGraph(datastore::Session& s, const std::vector<StatementLine>& lines, Column which,
                                  int year, const GraphBox& box);

void registerPrintGraph(datastore::Session& s);

}  // namespace orv::statement
