// Names shown next to a typed code: the product description (BUSNOMIN in
// the products work area CALIINV, BUSNOMIN2 in DFAINV) and the client's or
// supplier's name (BUSNOMDI). Each seeks in order 1 and leaves the work
// area, its order and its record as they were.
#pragma once

#include <string>

namespace orv::datastore {
struct Session;
}

namespace orv::shell {

inline constexpr const char* kNotRegistered = "** NO REGISTRADO **                     ";  // + 21 blanks

// The product's DESCRIP, or "" when the code is not in the area named by
// the variable `aliasVariable` ("CALIINV" or "DFAINV").
std::string productName(datastore::Session& s, const std::string& aliasVariable,
                        const std::string& code);
std::string BUSNOMIN(datastore::Session& s, const std::string& code);
std::string BUSNOMIN2(datastore::Session& s, const std::string& code);

// The supplier's (purchase screen) or client's (sales screen) EMPRESA, or
// "** NO REGISTRADO **" followed by 21 blanks.
std::string BUSNOMDI(datastore::Session& s, const std::string& code);

}  // namespace orv::shell
