// Which memory variable an input field edits ("MCODIGO", "MNO_PARTE"): the
// tag the F4 lookup reads. Screens mark their code fields with it:
//
//   shell::setFieldVariable(codeEdit, "MCODIGO");
#pragma once

#include <QString>

class QWidget;

namespace orv::shell {

inline constexpr const char* kFieldVariableProperty = "orvVariable";

void setFieldVariable(QWidget* field, const QString& variable);
// The variable of the field (or of the widget it is part of, for the inner
// editor of a combined widget); empty when none.
QString fieldVariable(const QWidget* field);

}  // namespace orv::shell
