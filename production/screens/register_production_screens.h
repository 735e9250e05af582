// Registration of the production orders' screens: PRODUCCDLL(mode) (the
// tables prepared; with mode "1" the order screen) and ORDENPROD() (the
// same as PRODUCCDLL("1")). Both answer .T. when an order was posted.
#pragma once

namespace orv::datastore {
struct Session;
}

namespace orv::production {

void registerProductionScreens(datastore::Session& s);

}  // namespace orv::production
