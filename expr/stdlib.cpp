// Registration of the whole standard library.
#include "expr/stdlib.h"

namespace orv::expr {

void registerStandardLibrary(Runtime& rt) {
  FunctionRegistry& r = rt.functions();
  registerTextFunctions(r);
  registerNumberFunctions(r);
  registerDateFunctions(r);
  registerArrayFunctions(r);
  registerValueFunctions(r);
}

}  // namespace orv::expr
