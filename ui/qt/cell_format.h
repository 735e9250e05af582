// The text a grid cell or a read-only label shows for a value: TRANSFORM of
// the expression language with the column's picture ("9,999,999.99",
// "99-99-9999", "@!"), as reports print it; without a picture the value's
// own text (numbers with their decimals, dates DD-MM-YYYY, logicals .T./.F.).
#pragma once

#include <QString>

#include "expr/value.h"

namespace orv::ui::qt {

QString formatValue(const expr::Value& value, const QString& picture = {});

}  // namespace orv::ui::qt
