// The structure catalogue shipped with a new installation: the field list of
// every table the system creates, keyed like the rows of ORVBASES.INI, plus
// a small reader and writer of the descriptor-literal text that the
// catalogue's ESTRUCTURA memo holds ({{"CODIGO","C",8,0},...}).
//
// Plain data and tiny accessors; depends on the standard library only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orv::datastore {

// One dBase field descriptor: name (upper case, at most 10 characters), type
// letter (C character, N numeric, D date, L logical, M memo), width, decimals.
struct FieldDef {
  std::string name;
  char type = 'C';
  int width = 0;
  int decimals = 0;

  bool operator==(const FieldDef&) const = default;
};

struct CatalogEntry {
  std::string key;            // upper case, at most 12 characters, e.g. "ORVCLNT.INI"
  std::string structureText;  // the array literal stored in ESTRUCTURA
  std::string where;          // "empresa", "programa" or "terminal"
  std::string description;
  std::string fileName;       // the table file as the system names it, e.g. "OrvClnt.dbf"
};

// One step of the structure pass over the company tables: the meter position
// and the structure key (step 2 is not used).
struct StructurePassStep {
  int step;
  std::string key;
};

// Every catalogue row, in this order: the tables of the structure pass (in
// pass order), then the other company, work and installation tables.
const std::vector<CatalogEntry>& builtinCatalog();

// Looks a key up as the catalogue's seek does: upper-cased, trailing blanks
// ignored. nullptr when there is no such row.
const CatalogEntry* findCatalogEntry(std::string_view key);

// The structure pass of a company (meter steps 1, 3 ... 19).
const std::vector<StructurePassStep>& structurePassSteps();

// Reads a descriptor literal. Accepts double or single quotes around the
// texts and blanks (spaces, tabs, line ends) between the tokens; the type
// letter is returned upper case. Throws std::invalid_argument naming the
// position and what was expected when the text is malformed.
std::vector<FieldDef> parseStructureText(std::string_view text);

// Writes the literal the catalogue stores: {{"NAME","C",8,0},...}, no blanks.
std::string formatStructureText(const std::vector<FieldDef>& fields);

// The parsed field list of a catalogue row.
std::vector<FieldDef> catalogFields(const CatalogEntry& entry);

// Bytes of one record: the deletion flag plus the field widths.
int recordLength(const std::vector<FieldDef>& fields);

}  // namespace orv::datastore
