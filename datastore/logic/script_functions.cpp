// registerDatastoreFunctions: both halves of the data store's routines.
#include "datastore/logic/script_functions.h"

#include "datastore/logic/open_table.h"
#include "datastore/logic/session.h"

namespace orv::datastore {

void registerDatastoreFunctions(Session& s) {
  initIndices(s);
  detail::registerTableFunctions(s);
  detail::registerRecordFunctions(s);
}

}  // namespace orv::datastore
