// The README's picture of the clients register: a demonstration company
// with a few clients, invoices and a receipt, made through the program's
// own company creation, client form and postings, then the register
// screen photographed. Used by "orvanex --demo-screenshots DIR" only.
#pragma once

#include <string>

namespace orv::datastore {
struct Session;
}

namespace orv::app {

// Writes DIR/clients.png; false (said on standard error) when a step failed.
bool writeAccountsScreenshot(datastore::Session& s, const std::string& outDir);

}  // namespace orv::app
