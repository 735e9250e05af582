// Named values: publics, privates in nested scopes hiding publics, release.
#include <gtest/gtest.h>

#include "expr/runtime.h"

namespace orv::expr {
namespace {

TEST(Variables, PrivatesHidePublicsUntilTheirScopeCloses) {
  Variables v;
  v.declarePublic("mCodigo", Value("PUB"));
  v.pushScope();
  v.declarePrivate("MCODIGO", Value("PRIV"));
  EXPECT_EQ(v.get("mcodigo").text(), "PRIV");
  v.pushScope();
  EXPECT_EQ(v.get("MCODIGO").text(), "PRIV");  // visible to inner scopes
  v.set("MCODIGO", Value("CHANGED"));
  v.popScope();
  EXPECT_EQ(v.get("MCODIGO").text(), "CHANGED");
  v.popScope();
  EXPECT_EQ(v.get("MCODIGO").text(), "PUB");
  v.popScope();  // no scope left: nothing happens
  EXPECT_EQ(v.scopeDepth(), 0);
}

TEST(Variables, SetCreatesAPublicAndReleaseRemovesTheInnermost) {
  Variables v;
  v.set("nuevo", Value(1));
  EXPECT_TRUE(v.exists("NUEVO"));
  v.pushScope();
  v.declarePrivate("NUEVO", Value(2));
  v.release("NUEVO");
  EXPECT_EQ(v.get("NUEVO").number(), Number::fromInt(1));
  v.release("NUEVO");
  EXPECT_FALSE(v.exists("NUEVO"));
  EXPECT_THROW(v.get("NUEVO"), Error);
  v.declarePublic("L");  // a public starts as .F.
  EXPECT_FALSE(v.get("L").logical());
}

}  // namespace
}  // namespace orv::expr
