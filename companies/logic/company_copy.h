// Duplicating a company: the dialog's routine (DUPLIEMPR), one duplication
// (COPYEMPR: a new company through the creation form, then the chosen
// table files of the source copied over its empty ones, keeping its own
// row "00000000"), the file copy with its progress dialog (COPYFILES), the
// copy of the table files of a live company (DUPLIFILES) and the seeding of
// the accumulation rows of what was copied (LLENAACUMUL).
//
// The source company may be in use by other terminals while it is copied:
// DUPLIFILES holds the table lock of every source table of the chosen
// groups for the time of the copy (writers there wait for their record
// locks meanwhile), so each copied table, its memo and its index are taken
// at one instant and agree with one another.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "companies/logic/company_screens.h"

namespace orv::datastore {
struct Session;
}

namespace orv::companies {

inline constexpr std::size_t kCopyBlock = 10000;
inline constexpr std::size_t kDuplicationBlock = 61440;

// The table files of the chosen groups, as named in the company folder.
std::vector<std::string> duplicationFiles(const DuplicationOptions& options);

// COPYFILES(sources, targets [, blockSize]): every source must exist
// ("Archivo no encontrado: " + name, nothing copied); each file is copied
// block by block beside its target and the targets are replaced only when
// every copy is complete. False when nothing was copied.
bool COPYFILES(datastore::Session& s, CompanyScreens& screens, const std::vector<std::filesystem::path>& sources,
               const std::vector<std::filesystem::path>& targets, std::size_t blockSize = kCopyBlock);

// DUPLIFILES(sourceFolder, options): copies the groups' files from the
// company folder `sourceCamino` ("EMP00001") into the selected company,
// under the source tables' locks, then LLENAACUMUL.
bool DUPLIFILES(datastore::Session& s, CompanyScreens& screens, const std::string& sourceCamino,
                const DuplicationOptions& options);

// LLENAACUMUL(options): in the selected company, one OrvAcInv row per
// product (only NO_PARTE) when products were copied; one OrvAcCob row per
// client and one OrvAcPag row per supplier (only CODIGO) when counterparties were.
bool LLENAACUMUL(datastore::Session& s, const DuplicationOptions& options);

// COPYEMPR: one duplication of `source`. False when the new company was not
// saved (nothing copied) or the copy failed (the new company stays, empty).
bool COPYEMPR(datastore::Session& s, CompanyScreens& screens, const CompanyRow& source,
              const DuplicationOptions& options);

// DUPLIEMPR: the duplication dialog over the register.
void DUPLIEMPR(datastore::Session& s, CompanyScreens& screens);

}  // namespace orv::companies
