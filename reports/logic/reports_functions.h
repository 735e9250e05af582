// The reports' routines in the expression runtime, by their own names:
//
//   CENTROIMPR(code)                     run a print action     -> .T. when it printed
//   EJECUTAR(name [, text])              run a script          -> .T. when no line failed
//   INFORM1(name)                        a scripted report's entry (CCUERPO := name's first 6 + "c.rpo")
//   PANTAINF1(orders, fields, titles, title [, groups [, body]])   the report selection
//   ACTLZPARAM(first, last, field, op1, value1, op2, value2, start, end, destination) -> parameter list
//   IMPFAC(parameters [, body])          apply the selection and run the body in a print job
//   INCLUIR(name), EXTRAER(name), VACIAR()   the library manager's operations
//   EMIINFAD()                           run an additional report
//   BROWSAUX1(value, fields, titles, title)  pick a row ("Seleccione " + title)
//   SEETEXTO(file)                       show a text file
//   DOCSABIERTOS(kind, code [, alias])   the open documents of an account
//   IMPCRUDO(destination, data [, codepage])  raw bytes to a receipt printer
// and the print functions of scripts (print_functions.cpp, docs/printing.md):
//   IMPINICIO, IMPFIN, IMPCANCELA, IMPPAPEL, IMPCABECERA, IMPPIE, IMPPAGINA,
//   IMPTEXTO, IMPFILA, IMPTITULOS, IMPSALTA, IMPESPACIO, IMPANCHO, IMPIMAGEN,
//   IMPFUENTE, ACTIVAFONT, ACTIVAPEN, CAJARECT, LINEA, ENCABEZADO, CNTCOPIAS,
//   SELECCFRM, AGETPRINTERS.
// The screens MAKEKBFTE, EDITRPO, MAKEFINFPR, INCINFAD, MIBROWSEG and
// BROWSEFW are registered by reports/screens.
#pragma once

#include <memory>
#include <string>

namespace orv::datastore {
struct Session;
}

namespace orv::reports {

class ReportScreens;
class ReportsContext;

// `s` must outlive the registrations; the runtime keeps the context alive.
// Registering again (with other screens) replaces the routines.
std::shared_ptr<ReportsContext> registerReportsFunctions(datastore::Session& s, std::shared_ptr<ReportScreens> screens);
// The same with HeadlessReportScreens over the session's Ui (no output folder).
std::shared_ptr<ReportsContext> registerReportsFunctions(datastore::Session& s);

// CENTROIMPR: true when the action ran, no script line failed and every
// print job it opened was produced. Unknown code: "NO encontrada"; an
// action that cannot be evaluated: its error, named, never a crash.
bool CENTROIMPR(ReportsContext& cx, const std::string& code);

namespace detail {
void registerPrintFunctions(const std::shared_ptr<ReportsContext>& cx);
void registerSelectionFunctions(const std::shared_ptr<ReportsContext>& cx);
}  // namespace detail

}  // namespace orv::reports
