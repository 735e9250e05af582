// Table structures: obtaining the structure of a key from the catalogue
// ORVBASES.INI or from a template table (CREARDBF), comparing a stored
// structure with a defined one (IGUALEST), and the conversions between the
// catalogue's descriptors and the table engine's.
#pragma once

#include <string_view>
#include <vector>

#include "datastore/logic/catalog_structures.h"
#include "expr/value.h"
#include "tables/dbf_format.h"
#include "tables/status.h"

namespace orv::datastore {

struct Session;

inline constexpr const char* kCatalogFile = "ORVBASES.INI";
inline constexpr const char* kCatalogIndex = "OrvBases.cdx";

// CREARDBF(key [, noCreate]): the structure of a key. From the catalogue row
// of the key when there is one, else from the template table named by the
// key in the program directory. Unless `noCreate`, when the template has no
// records (or the catalogue supplied the structure) the template file is
// rewritten with the structure (left as it is when it already has it).
// NotFound when neither the row nor the template exists; Invalid for a
// malformed structure text.
tables::Result<std::vector<FieldDef>> CREARDBF(Session& s, std::string_view key, bool noCreate = false);

// Whether a template table named by `key` in the program directory may be
// written with `fields`: not when the structure has memo fields and another
// table of the program directory shares the key's stem, since both would
// use one memo file (the key "ORVBASES.EST" and the catalogue ORVBASES.INI
// would both write ORVBASES.FPT).
bool templateMayBeWritten(Session& s, std::string_view key, const std::vector<FieldDef>& fields);

// IGUALEST(existing, defined): same number of fields and, position by
// position, the existing name begins with the defined one and the types,
// widths and decimals are equal.
bool IGUALEST(const std::vector<FieldDef>& existing, const std::vector<FieldDef>& defined);

std::vector<tables::FieldDescriptor> toDescriptors(const std::vector<FieldDef>& fields);
std::vector<FieldDef> toFieldDefs(const std::vector<tables::FieldDescriptor>& fields);

// The structure list as the language sees it (DBSTRUCT): {{name, type, width, decimals}, ...}.
expr::Value structureValue(const std::vector<FieldDef>& fields);
// Back from such a value; Invalid when it is not one.
tables::Result<std::vector<FieldDef>> structureFromValue(const expr::Value& v);

}  // namespace orv::datastore
