// Registration of the income statement's routines in the runtime, so that
// scripts, report definitions and the company set-up reach them by name:
//
//   GENBASEPYG([year])            regenerates the generated rows; .T. when done
//   ACTESTPYG(date)               {sales, cost, cash sales, collections, outflows,
//                                  subtotal PyG, subtotal cash flow} of the date's month
//   PONECOLMING(month)            {concept incomes PG, FC, concept expenses PG, FC,
//                                  number of incomes, number of expenses}
//   ACTSAYSPYG(date)              the month's whole figures: the 7 of ACTESTPYG, then
//                                  concept incomes PG, FC, expenses PG, FC, income
//                                  totals PG, FC, expense totals PG, FC, results PG, FC
//   GRABACTABAL(mode, option, text [, alias])   saves a concept ("M": the alias's current row)
//   GRABAMESPG(concept, month, "PG"/"FC", amount)   one month's amount of a concept
//                                  (its text or record number)
//   INICIDATPG()                  zeroes the concepts' amounts after two questions
//   LINEASPYG(option)             the annual lines, 1 statement / 2 cash flow: each
//                                  {concept, code, "Ingreso"/"Egreso", 12 months, total}
//   PONESERIE1(lines), PONESERIE2(lines)   {incomes, outflows, results}, 12 months each
//   SUMMESESPF(mode [, suffix])   rows of the selected table in thousands
//   IMPREPYG1([month [, destination [, copies]]]), IMPREPYG2([option [, destination
//     [, copies]]])               store AVARIMPPYG and run "21001" / "21002" (the
//                                  screens replace them with their dialogs)
//   IMPGRAFPYG(option, top, left, bottom, right [, year])   the graph of the annual
//                                  statement drawn into the open print job (print_graph.h)
//   GENGRAFIC(report)             runs a report with its layout values afresh and its
//                                  body named by the first six characters + "c.rpo"
#pragma once

namespace orv::datastore {
struct Session;
}

namespace orv::statement {

void registerStatementFunctions(datastore::Session& s);

}  // namespace orv::statement
