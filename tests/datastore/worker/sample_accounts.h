// A receipt-shaped sample posting for the journal tests, the rebuild of a
// client's receivable account it relies on, and a check of the books.
// Shared by the test executable and the worker process.
//
// Company EMP00001 with one client CLI00001 owing two invoices ("FC"
// 00000001 for 600.00 and 00000002 for 400.00): its movements in OrvTrCob
// and its row in OrvAcCob. The sample receipt takes a "CI" number, pays
// part of both invoices (two movements "IN " + number) and moves the
// accumulator; the rebuild "cuenta-cliente" recomputes the running balances
// and the accumulator row of a code from its movements.
#pragma once

#include <string>

#include "datastore/logic/session.h"

namespace orv::datastore::sample {

inline constexpr const char* kClient = "CLI00001";

// Creates the installation and company EMP00001 (tables, indexes, sequences)
// with the client's two invoices. G_CAMINO and the path variables are set.
void createBooks(Session& s);
// Selects EMP00001 for this session (G_CAMINO, USERTERMIN, path variables).
void selectCompany(Session& s, const std::string& terminal);
// Registers "cuenta-cliente".
void registerRebuilds(Session& s);
// The sample receipt: `tag` goes into DETALLE of both movements.
tables::Status postReceipt(Session& s, const std::string& tag, const std::string& amount1, const std::string& amount2);
// Every inconsistency of the books (running balances, accumulator,
// indexes, document numbers), one per line; "" when they are right.
std::string checkBooks(Session& s);
// How many movements carry DETALLE `tag`.
int movementsTagged(Session& s, const std::string& tag);

}  // namespace orv::datastore::sample
