// The standard library of the language, registered in every Runtime: text,
// numbers, dates, arrays, values and the stored-expression helpers of the
// data store (EVALUA, CICLO, ESTATICA, PUBLICA, DIV_ZERO). Each group lives
// in its own stdlib_*.cpp.
#pragma once

#include "expr/runtime.h"

namespace orv::expr {

void registerStandardLibrary(Runtime& rt);

void registerTextFunctions(FunctionRegistry& r);
void registerNumberFunctions(FunctionRegistry& r);
void registerDateFunctions(FunctionRegistry& r);
void registerArrayFunctions(FunctionRegistry& r);
void registerValueFunctions(FunctionRegistry& r);

}  // namespace orv::expr
