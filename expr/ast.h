// The syntax tree of a compiled expression. Each node evaluates itself
// (eval.cpp); names, fields and functions are resolved at compile time as
// far as possible and cached per field layout and registry stamp at run
// time. A Program owns the tree and the text it came from; code blocks keep
// their Program alive.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "expr/keyed_cache.h"
#include "expr/lexer.h"
#include "expr/runtime.h"

namespace orv::expr::ast {

struct EvalCtx;  // eval.h

class Node {
 public:
  explicit Node(int pos) : pos_(pos) {}
  virtual ~Node() = default;
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  virtual Value eval(EvalCtx& cx) const = 0;
  // Lvalues (names, fields, subscripts, macros) can be stored into.
  virtual bool assignable() const { return false; }
  virtual void store(EvalCtx& cx, Value v) const;

  int pos() const { return pos_; }
  int height = 1;  // longest path to a leaf; bounded by the parser

 private:
  int pos_;
};

using NodePtr = std::unique_ptr<Node>;
using NodeList = std::vector<NodePtr>;

struct Program {
  std::string text;
  NodePtr root;
};

enum class BinOp : std::uint8_t {
  None, Add, Sub, Mul, Div, Mod, Pow,
  Eq, ExactEq, NotEq, Less, LessEq, Greater, GreaterEq, Contains,
};

class Literal final : public Node {
 public:
  Literal(int pos, Value v) : Node(pos), value(std::move(v)) {}
  Value eval(EvalCtx& cx) const override;
  Value value;
};

class ArrayLiteral final : public Node {
 public:
  using Node::Node;
  Value eval(EvalCtx& cx) const override;
  NodeList items;
};

class BlockLiteral final : public Node {
 public:
  using Node::Node;
  Value eval(EvalCtx& cx) const override;
  int params = 0;      // parameters get a frame of their own; 0 means no frame
  NodeList body;       // comma list; the block's value is the last one
  std::string source;  // "{|a| ...}" as written
};

// A block parameter, `depth` frames out from the innermost one.
class Local final : public Node {
 public:
  Local(int pos, int depth, int slot) : Node(pos), depth(depth), slot(slot) {}
  Value eval(EvalCtx& cx) const override;
  bool assignable() const override { return true; }
  void store(EvalCtx& cx, Value v) const override;
  int depth, slot;
};

// A bare name: a field of the current work area, else a named value.
class Name final : public Node {
 public:
  Name(int pos, std::string n) : Node(pos), name(std::move(n)) {}
  Value eval(EvalCtx& cx) const override;
  bool assignable() const override { return true; }
  void store(EvalCtx& cx, Value v) const override;
  std::string name;
  KeyedCache<int> fieldIndex;  // per layout id; -1 when not a field
};

// M->name, MEMVAR->name: named values only.
class Memvar final : public Node {
 public:
  Memvar(int pos, std::string n) : Node(pos), name(std::move(n)) {}
  Value eval(EvalCtx& cx) const override;
  bool assignable() const override { return true; }
  void store(EvalCtx& cx, Value v) const override;
  std::string name;
};

// alias->field, FIELD->field, (expr)->field, &macro->field.
class AliasField final : public Node {
 public:
  AliasField(int pos, std::string f) : Node(pos), field(std::move(f)) {}
  Value eval(EvalCtx& cx) const override;
  bool assignable() const override { return true; }
  void store(EvalCtx& cx, Value v) const override;
  std::string alias;    // upper case; "" when aliasExpr names it
  NodePtr aliasExpr;    // yields the alias text
  std::string field;
  KeyedCache<int> fieldIndex;
};

// alias->(expr): evaluates expr with that work area as the current one.
class AliasScope final : public Node {
 public:
  using Node::Node;
  Value eval(EvalCtx& cx) const override;
  std::string alias;
  NodePtr aliasExpr;
  NodePtr body;
};

// &name, &name.suffix, prefix&name: the expanded text is compiled and evaluated.
class Macro final : public Node {
 public:
  Macro(int pos, std::vector<MacroPart> p) : Node(pos), parts(std::move(p)) {}
  Value eval(EvalCtx& cx) const override;
  bool assignable() const override { return true; }
  void store(EvalCtx& cx, Value v) const override;
  std::vector<MacroPart> parts;
};

// &(expr)
class MacroExpr final : public Node {
 public:
  MacroExpr(int pos, NodePtr t) : Node(pos), text(std::move(t)) {}
  Value eval(EvalCtx& cx) const override;
  bool assignable() const override { return true; }
  void store(EvalCtx& cx, Value v) const override;
  NodePtr text;
};

class Subscript final : public Node {
 public:
  Subscript(int pos, NodePtr b, NodePtr i) : Node(pos), base(std::move(b)), index(std::move(i)) {}
  Value eval(EvalCtx& cx) const override;
  bool assignable() const override { return true; }
  void store(EvalCtx& cx, Value v) const override;
  NodePtr base, index;
};

// A call of a registered routine; the name may come from a macro (&name()).
class Call final : public Node {
 public:
  Call(int pos, std::string n) : Node(pos), name(std::move(n)) {}
  Value eval(EvalCtx& cx) const override;
  std::string name;                  // upper case; "" when macroName gives it
  std::vector<MacroPart> macroName;
  NodeList args;                     // a null entry is an omitted argument
  KeyedCache<const Function*> resolved;  // per registry stamp
};

class Conditional final : public Node {
 public:
  using Node::Node;
  Value eval(EvalCtx& cx) const override;
  NodePtr cond, then, otherwise;
};

class Unary final : public Node {
 public:
  enum class Op : std::uint8_t { Neg, Plus, Not };
  Unary(int pos, Op o, NodePtr e) : Node(pos), op(o), operand(std::move(e)) {}
  Value eval(EvalCtx& cx) const override;
  Op op;
  NodePtr operand;
};

class Binary final : public Node {
 public:
  Binary(int pos, BinOp o, NodePtr l, NodePtr r) : Node(pos), op(o), left(std::move(l)), right(std::move(r)) {}
  Value eval(EvalCtx& cx) const override;
  BinOp op;
  NodePtr left, right;
};

// a + b + c ...: one node, so that long concatenations build one text.
class Sum final : public Node {
 public:
  using Node::Node;
  Value eval(EvalCtx& cx) const override;
  NodeList terms;
  std::vector<int> opPos;  // position of the "+" before terms[k], k >= 1
};

class Logical final : public Node {
 public:
  Logical(int pos, bool a, NodePtr l, NodePtr r) : Node(pos), isAnd(a), left(std::move(l)), right(std::move(r)) {}
  Value eval(EvalCtx& cx) const override;
  bool isAnd;
  NodePtr left, right;
};

class Sequence final : public Node {
 public:
  using Node::Node;
  Value eval(EvalCtx& cx) const override;
  NodeList items;
};

class Assign final : public Node {
 public:
  Assign(int pos, BinOp o, NodePtr t, NodePtr v) : Node(pos), op(o), target(std::move(t)), value(std::move(v)) {}
  Value eval(EvalCtx& cx) const override;
  BinOp op;  // None for ":="
  NodePtr target, value;
};

class IncDec final : public Node {
 public:
  IncDec(int pos, bool pre, int d, NodePtr t) : Node(pos), prefix(pre), delta(d), target(std::move(t)) {}
  Value eval(EvalCtx& cx) const override;
  bool prefix;
  int delta;
  NodePtr target;
};

}  // namespace orv::expr::ast
